/*
 * Tests the code-page conversions through MultiByteToWideChar and WideCharToMultiByte. Two local
 * helpers wrap the usual two-call pattern, asking for the size first and converting second, so
 * each test can compare whole strings. The tests cover a lossless round trip of all 256 bytes
 * through the ANSI code pages, that code page's mapping including the bytes Windows-1252 leaves
 * undefined, the default character for text the code page cannot hold, UTF-8 encoding with
 * replacement of bad input, and the size, terminator and error rules of the raw calls.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Converts bytes to wide text in two calls: the first, with a null buffer, returns the needed
// length and the second fills a string of exactly that size. Input is passed with an explicit
// length, so embedded zero bytes are converted rather than ending the text.
std::wstring Decode(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    int size = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                                   nullptr, 0);
    // A zero size, from empty input or a failed call, yields an empty string. The second call is
    // skipped then, because an output size of zero would turn it into another size query.
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (size > 0)
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                            wide.data(), size);
    return wide;
}

// Mirrors Decode in the other direction. The same usedDefault and defaultChar go to both calls, so
// the flag reports whether any character had to be replaced. A null defaultChar leaves the code
// page's own default, which is '?' as the test below shows.
std::string Encode(UINT codePage, const std::wstring& wide, BOOL* usedDefault = nullptr,
                   const char* defaultChar = nullptr) {
    int size = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, defaultChar, usedDefault);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // An empty input makes the size query fail with a zero result (see the length-0 case below),
    // so this check also turns empty input into an empty result.
    if (size > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                            size, defaultChar, usedDefault);
    return bytes;
}

// All 256 byte values, byte 0 included, must decode and encode back unchanged in each of the three
// code pages.
TEST(Text, EveryByteOfTheAnsiCodePageRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    for (UINT codePage : {CP_ACP, CP_THREAD_ACP, CP_WINDOWS_1252}) {
        std::wstring wide = Decode(codePage, all);
        // Exactly 256 units proves that each byte maps to one UTF-16 unit, with none merged or
        // dropped.
        ASSERT_EQ(wide.size(), 256u);
        // Starts at TRUE so that the check below proves the conversion cleared the flag.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(Encode(codePage, wide, &usedDefault), all) << codePage;
        EXPECT_FALSE(usedDefault);
    }
}

TEST(Text, AnsiCodePageIsWindows1252WithTheUndefinedBytesKept) {
    // Each row pairs a byte with the character it must decode to and encode back from. Bytes such
    // as 0x81 or 0x8D map to the code point of the same value, while 0x80 maps to U+20AC.
    struct Case {
        unsigned char byte;
        wchar_t character;
    } cases[] = {
        {0x41, L'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x92, 0x2019}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(Decode(CP_THREAD_ACP, byte), std::wstring(1, c.character)) << int(c.byte);
        EXPECT_EQ(Encode(CP_THREAD_ACP, std::wstring(1, c.character)), byte) << int(c.byte);
    }
}

TEST(Text, CharactersOutsideTheCodePageBecomeTheDefaultCharacter) {
    BOOL usedDefault = FALSE;
    // U+0100 has no byte in this code page, and neither has U+0080, because byte 0x80 is taken by
    // U+20AC. Both therefore become '?', giving "a?z?", and the flag is set.
    EXPECT_EQ(Encode(CP_ACP, L"a\x0100z\x0080", &usedDefault), "a?z?");
    EXPECT_TRUE(usedDefault);
    // A caller-supplied default character replaces '?'.
    EXPECT_EQ(Encode(CP_ACP, L"\x4E2D", &usedDefault, "#"), "#");
}

TEST(Text, Utf8RoundTripsAndMarksBadInput) {
    std::wstring text = L"a\x00E9\x20AC\x1F600";
    std::string utf8 = Encode(CP_UTF8, text);
    EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Decode(CP_UTF8, utf8), text);

    // The literal is split so that 'b' is not read as part of the greedy \xFF hex escape. The lone
    // 0xFF and the sequence cut off at the end each become one U+FFFD.
    EXPECT_EQ(Decode(CP_UTF8, "a\xFF"
                              "b\xE2\x82"),
              L"a\xFFFD"
              L"b\xFFFD");
    // The two bytes of the overlong form are replaced one by one, giving two U+FFFD rather than
    // one.
    EXPECT_EQ(Decode(CP_UTF8, "\xC0\xAF"), L"\xFFFD\xFFFD"); // overlong form
    std::string bad = "a\xFF";
    // With MB_ERR_INVALID_CHARS, bad input fails the whole call instead of being replaced.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad.data(), 2, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // A lone high surrogate encodes to the three UTF-8 bytes of U+FFFD.
    EXPECT_EQ(Encode(CP_UTF8, std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Text, SizesBuffersAndTerminators) {
    wchar_t wide[4] = {};
    // A length of -1 means NUL-terminated, and the count then includes the terminator: "abc" needs
    // 4.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4); // with the terminator
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::wstring(wide), L"abc");
    // Five characters do not fit four slots. The call returns 0 rather than a truncated count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcde", 5, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A zero input length is refused, not treated as empty text.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A code page outside those the layer supports is refused as an invalid parameter.
    EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", 3, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    char narrow[2] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"abc", 3, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    BOOL used = FALSE;
    // For CP_UTF8 a non-null used-default pointer is an invalid parameter, even in a size query.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, nullptr, 0, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
