/*
 * Checks the C runtime shims in platform/crt.h against the results the tests expect. The shims
 * covered are ASCII-only case folding, bounded comparison without regard to case, an existence
 * test that finds paths whatever their case, bounded wide formatting with its overflow results,
 * and NaN detection.
 */
#include "platform/crt.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(Crt, CaseFoldingChangesAsciiLettersOnly) {
    // The two characters after the space lie outside ASCII, so both calls must leave them
    // unchanged. Each call changes text's own buffer.
    std::wstring text = L"Abc-XYZ \x00C9\x00E9 09";
    EXPECT_EQ(std::wstring(_wcslwr(text.data())), L"abc-xyz \x00C9\x00E9 09");
    EXPECT_EQ(std::wstring(_wcsupr(text.data())), L"ABC-XYZ \x00C9\x00E9 09");
}

TEST(Crt, ComparesPrefixesWithoutRegardToCase) {
    EXPECT_EQ(_wcsnicmp(L"C:\\Images\\a", L"c:\\IMAGES\\b", 10), 0);
    // The first 10 characters match without regard to case; the 11th compares 'a' with 'b', giving
    // a negative result.
    EXPECT_LT(_wcsnicmp(L"C:\\Images\\a", L"c:\\IMAGES\\b", 11), 0);
    EXPECT_GT(_wcsnicmp(L"abd", L"ABC", 3), 0);
    // A count above both lengths stops at the shorter string's end, so "ab" sorts before "abc".
    EXPECT_LT(_wcsnicmp(L"ab", L"abc", 5), 0);
    EXPECT_EQ(_wcsnicmp(L"ab", L"AB", 5), 0);
}

TEST(Crt, AccessTestsExistenceAsFilesAreOpened) {
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    folder.WriteFile("Tiles/TiledImagesPath.txt", "x");
    EXPECT_EQ(_waccess(folder.Wide("Tiles").c_str(), 0), 0);
    // Mode 4 asks for read access; a lower-case path with backslashes still reaches
    // Tiles/TiledImagesPath.txt.
    EXPECT_EQ(_waccess(folder.Wide("tiles\\tiledimagespath.TXT").c_str(), 4), 0);
    EXPECT_EQ(_waccess(folder.Wide("tiles\\other.txt").c_str(), 0), -1);
    EXPECT_EQ(_waccess(L"", 0), -1);
}

TEST(Crt, BoundedFormattingReadsWideTextAndTellsOverflow) {
    wchar_t buffer[8];
    EXPECT_EQ(_snwprintf(buffer, 8, L"%d\\", 42), 3);
    EXPECT_EQ(std::wstring(buffer), L"42\\");
    EXPECT_EQ(_snwprintf(buffer, 8, L"%s-%S", L"ab", "cd"), 5);
    EXPECT_EQ(std::wstring(buffer), L"ab-cd");

    std::fill(std::begin(buffer), std::end(buffer), L'#');
    EXPECT_EQ(_snwprintf(buffer, 4, L"%d", 1234), 4); // fills exactly: no terminator
    EXPECT_EQ(std::wstring(buffer, 5), L"1234#");
    // Text longer than the count gives -1, and the buffer still shows four digits with no
    // terminator.
    EXPECT_EQ(_snwprintf(buffer, 4, L"%d", 12345), -1);
    EXPECT_EQ(std::wstring(buffer, 5), L"1234#");
}

TEST(Crt, NotANumberIsTold) {
    EXPECT_NE(_isnan(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(_isnan(1.5), 0);
    EXPECT_EQ(_isnan(std::numeric_limits<double>::infinity()), 0);
}

} // namespace
