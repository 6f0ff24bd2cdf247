#include "imaging/tiled/TileGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using QVTImaging::ImageRectangle;
using QVTImaging::ListTilesInGrid;
using QVTImaging::TileExtension;
using QVTImaging::TileName;
using QVTImaging::TileNameStem;

ImageRectangle Rect(double x0, double y0, double x1, double y1) {
    return ImageRectangle(XYBox<XYPair<double>>(XYPair<double>(x0, y0), XYPair<double>(x1, y1)));
}

std::vector<unsigned int> Tiles(const ImageRectangle& rectangle, unsigned int columns = 3,
                                unsigned int rows = 2) {
    std::vector<unsigned int> tiles{99};
    ListTilesInGrid(rectangle, columns, rows, tiles);
    return tiles;
}

TEST(TileGrid, GridCoversTheImageInWholeTiles) {
    EXPECT_EQ(QVTImaging::TilesFor(600), 3u);
    EXPECT_EQ(QVTImaging::TilesFor(300), 2u);
    EXPECT_EQ(QVTImaging::TilesFor(256), 1u);
    EXPECT_EQ(QVTImaging::TilesFor(257), 2u);
    EXPECT_EQ(QVTImaging::TilesFor(0xFFFFFFFFu), 16777216u);
}

TEST(TileGrid, TilesAreListedColumnByColumn) {
    const struct {
        ImageRectangle rectangle;
        std::vector<unsigned int> tiles;
    } cases[] = {
        // Far edges exactly on a tile start do not add that column or row.
        {Rect(0, 0, 512, 256), {0, 1}},
        {Rect(0, 0, 513, 300), {0, 3, 1, 4, 2, 5}},
        // Within 0.99 pixel past a column start the column is dropped; at one pixel it stays.
        {Rect(0, 0, 256.5, 10), {0}},
        {Rect(0, 0, 257, 10), {0, 1}},
        // A rectangle within one column keeps it even when its far edge lies on its start.
        {Rect(256, 0, 256, 10), {1}},
        // Outside the image: held to the first or last column and row.
        {Rect(-900, -900, -500, -500), {0}},
        {Rect(5000, 5000, 9000, 9000), {5}},
        {Rect(-1e300, -1e300, 1e300, 1e300), {0, 3, 1, 4, 2, 5}},
        {Rect(-INFINITY, 10, INFINITY, 20), {0, 1, 2}},
        // Coordinates that are not numbers count as 0.
        {Rect(NAN, NAN, 300, 300), {0, 3, 1, 4}},
        {Rect(NAN, NAN, NAN, NAN), {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rectangle.min.x << "," << c.rectangle.min.y << " - "
                                        << c.rectangle.max.x << "," << c.rectangle.max.y);
        EXPECT_EQ(Tiles(c.rectangle), c.tiles);
    }
    EXPECT_TRUE(Tiles(Rect(0, 0, 10, 10), 0, 0).empty());
}

TEST(TileGrid, TileIndexIsRowTimesColumnsPlusColumn) {
    // Tile 4 of a 3 x 2 grid is column 1, row 1, with its first pixel at (256, 256).
    EXPECT_EQ(Tiles(Rect(300, 300, 301, 301)), std::vector<unsigned int>{4});
}

TEST(TileGrid, TileNamesFollowTheLevel) {
    EXPECT_EQ(TileExtension(QVTImaging::ImageTypeJPEG2000), L".jp2");
    EXPECT_EQ(TileExtension(QVTImaging::ImageTypeTIFF), L".tif");
    EXPECT_EQ(TileExtension(QVTImaging::ImageTypeBMP), L".bmp");
    EXPECT_EQ(TileExtension(QVTImaging::ImageTypeJPEG), L".jpg");
    EXPECT_EQ(TileExtension(static_cast<QVTImaging::ImageTypes>(9)), L".jpg");

    const std::wstring flat = TileNameStem(L"D:\\Tiles\\photo.KVO", -1);
    EXPECT_EQ(flat, L"D:\\Tiles\\photo");
    EXPECT_EQ(TileName(flat, -1, 3, 5, L".jpg"), L"D:\\Tiles\\photo.35.jpg");
    EXPECT_EQ(TileName(TileNameStem(L"D:\\T\\a.KVO", -1), -1, 12, 0, L".tif"), L"D:\\T\\a.120.tif");
    const std::wstring levelled = TileNameStem(L"D:\\T\\a.KVO", 2);
    EXPECT_EQ(levelled, L"D:\\T\\2\\");
    EXPECT_EQ(TileName(levelled, 2, 12, 0, L".tif"), L"D:\\T\\2\\12-0.tif");
    EXPECT_EQ(TileName(TileNameStem(L"/data/a.KVO", -7), -7, 3, 5, L".jpg"), L"/data/-7\\3-5.jpg");
}

TEST(TileGrid, FlatTileNamesRepeatFromTenColumnsOrRowsOn) {
    // Stored tile sets rely on this naming, so it is kept as it is.
    const std::wstring stem = TileNameStem(L"D:\\Tiles\\photo.KVO", -1);
    EXPECT_EQ(TileName(stem, -1, 1, 12, L".jpg"), TileName(stem, -1, 11, 2, L".jpg"));
    EXPECT_EQ(TileName(stem, -1, 1, 12, L".jpg"), L"D:\\Tiles\\photo.112.jpg");
}

TEST(TileGrid, TruncationHoldsValuesToTheResultRange) {
    EXPECT_EQ(QVTImaging::TruncateToInt(-2.7), -2);
    EXPECT_EQ(QVTImaging::TruncateToInt(2.7), 2);
    EXPECT_EQ(QVTImaging::TruncateToInt(NAN), 0);
    EXPECT_EQ(QVTImaging::TruncateToInt(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(QVTImaging::TruncateToInt(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(QVTImaging::TruncateToUnsigned(-5.0), 0u);
    EXPECT_EQ(QVTImaging::TruncateToUnsigned(NAN), 0u);
    EXPECT_EQ(QVTImaging::TruncateToUnsigned(255.9), 255u);
    EXPECT_EQ(QVTImaging::TruncateToUnsigned(1e20), std::numeric_limits<unsigned int>::max());
}

} // namespace
