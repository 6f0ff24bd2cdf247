// What a tiled image's grid costs: setting the file name of a grid of a million tiles takes the
// memory of a grid of four, and a request names only the tiles it needs.
#include "imaging/tiled/TiledImageLoader.h"

#include "imaging/tiled/TileGrid.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TileLookups.h"
#include "tests/support/TileTestImages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace QVTImaging;

// Just under the grid's cap: 63,745 columns by 16 rows.
constexpr XYPair<unsigned int> kHugeGrid(16318608, 4096);
constexpr XYPair<unsigned int> kSmallGrid(400, 300);

std::uint64_t BytesOfSetFileName(TiledImageLoader& loader, const std::wstring& path) {
    allocationcount::CountedAllocations counted;
    EXPECT_TRUE(loader.SetFileName(path).IsSuccess());
    return counted.Bytes();
}

TEST(TiledGridCost, SettingTheFileNameCostsTheSameForAMillionTilesAsForFour) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "operator new counts nothing under ThreadSanitizer";
#endif
    ASSERT_EQ(TilesFor(kHugeGrid.x) * TilesFor(kHugeGrid.y), 1019920u);
    TempFolder temp;
    const std::wstring path = temp.Wide("tiles/photo.KVO");
    TiledImageLoader small(ImageTypeJPEG, kSmallGrid);
    TiledImageLoader huge(ImageTypeJPEG, kHugeGrid);
    for (int level : {-1, 3}) {
        SCOPED_TRACE(level);
        small.SetLevel(level);
        huge.SetLevel(level);
        const std::uint64_t smallBytes = BytesOfSetFileName(small, path);
        EXPECT_EQ(BytesOfSetFileName(huge, path), smallBytes);
        EXPECT_LT(smallBytes, 1024u);
    }
}

TEST(TiledGridCost, ARequestOnAMillionTileGridNamesOnlyTheTilesItNeeds) {
    TempFolder temp;
    // The first two tiles of each of the first two rows are there; the rest of the grid is not.
    tiletest::WriteTiles(temp, "tiles", "photo", -1, 512, 512, false);
    TiledImageLoader loader(ImageTypeJPEG, kHugeGrid);
    ASSERT_TRUE(loader.SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
    tiletest::CountingTileLoaders counting;

    // Four tiles that are there, then eight in the middle of the grid that are not.
    const auto region = [](double x, double y, double width, double height) {
        return ImageRectangle(
            XYBox<XYPair<double>>(XYPair<double>(x, y), XYPair<double>(x + width, y + height)));
    };
    ASSERT_TRUE(loader.LoadRegion(region(0, 0, 512, 512), ImageResolution()).IsSuccess());
    EXPECT_EQ(tiletest::CountingTileLoader::Names().size(), 4u);
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 4u);
    EXPECT_EQ(loader.GetBitsPerPixel(), 24);

    const ImageRectangle middle = region(8000000, 1024, 1024, 512);
    EXPECT_FALSE(loader.LoadRegion(middle, ImageResolution()).IsSuccess());
    // The first of them alone is looked for: the load ends there.
    const auto names = tiletest::CountingTileLoader::Names();
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(names.count(temp.Wide("tiles/photo.312504.jpg")), 1u); // column 31250, row 4
}

} // namespace
