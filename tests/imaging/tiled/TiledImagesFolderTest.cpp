#include "imaging/tiled/TiledImagesFolder.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using QVTImaging::FindTiledImagesFolder;

// The path with '/' for every separator, so that results joined with '\' compare with the
// folders the test made.
std::wstring Slashed(std::wstring path) {
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return path;
}

class TiledImagesFolder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(temp.Native(relative));
    }
    // An image file in its folder (the search never reads it).
    std::wstring Image(const std::string& relative) const {
        temp.WriteFile(relative, "image");
        return temp.Wide(relative);
    }
    std::wstring Found(const std::string& image) const {
        return Slashed(FindTiledImagesFolder(Image(image)));
    }

    TempFolder temp;
};

TEST_F(TiledImagesFolder, WarehouseMarkerLeadsToTheTiledSiblingTree) {
    MakeFolder("Data/Area-WHS-Tiled/2004/N");
    EXPECT_EQ(Found("Data/Area-WHS/2004/N/x.KVO"), temp.Wide("Data/Area-WHS-Tiled/2004/N"));
    // A folder missing in the tiled tree is found by its first run of digits.
    EXPECT_EQ(Found("Data/Area-WHS/2004-03/N/x.KVO"), temp.Wide("Data/Area-WHS-Tiled/2004/N"));
    // Backslashes in the image path work as well.
    std::wstring windows = Image("Data/Area-WHS/2004/N/y.KVO");
    std::replace(windows.begin() + static_cast<std::ptrdiff_t>(temp.Wide("").size()), windows.end(),
                 L'/', L'\\');
    EXPECT_EQ(Slashed(FindTiledImagesFolder(windows)), temp.Wide("Data/Area-WHS-Tiled/2004/N"));
}

TEST_F(TiledImagesFolder, LibraryMarkerLeadsToTheTiledSiblingTree) {
    MakeFolder("Lib/Roads-LIB-Tiled/a/b");
    EXPECT_EQ(Found("Lib/Roads-LIB/a/b/x.KVO"), temp.Wide("Lib/Roads-LIB-Tiled/a/b"));
}

TEST_F(TiledImagesFolder, MissingFoldersBackUpToAnEarlierFolderByItsDigits) {
    // 2004-03 first matches 2004, which has no N; backing up finds 200403, which has.
    MakeFolder("Data/Area-WHS-Tiled/2004");
    MakeFolder("Data/Area-WHS-Tiled/200403/N");
    EXPECT_EQ(Found("Data/Area-WHS/2004-03/N/x.KVO"), temp.Wide("Data/Area-WHS-Tiled/200403/N"));
    // A first folder that matches in no way gives the image's own folder.
    EXPECT_EQ(Found("Data/Area-WHS/Q/N/x.KVO"), temp.Wide("Data/Area-WHS/Q/N/"));
    // So does a later folder that no backing up can match.
    EXPECT_EQ(Found("Data/Area-WHS/2004/S/x.KVO"), temp.Wide("Data/Area-WHS/2004/S/"));
}

TEST_F(TiledImagesFolder, PointerFileInAnAncestorMapsIntoTheTiledRoot) {
    MakeFolder("TiledPhotos/Site/A");
    const std::string root(temp.Native(""));
    temp.WriteFile("Photos/TiledImagesPath.txt",
                   root + "Photos\r\n" + root + "TiledPhotos\r\nignored third line\n");
    EXPECT_EQ(Found("Photos/Site/A/x.KVO"), temp.Wide("TiledPhotos/Site/A"));
    // The file in the image's own folder is found first; without line ends it still reads.
    MakeFolder("Other/Site/A");
    temp.WriteFile("Photos/Site/A/TiledImagesPath.txt", root + "Photos\n" + root + "Other");
    EXPECT_EQ(Found("Photos/Site/A/x.KVO"), temp.Wide("Other/Site/A"));
}

TEST_F(TiledImagesFolder, PointerFileWhoseRootDoesNotBeginTheImagePathGivesTheOwnFolder) {
    MakeFolder("TiledPhotos/Site/A");
    const std::string root(temp.Native(""));
    temp.WriteFile("Photos/TiledImagesPath.txt", root + "Elsewhere\n" + root + "TiledPhotos\n");
    EXPECT_EQ(Found("Photos/Site/A/x.KVO"), temp.Wide("Photos/Site/A/"));
}

TEST_F(TiledImagesFolder, UnusablePointerFilesAreSkippedForOnesFurtherUp) {
    MakeFolder("TiledPhotos/Site/A");
    const std::string root(temp.Native(""));
    temp.WriteFile("Photos/TiledImagesPath.txt", root + "Photos\n" + root + "TiledPhotos\n");
    const std::string unusable[] = {
        root + "Photos\n" + root + "NoSuchFolder\n",               // tiled root missing
        root + "Photos\n",                                         // one line
        root + "Photos\n" + root + "Tiled\x01Photos\n",            // a control character
        std::string("\n") + root + "TiledPhotos\n",                // empty first line
        root + "Photos\n" + root + std::string(70000, 'x') + "\n", // past the size cap
    };
    for (const std::string& content : unusable) {
        SCOPED_TRACE(content.substr(0, 80));
        temp.WriteFile("Photos/Site/TiledImagesPath.txt", content);
        EXPECT_EQ(Found("Photos/Site/A/x.KVO"), temp.Wide("TiledPhotos/Site/A"));
    }
}

