/*
 * Tests the narrow/wide conversions and the case folding. ToWide and ToNarrow return success and
 * replace their output, reading narrow text as a single-byte code page in which byte 0x80 becomes
 * U+20AC and 0x81 becomes U+0081; a character outside that page becomes '?'. ToLower and ToUpper
 * change only ASCII letters.
 */
#include "foundation/text/StringUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtils, AnsiTextComesBackUnchanged) {
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    std::wstring wide;
    ASSERT_TRUE(ToWide(bytes, wide));
    ASSERT_EQ(wide.size(), 255u);
    // The index is byte - 1, because byte 0 is not in the string.
    EXPECT_EQ(wide[0x80 - 1], L'\x20AC');
    EXPECT_EQ(wide[0x81 - 1], L'\x0081');
    std::string narrow;
    ASSERT_TRUE(ToNarrow(wide, narrow));
    // All 255 bytes survive the round trip, including 0x81.
    EXPECT_EQ(narrow, bytes);
    std::wstring again;
    ASSERT_TRUE(ToWide(narrow, again));
    EXPECT_EQ(again, wide);
}

TEST(StringUtils, EmptyTextAndOutsideCharacters) {
    std::wstring wide = L"stale";
    // Empty input succeeds and clears the stale output instead of keeping it.
    EXPECT_TRUE(ToWide(std::string(), wide));
    EXPECT_TRUE(wide.empty());
    std::string narrow = "stale";
    EXPECT_TRUE(ToNarrow(std::wstring(), narrow));
    EXPECT_TRUE(narrow.empty());
    EXPECT_TRUE(ToNarrow(L"a\x4E2D", narrow)); // as on Windows: the default character
    EXPECT_EQ(narrow, "a?");
    EXPECT_TRUE(ToWide(std::wstring(L"copy"), wide));
    EXPECT_EQ(wide, L"copy");
}

TEST(StringUtils, CaseFoldingChangesAsciiLetters) {
    std::wstring text = L"C:\\Images\\\x00C9t\x00E9.JPG";
    // É and é keep their case through both calls.
    EXPECT_TRUE(ToLower(text));
    EXPECT_EQ(text, L"c:\\images\\\x00C9t\x00E9.jpg");
    EXPECT_TRUE(ToUpper(text));
    EXPECT_EQ(text, L"C:\\IMAGES\\\x00C9T\x00E9.JPG");
}

} // namespace
