/*
 * Table-driven tests of the wide-string path helpers: splitting off names, stems, extensions and
 * directories, finding a drive colon, replacing an extension, and making paths absolute against a
 * base or relative to one. Both '\\' and '/' count as separators, a dot in a directory name is not
 * an extension, and directories keep their trailing separator. The last test checks that
 * PathMakeRelative followed by PathMakeAbsolute gives back the path for every pairing of sample
 * path and base.
 */
#include "foundation/text/PathUtils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(PathUtils, SplitsFileNamesAndExtensions) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        const wchar_t* stem;
        const wchar_t* extension;
    } cases[] = {
        {L"C:\\dir\\name.ext", L"name.ext", L"name", L"ext"},
        {L"archive.tar.gz", L"archive.tar.gz", L"archive.tar", L"gz"},
        {L"C:name", L"name", L"name", L""},
        {L"C:\\dir.d\\name", L"name", L"name", L""},
        {L"dir/sub.x/file.JPG", L"file.JPG", L"file", L"JPG"},
        {L"name.", L"name.", L"name", L""},
        {L"C:\\dir\\", L"", L"", L""},
        {L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        // false asks for the whole name and true for the stem. A trailing dot yields an empty
        // extension and is dropped from the stem, so "name." has the stem "name".
        EXPECT_EQ(PathFileName(c.path, false), c.name) << c.path;
        EXPECT_EQ(PathFileName(c.path, true), c.stem) << c.path;
        EXPECT_EQ(PathExtension(c.path), c.extension) << c.path;
    }
}

TEST(PathUtils, DirectoryKeepsItsTrailingSeparator) {
    struct Case {
        const wchar_t* path;
        const wchar_t* directory;
    } cases[] = {
        {L"name.ext", L""},
        {L"\\\\server\\share\\a.jpg", L"\\\\server\\share\\"},
        {L"C:\\dir/sub\\x.jpg", L"C:\\dir/sub\\"},
        {L"C:name", L"C:"},
        {L"/data/", L"/data/"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathDirectory(c.path), c.directory) << c.path;
        // The length always equals that of PathDirectory's result; "C:name" gives "C:", which is
        // 2.
        EXPECT_EQ(PathDirectoryLength(c.path), std::wcslen(c.directory)) << c.path;
    }
}

TEST(PathUtils, DriveColonCountsOnlyInTheFirstFourCharacters) {
    // The colon counts at index 1 or 3, but not at index 4 ("abcd:x"); 0 stands for no drive
    // colon.
    EXPECT_EQ(PathDriveColonIndex(L"C:\\x"), 1u);
    EXPECT_EQ(PathDriveColonIndex(L"abc:x"), 3u);
    EXPECT_EQ(PathDriveColonIndex(L"abcd:x"), 0u);
    EXPECT_EQ(PathDriveColonIndex(L"ab"), 0u);
    EXPECT_EQ(PathDriveColonIndex(L""), 0u);
}

TEST(PathUtils, ReplacesOnlyARealExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* result;
    } cases[] = {
        {L"x.jpg", L"x.tif"},
        {L"dir.d\\x", L"dir.d\\x"},
        {L"a/b.KVQ", L"a/b.tif"},
        {L"name.", L"name.tif"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        std::wstring path = c.path;
        // Only the last segment's extension is replaced, so "dir.d\\x" stays as it is. "name."
        // already ends in the dot, so it becomes "name.tif", and an empty path stays empty.
        PathReplaceExtension(path, L"tif");
        EXPECT_EQ(path, c.result) << c.path;
    }
}

