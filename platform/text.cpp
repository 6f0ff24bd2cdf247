/*
 * Implements the Win32 text conversions for two encodings: bytes of the ANSI code pages go through
 * a fixed Windows-1252 table, and CP_UTF8 goes through a hand-written UTF-8 decoder and encoder.
 * MultiByteToWideChar and WideCharToMultiByte check their arguments and measure the input with
 * InputLength. They then convert into a growing string with DecodeMultiByte or EncodeMultiByte,
 * and Deliver either copies that string out or answers its size. The same converters back
 * WideToUtf8 and Utf8ToWide, while AppendUtf16, WideToUtf16 and Utf16ToWide build and parse UTF-16
 * on their own.
 */
#include "platform/text.h"

#include <array>
#include <cstring>
#include <optional>

namespace platform {
namespace {

// Replaces a bad UTF-8 sequence or a value that is no Unicode scalar whenever the caller did not
// ask for a hard failure.
constexpr wchar_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80 to 0x9F; the five undefined bytes map to the C1 control of the same
// value, so that every byte has a character and back.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80 to 0x9F equal their code point (0x41 stays U+0041, 0xE9 becomes U+00E9);
// inside that range, byte - 0x80 indexes the table, so 0x85 reads entry 5.
wchar_t Windows1252ToWide(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return static_cast<wchar_t>(kHighControls[byte - 0x80]);
    return static_cast<wchar_t>(byte);
}

// Inverts Windows1252ToWide: values below 0x80 and from 0xA0 to 0xFF map directly; any other value
// is searched in the table, whose index i gives byte 0x80 + i, and a value the table lacks answers
// nullopt.
std::optional<unsigned char> WideToWindows1252(wchar_t character) {
    auto value = static_cast<char32_t>(character);
    if (value < 0x80 || (value >= 0xA0 && value <= 0xFF))
        return static_cast<unsigned char>(value);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == value)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

// A Unicode scalar is any value up to U+10FFFF outside the surrogate block U+D800 to U+DFFF.
bool IsScalar(char32_t value) {
    return value < 0xD800 || (value > 0xDFFF && value <= 0x10FFFF);
}

bool IsAnsiCodePage(UINT codePage) {
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_WINDOWS_1252;
}

// Decodes one UTF-8 sequence at text[i]; advances i. nullopt for a bad sequence (i moves past
// its first byte, or past the valid prefix of a cut sequence).
std::optional<char32_t> DecodeUtf8(const unsigned char* text, std::size_t count, std::size_t& i) {
    // Lead bytes 0x80 to 0xC1 and above 0xF4 are rejected at once: 0x80 to 0xBF are trail bytes,
    // and 0xC0 and 0xC1 could only begin overlong two-byte forms.
    unsigned char lead = text[i++];
    if (lead < 0x80)
        return lead;
    int trail = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A missing byte or a byte that is no trail byte ends the sequence and leaves i on that byte,
    // so it is decoded afresh on the next call.
    for (int k = 0; k < trail; ++k) {
        if (i >= count || (text[i] & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (text[i++] & 0x3F);
    }
    // Rejects overlong forms and surrogates. E2 82 AC builds 0x2, then 0x82, then 0x20AC, which is
    // at least 0x800 and is accepted. E0 80 80 builds 0 and fails the minimum, and ED A0 80 builds
    // 0xD800 and fails IsScalar.
    if (value < minimum || !IsScalar(value))
        return std::nullopt;
    return value;
}

// Its only caller passes scalars, so value stays at or below 0x10FFFF; for example, 0x20AC yields
// E2 82 AC.
void EncodeUtf8(char32_t value, std::string& out) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// The conversions into a growing string; false with the last error set on failure.
bool DecodeMultiByte(UINT codePage, DWORD flags, const unsigned char* text, std::size_t count,
                     std::wstring& out) {
    // ANSI decoding cannot fail because every byte has a character, so flags are ignored here.
    if (IsAnsiCodePage(codePage)) {
        for (std::size_t i = 0; i < count; ++i)
            out += Windows1252ToWide(text[i]);
        return true;
    }
    for (std::size_t i = 0; i < count;) {
        auto value = DecodeUtf8(text, count, i);
        if (!value && (flags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return false;
        }
        out += value ? static_cast<wchar_t>(*value) : kReplacement;
    }
    return true;
}

bool EncodeMultiByte(UINT codePage, DWORD flags, const wchar_t* text, std::size_t count,
                     char defaultChar, BOOL* usedDefaultChar, std::string& out) {
    for (std::size_t i = 0; i < count; ++i) {
        // The ANSI branch ignores flags; a character missing from the table becomes defaultChar
        // and can only set usedDefaultChar to TRUE, never back to FALSE.
        if (IsAnsiCodePage(codePage)) {
            auto byte = WideToWindows1252(text[i]);
            if (!byte && usedDefaultChar)
                *usedDefaultChar = TRUE;
            out += byte ? static_cast<char>(*byte) : defaultChar;
            continue;
        }
        auto value = static_cast<char32_t>(text[i]);
        if (!IsScalar(value)) {
            if (flags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return false;
            }
            value = kReplacement;
        }
        EncodeUtf8(value, out);
    }
    return true;
}

// A count of -1 measures up to the zero and includes it, so "ab" gives 3 and the output carries a
// terminator too.
template <class Char> std::size_t InputLength(const Char* text, int count) {
    if (count >= 0)
        return static_cast<std::size_t>(count);
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length + 1; // the terminator is converted too
}

// Copies a conversion result out, or answers its size for a size query.
template <class Char> int Deliver(const std::basic_string<Char>& result, Char* out, int outCount) {
    // A size above INT32_MAX cannot be answered as an int, so it fails as ERROR_INVALID_PARAMETER.
    if (result.size() > static_cast<std::size_t>(INT32_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int size = static_cast<int>(result.size());
    // An outCount of 0 is a size query: nothing is written, and out may be null.
    if (outCount == 0)
        return size;
    // A buffer that is too small gets nothing rather than a truncated copy.
    if (size > outCount) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, result.data(), result.size() * sizeof(Char));
    return size;
}

} // namespace

bool WideToUtf8(const std::wstring& wide, std::string& utf8) {
    utf8.clear();
    // WC_ERR_INVALID_CHARS makes a non-scalar fail the call instead of becoming U+FFFD.
    return EncodeMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wide.size(), '?', nullptr,
                           utf8);
}

std::wstring Utf8ToWide(const std::string& utf8) {
    std::wstring wide;
    // With flags 0, bad sequences become U+FFFD rather than stopping the conversion.
    DecodeMultiByte(CP_UTF8, 0, reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(),
                    wide);
    return wide;
}

void AppendUtf16(char32_t value, std::u16string& units) {
    if (value < 0x10000) {
        units += static_cast<char16_t>(value);
        return;
    }
    // For example, 0x1F600 becomes 0xF600, whose top ten bits 0x3D and low ten bits 0x200 give
    // D83D DE00.
    value -= 0x10000;
    units += static_cast<char16_t>(0xD800 + (value >> 10));
    units += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
}

std::u16string WideToUtf16(const std::wstring& wide) {
    std::u16string units;
    units.reserve(wide.size());
    for (wchar_t character : wide) {
        const auto value = static_cast<char32_t>(character);
        AppendUtf16(IsScalar(value) ? value : kReplacement, units);
    }
    return units;
}

bool Utf16ToWide(std::u16string_view units, std::wstring& wide) {
    wide.clear();
    wide.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t value = units[i];
        // A low surrogate that follows no high surrogate fails, and wide keeps the characters
        // converted so far.
        if (value >= 0xDC00 && value <= 0xDFFF)
            return false;
        if (value >= 0xD800 && value <= 0xDBFF) {
            // A high surrogate at the end of the text reads 0 as its partner and so fails as well.
            const char32_t low = i + 1 < units.size() ? units[i + 1] : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }
        wide += static_cast<wchar_t>(value);
    }
    return true;
}

} // namespace platform

using namespace platform;

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* multiByte, int count, LPWSTR wide,
                        int wideCount) {
    // Count 0 and values below -1 are invalid, and a buffer must be given whenever wideCount is
    // above 0.
    bool known = IsAnsiCodePage(codePage) || codePage == CP_UTF8;
    if (!known || multiByte == nullptr || count == 0 || count < -1 || wideCount < 0 ||
        (wideCount > 0 && wide == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring result;
    auto bytes = reinterpret_cast<const unsigned char*>(multiByte);
    if (!DecodeMultiByte(codePage, flags, bytes, InputLength(multiByte, count), result))
        return 0;
    return Deliver(result, wide, wideCount);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int count, char* multiByte,
                        int multiByteCount, const char* defaultChar, BOOL* usedDefaultChar) {
    bool known = IsAnsiCodePage(codePage) || codePage == CP_UTF8;
    bool utf8Extras = codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar);
    if (!known || utf8Extras || wide == nullptr || count == 0 || count < -1 || multiByteCount < 0 ||
        (multiByteCount > 0 && multiByte == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Reset before encoding, because EncodeMultiByte only ever sets it to TRUE.
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;
    std::string result;
    char fallback = defaultChar ? *defaultChar : '?';
    if (!EncodeMultiByte(codePage, flags, wide, InputLength(wide, count), fallback, usedDefaultChar,
                         result))
        return 0;
    return Deliver(result, multiByte, multiByteCount);
}