TEST_F(TiledImagesFolder, PointerFileIsReadOnlyUpToItsCap) {
    const std::string lines = "C:\\Photos\r\nE:\\TiledPhotos\r\n";
    temp.WriteFile("short.txt", lines + std::string(200000, 'z'));
    std::wstring imageRoot;
    std::wstring tiledRoot;
    ASSERT_TRUE(QVTImaging::ReadTiledImagesPathFile(temp.Wide("short.txt"), imageRoot, tiledRoot));
    EXPECT_EQ(imageRoot, L"C:\\Photos");
    EXPECT_EQ(tiledRoot, L"E:\\TiledPhotos");

    temp.WriteFile("long.txt", "C:\\Photos\n" + std::string(200000, 'z'));
    EXPECT_FALSE(QVTImaging::ReadTiledImagesPathFile(temp.Wide("long.txt"), imageRoot, tiledRoot));
    EXPECT_FALSE(QVTImaging::ReadTiledImagesPathFile(temp.Wide("none.txt"), imageRoot, tiledRoot));
    MakeFolder("folder.txt");
    EXPECT_FALSE(
        QVTImaging::ReadTiledImagesPathFile(temp.Wide("folder.txt"), imageRoot, tiledRoot));
}

TEST_F(TiledImagesFolder, TiledSiblingOfTheImageFolderOrAnAncestorIsFound) {
    MakeFolder("Images-Tiled/2004/N");
    EXPECT_EQ(Found("Images/2004/N/x.KVO"), temp.Wide("Images-Tiled/2004/N"));
    MakeFolder("Shots/2005/W-Tiled");
    EXPECT_EQ(Found("Shots/2005/W/x.KVO"), temp.Wide("Shots/2005/W-Tiled"));
}

TEST_F(TiledImagesFolder, WithoutATiledCopyTheImageFolderIsTheAnswer) {
    EXPECT_EQ(Found("Plain/2004/N/x.KVO"), temp.Wide("Plain/2004/N/"));
    // A marker without a tiled sibling finds nothing either.
    EXPECT_EQ(Found("Data/Area-WHS/2004/x.KVO"), temp.Wide("Data/Area-WHS/2004/"));
}

TEST_F(TiledImagesFolder, PathsThatStopShorteningEndTheSearch) {
    EXPECT_EQ(FindTiledImagesFolder(L"ab:photo.KVO"), L"ab:");
    EXPECT_EQ(FindTiledImagesFolder(L"x:y:z:photo.KVO"), L"x:y:z:");
    EXPECT_EQ(FindTiledImagesFolder(L""), L"");
    EXPECT_EQ(FindTiledImagesFolder(L"C:photo.KVO"), L"C:");
}

// Paths from outside may be long: the search resolves each folder once and climbs a run of
// separators in one step.
TEST_F(TiledImagesFolder, LongPathsAndSeparatorRunsAreSearched) {
    std::string missing = "Gone";
    for (int level = 0; level < 2000; ++level)
        missing += "/a";
    EXPECT_EQ(FindTiledImagesFolder(temp.Wide(missing + "/x.KVO")), temp.Wide(missing + "/"));

    MakeFolder("Runs-Tiled/2004");
    const std::string run(20000, '/');
    EXPECT_EQ(Slashed(FindTiledImagesFolder(temp.Wide("Runs" + run + "2004/x.KVO"))),
              temp.Wide("Runs-Tiled" + run + "2004"));
    EXPECT_EQ(FindTiledImagesFolder(temp.Wide("Plain" + run + "x.KVO")), temp.Wide("Plain" + run));
}

TEST(FirstDigitRun, TakesTheFirstRunOrTheWholeText) {
    EXPECT_EQ(QVTImaging::FirstDigitRun(L"2004-03"), L"2004");
    EXPECT_EQ(QVTImaging::FirstDigitRun(L"x17b22"), L"17");
    EXPECT_EQ(QVTImaging::FirstDigitRun(L"North"), L"North");
    EXPECT_EQ(QVTImaging::FirstDigitRun(L""), L"");
}

// A folder chain of the given depth below root, every folder named name.
std::string DeepChain(const std::string& root, const std::string& name, int depth) {
    std::string path = root;
    for (int level = 0; level < depth; ++level)
        path += "/" + name;
    return path;
}

// Makes root and a chain of depth folders below it, each from the one above, so that no call
// walks the whole path.
void MakeChain(const TempFolder& temp, const std::string& root, const std::string& name,
               int depth) {
    std::filesystem::create_directories(temp.Native(root));
    int folder = ::open(temp.Native(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < depth; ++level) {
        ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
        const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(below, 0);
        folder = below;
    }
    ::close(folder);
}

TEST_F(TiledImagesFolder, ThousandLevelTreesAreFoundOrNotFound) {
    constexpr int kDepth = 1000;
    MakeChain(temp, "Area-WHS", "a1", kDepth);
    MakeChain(temp, "Area-WHS-Tiled", "A1", kDepth);
    const std::string image = DeepChain("Area-WHS", "a1", kDepth) + "/x.KVO";
    const std::string tiled = DeepChain("Area-WHS-Tiled", "A1", kDepth);
    EXPECT_EQ(Found(image), Slashed(temp.Wide(DeepChain("Area-WHS-Tiled", "a1", kDepth))));

    // Without the deepest folder in the tiled tree the image's own folder is the answer.
    std::filesystem::remove(temp.Native(tiled));
    EXPECT_EQ(Found(image), Slashed(temp.Wide(DeepChain("Area-WHS", "a1", kDepth) + "/")));
}

} // namespace
