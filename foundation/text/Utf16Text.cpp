/*
 * Converts wide text to UTF-16 units or little-endian bytes and back. Decoding goes through
 * Utf16Joiner, which holds a high surrogate until the next unit shows whether it completes a pair.
 */
#include "foundation/text/Utf16Text.h"

#include "platform/text.h"

namespace {

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::u16string ToUtf16(const std::wstring& text) {
    std::u16string units;
    // The reserve allows one unit per character; surrogate pairs grow the string beyond it.
    units.reserve(text.size());
    for (wchar_t character : text) {
        const auto value = static_cast<char32_t>(character);
        platform::AppendUtf16(value > 0x10FFFF ? 0xFFFD : value, units);
    }
    return units;
}

std::string ToUtf16LEBytes(const std::wstring& text) {
    std::u16string units = ToUtf16(text);
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        // The low byte comes first, then the high byte.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

void Utf16Joiner::Append(std::wstring& text, char16_t unit) {
    if (pendingHigh != 0 && IsLowSurrogate(unit)) {
        // Example: 0xD83D then 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        char32_t value = 0x10000 + ((char32_t{pendingHigh} - 0xD800) << 10) + (unit - 0xDC00);
        text += static_cast<wchar_t>(value);
        pendingHigh = 0;
        return;
    }
    // Any other unit first writes out a waiting high surrogate, so an unpaired one keeps its place
    // in the text.
    Flush(text);
    if (IsHighSurrogate(unit))
        pendingHigh = unit;
    else
        text += static_cast<wchar_t>(unit);
}

void Utf16Joiner::Flush(std::wstring& text) {
    if (pendingHigh != 0)
        text += static_cast<wchar_t>(pendingHigh);
    // A value of 0 means nothing is waiting; no high surrogate is 0.
    pendingHigh = 0;
}

std::wstring FromUtf16(const char16_t* units, std::size_t count) {
    std::wstring text;
    Utf16Joiner joiner;
    for (std::size_t i = 0; i < count; ++i)
        joiner.Append(text, units[i]);
    joiner.Flush(text);
    return text;
}

std::wstring FromUtf16LEBytes(const std::uint8_t* bytes, std::size_t count) {
    std::wstring text;
    Utf16Joiner joiner;
    // count is in units, so 2 * count bytes are read.
    for (std::size_t i = 0; i < count; ++i)
        joiner.Append(text, static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    joiner.Flush(text);
    return text;
}
