// UTF-16 units of wide text, as wide text is stored in files whatever the size of wchar_t.
#pragma once

#include <cstdint>
#include <string>

// The text as UTF-16 units: characters above U+FFFF become surrogate pairs, values that are
// no Unicode character become U+FFFD. Lone surrogates in the text are kept as units.
std::u16string ToUtf16(const std::wstring& text);

// The same units as little-endian bytes, two a unit.
std::string ToUtf16LEBytes(const std::wstring& text);

// Joins UTF-16 units into wide characters one unit at a time: a high surrogate waits for the
// next unit; a surrogate that has no partner is kept as a character of its own.
class Utf16Joiner {
public:
    void Append(std::wstring& text, char16_t unit);
    // Ends the text: a waiting high surrogate is kept on its own.
    void Flush(std::wstring& text);

private:
    char16_t pendingHigh = 0;
};

// Wide text of count UTF-16 units.
std::wstring FromUtf16(const char16_t* units, std::size_t count);
// Wide text of count UTF-16LE units stored at bytes (two bytes a unit).
std::wstring FromUtf16LEBytes(const std::uint8_t* bytes, std::size_t count);
