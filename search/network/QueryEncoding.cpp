/*
 * Percent-encodes a query value, taking each wchar_t as one code point. Query separators, space,
 * control characters and everything outside printable ASCII go out as their UTF-8 bytes in %XX
 * form; all other characters are copied as they are.
 */
#include "search/network/QueryEncoding.h"

#include <cstdint>

namespace {

bool NeedsEncoding(char32_t c) {
    switch (c) {
    case U'%':
    case U'&':
    case U'#':
    case U'+':
    case U'?':
    case U'=':
    case U' ':
        return true;
    default:
        return c < 0x20 || c >= 0x7F;
    }
}

void AppendEscaped(std::uint8_t byte, std::wstring& out) {
    // Upper-case hex, high nibble first: '&' (0x26) gives "%26".
    static constexpr wchar_t Hex[] = L"0123456789ABCDEF";
    out += L'%';
    out += Hex[byte >> 4];
    out += Hex[byte & 0xF];
}

// The UTF-8 bytes of a code point; one outside Unicode becomes U+FFFD.
void AppendUtf8Escaped(char32_t c, std::wstring& out) {
    // A wchar_t in the surrogate range is written as U+FFFD, "%EF%BF%BD".
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        AppendEscaped(static_cast<std::uint8_t>(c), out);
    } else if (c < 0x800) {
        AppendEscaped(static_cast<std::uint8_t>(0xC0 | (c >> 6)), out);
        AppendEscaped(static_cast<std::uint8_t>(0x80 | (c & 0x3F)), out);
    } else if (c < 0x10000) {
        AppendEscaped(static_cast<std::uint8_t>(0xE0 | (c >> 12)), out);
        AppendEscaped(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)), out);
        AppendEscaped(static_cast<std::uint8_t>(0x80 | (c & 0x3F)), out);
    } else {
        AppendEscaped(static_cast<std::uint8_t>(0xF0 | (c >> 18)), out);
        AppendEscaped(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)), out);
        AppendEscaped(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)), out);
        AppendEscaped(static_cast<std::uint8_t>(0x80 | (c & 0x3F)), out);
    }
}

} // namespace

std::wstring PercentEncodeQueryValue(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        const auto c = static_cast<char32_t>(static_cast<std::uint32_t>(w));
        if (NeedsEncoding(c))
            AppendUtf8Escaped(c, out);
        else
            out += w;
    }
    return out;
}