// Only leading ".." segments climb, so an inner "../" or ".\\" is kept. Climbing stops at a root
// ("C:\\", "/", "\\\\srv\\share\\"), but a relative base keeps the surplus: "a/b" + "../../../x"
// drops b, drops a, and leaves "..\\x". A path that is empty, has a drive or starts with a
// separator comes back unchanged, and a base without a trailing separator still counts as a
// folder.
TEST(PathUtils, MakeAbsoluteClimbsLeadingParentsButNotAboveTheRoot) {
    struct Case {
        const wchar_t* base;
        const wchar_t* path;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\images", L"..\\tiles\\a.jpg", L"C:\\tiles\\a.jpg"},
        {L"C:\\a\\b\\", L"../../c.jpg", L"C:\\c.jpg"},
        {L"C:\\a", L"D:\\c.jpg", L"D:\\c.jpg"},
        {L"C:\\a", L"\\c.jpg", L"\\c.jpg"},
        {L"C:\\a", L"/c.jpg", L"/c.jpg"},
        {L"", L"x.jpg", L"x.jpg"},
        {L"C:\\a", L"", L""},
        {L"C:\\a\\b", L"x.jpg", L"C:\\a\\b\\x.jpg"},
        {L"C:/a/b/", L"../x/../y", L"C:/a/x/../y"},
        {L"C:\\a\\b", L".\\x", L"C:\\a\\b\\.\\x"},
        {L"C:\\a\\", L"..\\..\\..\\x", L"C:\\x"},
        {L"/data/a", L"../../../x", L"/x"},
        {L"\\\\srv\\share\\a\\", L"..\\..\\x", L"\\\\srv\\share\\x"},
        {L"a/b", L"../../../x", L"..\\x"},
        {L"..\\a", L"..\\..\\x", L"..\\..\\x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathMakeAbsolute(c.base, c.path), c.result) << c.base << " + " << c.path;
}

TEST(PathUtils, MakeRelativeWalksUpFromTheBaseFolder) {
    struct Case {
        const wchar_t* path;
        const wchar_t* base;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\a\\c\\x.jpg", L"C:\\a\\b\\", L"..\\c\\x.jpg"},
        {L"C:\\a\\b\\x.jpg", L"C:\\a\\b\\", L"x.jpg"},
        {L"C:\\A\\B\\x.jpg", L"c:/a/b/", L"x.jpg"},
        {L"C:\\a\\b\\x.jpg", L"C:\\a\\b", L"b\\x.jpg"},
        {L"C:\\a\\b\\x.jpg", L"C:\\a\\index.dat", L"b\\x.jpg"},
        {L"C:\\a\\x.jpg", L"C:\\a\\b\\c\\", L"..\\..\\x.jpg"},
        {L"C:\\a\\x.jpg", L"C:\\ab\\", L"..\\a\\x.jpg"},
        {L"abc\\x", L"abd\\", L"..\\abc\\x"},
        {L"x.jpg", L"C:\\a\\", L"x.jpg"},
        {L"D:\\x\\y.jpg", L"C:\\a\\", L"D:\\x\\y.jpg"},
        {L"", L"C:\\", L""},
        {L"C:\\a\\x", L"", L""},
    };
    // The base's last segment, if it lacks a trailing separator, is treated as a file, so
    // "C:\\a\\b" and "C:\\a\\index.dat" both mean "C:\\a\\". The match ignores case and separator
    // kind, and it goes by whole segments: "C:\\a" and "C:\\ab\\" share only "C:\\". A path on
    // another drive, or a relative path against a rooted base, comes back unchanged, and an empty
    // base gives an empty result.
    for (const auto& c : cases)
        EXPECT_EQ(PathMakeRelative(c.path, c.base), c.result) << c.path << " from " << c.base;
}

TEST(PathUtils, RelativePathResolvesBackAgainstItsBase) {
    const wchar_t* paths[] = {L"C:\\w\\idx\\sub\\a.dat", L"C:\\w\\img\\b.jpg", L"C:\\c.jpg",
                              L"C:\\w\\idx\\d.jpg"};
    const wchar_t* bases[] = {L"C:\\w\\idx\\", L"C:\\w\\idx\\deep\\er\\", L"C:\\"};
    for (const wchar_t* path : paths) {
        for (const wchar_t* base : bases) {
            std::wstring relative = PathMakeRelative(path, base);
            // Each base ends in a separator, so both functions read it as the same folder, whether
            // it is the path's own folder, deeper than the path, or the root.
            EXPECT_EQ(PathMakeAbsolute(base, relative), path) << path << " from " << base;
        }
    }
}

} // namespace
