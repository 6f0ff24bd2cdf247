/*
 * Tests TiledImageLoader, which presents an image stored as 256-pixel tile files as one image. It
 * derives tile names from the image path, loads the tiles a region touches, keeps them cached,
 * reports each as an ImageTile record and composes them into one bitmap. The TiledLoader fixture
 * writes real BMP or JPEG tiles into a temporary folder. TiledLoaderFakeTiles pairs an
 * ImageLoaderFactoryEntry with FakeTileLoader, whose shared Control state lets a test hold
 * asynchronous completions, fail or empty chosen tiles, refuse names and count loads.
 * InlineTileLoader completes inside the call for a very large grid, and the last tests destroy the
 * loader while its asynchronous chain runs or from its own callback.
 */
#include "imaging/tiled/TiledImageLoader.h"

#include "foundation/io/QuorFile.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TileLookups.h"
#include "tests/support/TileTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace QVTImaging;
using tiletest::Rgb;

// With 256-pixel cells this gives six tiles numbered column + 3 × row, so tile 1 is column 1, row
// 0 and tile 3 is column 0, row 1.
constexpr unsigned int kWidth = 600;  // 3 columns, the last 88 pixels wide
constexpr unsigned int kHeight = 300; // 2 rows, the last 44 pixels high

// Tests pass requests with an exclusive far corner and expect records with inclusive last pixels:
// Rect(200, 200, 400, 280) yields records that end at 399 and 279.
ImageRectangle Rect(double x0, double y0, double x1, double y1) {
    return ImageRectangle(XYBox<XYPair<double>>(XYPair<double>(x0, y0), XYPair<double>(x1, y1)));
}

// PixelAddress takes the row first. The three bytes are read in blue, green, red order, so p[2] is
// red. A pixel outside the bitmap records a failure and returns a default Rgb, so the test carries
// on.
Rgb PixelOf(const ImageBitmap& bitmap, double x, double y) {
    const BYTE* p =
        bitmap.PixelAddress(static_cast<std::uint32_t>(y), static_cast<std::int32_t>(x));
    if (p == nullptr) {
        ADD_FAILURE() << "pixel " << x << "," << y << " outside the bitmap";
        return {};
    }
    return Rgb{p[2], p[1], p[0]};
}

// A tolerance of 3 is used for JPEG tiles, whose lossy decoding shifts colours slightly; BMP
// comparisons use the default of 0.
void ExpectSame(const Rgb& actual, const Rgb& expected, int tolerance = 0) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
}

// A failing tiled load reports ActionNotCompleted outside and the cause, such as ImageLoadFailed,
// in the inner status. This returns that inner code, or 0 for success or for a failure with no
// inner status.
std::int32_t InnerCode(const ReturnStatusPoolPtr& status) {
    return status.IsSuccess() || !status->inner.get() ? 0 : status->inner.Code();
}

// A tiled loader over generated tile files in a temporary folder.
class TiledLoader : public ::testing::Test {
protected:
    // Every test writes into the temporary folder, so a folder that could not be created stops the
    // test before any file is written.
    void SetUp() override { ASSERT_TRUE(temp.IsValid()); }

    // BMP tiles named beside the image: <folder>/photo.<column><row>.bmp
    std::shared_ptr<TiledImageLoader> BmpLoader(unsigned int width = kWidth,
                                                unsigned int height = kHeight) {
        // SetFileName succeeds without photo.KVO itself existing, as the /nowhere path in later
        // tests shows; only its folder and stem are used to name the tiles written here.
        tiletest::WriteTiles(temp, "tiles", "photo", -1, width, height, true);
        auto loader =
            std::make_shared<TiledImageLoader>(ImageTypeBMP, XYPair<unsigned int>(width, height));
        EXPECT_TRUE(loader->SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
        return loader;
    }

    // This path is relative to the temporary folder and matches the names BmpLoader wrote, so a
    // test can overwrite or delete a single tile.
    std::string TilePath(int column, int row) const {
        return "tiles/" + tiletest::TileFileName("photo", -1, column, row, ".bmp");
    }

    // Every record's bitmap holds the image's pixels at its in-tile rectangle.
    static void ExpectRecordPixels(const std::vector<ImageTile>& records) {
        // Checks the four corners of each record. The bitmap pixel at an inTile corner must equal
        // the generated image pixel at the matching inImage corner, which shows the two rectangles
        // line up with each other and with the tile's place in the grid.
        for (const ImageTile& record : records) {
            ASSERT_TRUE(record.bitmap);
            ASSERT_FALSE(record.inImage.IsEmpty());
            for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0},
                                         std::pair{0.0, 1.0}, std::pair{1.0, 1.0}}) {
                const double tx = dx == 0 ? record.inTile.min.x : record.inTile.max.x;
                const double ty = dy == 0 ? record.inTile.min.y : record.inTile.max.y;
                const double ix = dx == 0 ? record.inImage.min.x : record.inImage.max.x;
                const double iy = dy == 0 ? record.inImage.min.y : record.inImage.max.y;
                ExpectSame(PixelOf(*record.bitmap, tx, ty),
                           tiletest::ImagePixel(static_cast<int>(ix), static_cast<int>(iy)));
            }
        }
    }

    // Holds every tile file a test writes. Tests address files by paths relative to it through
    // Wide, Native, ReadFile and WriteFile.
    TempFolder temp;
};

TEST_F(TiledLoader, AnswersTheFixedQuestionsFromItsConstruction) {
    // A loader with no file name answers from its constructor arguments alone: it supports regions
    // but not resolutions, its level is -1 and it is not on demand.
    TiledImageLoader loader(ImageTypeTIFF, XYPair<unsigned int>(kWidth, kHeight));
    EXPECT_EQ(loader.GetImageType(), ImageTypeTIFF);
    EXPECT_EQ(loader.GetImageSize(), XYPair<unsigned int>(kWidth, kHeight));
    EXPECT_FALSE(loader.SupportsResolutions());
    EXPECT_TRUE(loader.SupportsRegions());
    EXPECT_EQ(loader.GetLevel(), -1);
    EXPECT_EQ(loader.GetBitsPerPixel(), 0); // no tile names yet
    EXPECT_FALSE(loader.IsOnDemand());
    loader.SetOnDemand(true);
    EXPECT_TRUE(loader.IsOnDemand());
    // Three placeholder records show that GetTiles replaces the vector's content rather than
    // appending to it; it returns true with no records.
    std::vector<ImageTile> records(3);
    EXPECT_TRUE(loader.GetTiles(records));
    EXPECT_TRUE(records.empty());
}

TEST_F(TiledLoader, RegionLoadsTileByTileWithExactPixelsAcrossTheSeams) {
    auto loader = BmpLoader();
    EXPECT_EQ(loader->GetBitsPerPixel(), 24); // from the first tile's header
    // The region crosses the seams at x = 256 and y = 256, so it touches four tiles.
    ASSERT_TRUE(loader->LoadRegion(Rect(200, 200, 400, 280), ImageResolution()).IsSuccess());

    std::vector<ImageTile> records;
    ASSERT_TRUE(loader->GetTiles(records));
    ASSERT_EQ(records.size(), 4u); // tiles 0, 3, 1, 4: column by column
    // inImage uses image pixels with inclusive ends. inTile is the same area in the tile's own
    // pixels, found by subtracting the cell origin: x 256..399 becomes 0..143 and y 256..279
    // becomes 0..23.
    const ImageRectangle expectedInImage[] = {Rect(200, 200, 255, 255), Rect(200, 256, 255, 279),
                                              Rect(256, 200, 399, 255), Rect(256, 256, 399, 279)};
    const ImageRectangle expectedInTile[] = {Rect(200, 200, 255, 255), Rect(200, 0, 255, 23),
                                             Rect(0, 200, 143, 255), Rect(0, 0, 143, 23)};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].inImage, expectedInImage[i]);
        EXPECT_EQ(records[i].inTile, expectedInTile[i]);
    }
    EXPECT_EQ(records[1].bitmap->Height(), 44); // the short last row
    ExpectRecordPixels(records);

    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset(-1, -1);
    ImageResolution resolution;
    // A scale of 0.25 is passed in, but the composite comes back at full size and the resolution
    // is overwritten with scale 1.0 and level -1.
    resolution.SetScale(0.25);
    ASSERT_TRUE(loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    EXPECT_EQ(bitmap.Width(), 200);
    EXPECT_EQ(bitmap.Height(), 80);
    EXPECT_EQ(bitmap.BitCount(), 24);
    // The rectangle is the composite's own 200 × 80 extent, and offset tells where its pixel (0,
    // 0) lies in the image.
    EXPECT_EQ(rectangle, Rect(0, 0, 200, 80));
    EXPECT_EQ(offset, XYPair<int>(200, 200));
    EXPECT_EQ(resolution.GetScale(), 1.0);
    EXPECT_EQ(resolution.GetLevel(), -1);
    // Checks every composite pixel but returns at the first mismatch, so a broken seam gives one
    // failure instead of thousands.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x) {
            const Rgb actual = PixelOf(bitmap, x, y);
            const Rgb expected = tiletest::ImagePixel(200 + x, 200 + y);
            if (actual.red != expected.red || actual.green != expected.green ||
                actual.blue != expected.blue) {
                ADD_FAILURE() << "composite pixel " << x << "," << y;
                return;
            }
        }

    // The composite is built once per request and shared.
    ImageBitmap again;
    ASSERT_TRUE(loader->GetBitmap(again, rectangle, offset, resolution).IsSuccess());
    // Equal Bits pointers show that the second bitmap refers to the same pixel buffer rather than
    // to a fresh copy.
    EXPECT_EQ(again.Bits(), bitmap.Bits());
}

TEST_F(TiledLoader, JpegTilesInALevelFolderMakeTheWholeImage) {
    tiletest::WriteTiles(temp, "tiles", "", 3, kWidth, kHeight, false);
    TiledImageLoader loader(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight));
    // The level matches the one the tiles were written for; BmpLoader's loaders keep the default
    // level -1 and find their tiles beside photo.
    loader.SetLevel(3);
    ASSERT_TRUE(loader.SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
    ASSERT_TRUE(loader.LoadImage().IsSuccess());

    std::vector<ImageTile> records;
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 6u);
    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset;
    ImageResolution resolution;
    // With no region given, LoadImage loads all six tiles, and the composite covers the whole 600
    // × 300 image at offset (0, 0).
    ASSERT_TRUE(loader.GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    EXPECT_EQ(bitmap.Width(), static_cast<LONG>(kWidth));
    EXPECT_EQ(bitmap.Height(), static_cast<LONG>(kHeight));
    EXPECT_EQ(offset, XYPair<int>(0, 0));
    // Each side of every seam shows its own tile's colour.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(testing::Message() << column << "," << row);
            // Samples the corners of each cell. x1 and y1 are clipped to the image, so the cut
            // tiles are checked at their real edges, for example x1 = 599 in column 2.
            const int x0 = 256 * column;
            const int y0 = 256 * row;
            const int x1 = std::min<int>(x0 + 255, kWidth - 1);
            const int y1 = std::min<int>(y0 + 255, kHeight - 1);
            for (const auto& [x, y] :
                 {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x0, y1}, std::pair{x1, y1}})
                ExpectSame(PixelOf(bitmap, x, y), tiletest::TileColour(column, row), 3);
        }
}

TEST_F(TiledLoader, CachedTilesAreNotDecodedAgain) {
    auto loader = BmpLoader();
    // This region spans columns 0 and 1 of row 0, so tiles 0 and 1 are decoded and cached.
    ASSERT_TRUE(loader->LoadRegion(Rect(0, 0, 300, 100), ImageResolution()).IsSuccess());
    // With every tile file gone, only the cache can answer the next request.
    std::filesystem::remove_all(temp.Native("tiles"));

    // This region lies inside the same two tiles. Its first record starts at image (10, 20) and
    // ends at the tile's last column, 255, and the region's last row, 89.
    ASSERT_TRUE(loader->LoadRegion(Rect(10, 20, 280, 90), ImageResolution()).IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader->GetTiles(records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].inImage, Rect(10, 20, 255, 89));
    ExpectRecordPixels(records);

    // A tile never loaded is read now, and its file is gone.
    const ReturnStatusPoolPtr status = loader->LoadRegion(Rect(0, 0, 600, 100), ImageResolution());
    // The outer code is ActionNotCompleted even though tiles 0 and 1 were available from the
    // cache.
    EXPECT_EQ(status.Code(), ActionNotCompleted);
}

TEST_F(TiledLoader, OnDemandLoadsReleaseTilesOutsideTheRequest) {
    auto loader = BmpLoader();
    loader->SetOnDemand(true);
    ASSERT_TRUE(loader->LoadRegion(Rect(0, 0, 100, 100), ImageResolution()).IsSuccess());
    std::vector<ImageTile> first;
    ASSERT_TRUE(loader->GetTiles(first));
    ASSERT_EQ(first.size(), 1u);
    // The weak pointer watches tile 0's bitmap without keeping it alive, and clearing the records
    // drops the test's own reference.
    const std::weak_ptr<ImageBitmap> firstTile = first[0].bitmap;
    first.clear();

    // This region touches only column 1, so the on-demand loader lets go of tile 0. expired shows
    // that nothing holds its bitmap any more.
    ASSERT_TRUE(loader->LoadRegion(Rect(300, 0, 400, 100), ImageResolution()).IsSuccess());
    EXPECT_TRUE(firstTile.expired());
    // With its file removed, loading tile 0 again fails. This shows the tile had left the cache,
    // not only the records.
    std::filesystem::remove(temp.Native(TilePath(0, 0)));
    EXPECT_EQ(loader->LoadRegion(Rect(0, 0, 100, 100), ImageResolution()).Code(),
              ActionNotCompleted);
}

TEST_F(TiledLoader, FailedTileIsReportedNotCachedAndLoadedOnTheNextRequest) {
    auto loader = BmpLoader();
    // Keeps tile 1's good bytes so they can be restored after the broken cases.
    const std::string good = temp.ReadFile(TilePath(1, 0));
    // Three broken forms of tile 1: text that is not an image, the first 40 bytes of a real file,
    // and an empty file. Each must fail the same way.
    const std::string broken[] = {"not an image at all", good.substr(0, 40), ""};
    for (const std::string& content : broken) {
        SCOPED_TRACE(content.size());
        temp.WriteFile(TilePath(1, 0), content);
        // Tile 1 is third in the column-by-column order 0, 3, 1, 4, 2, 5, so the load stops there.
        ReturnStatusPoolPtr status = loader->LoadImage();
        EXPECT_EQ(status.Code(), ActionNotCompleted);
        EXPECT_EQ(InnerCode(status), ImageLoadFailed);

        // The tiles before it in the list (0 and 3) keep their records.
        std::vector<ImageTile> records;
        ASSERT_TRUE(loader->GetTiles(records));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].inImage, Rect(0, 0, 255, 255));
        EXPECT_EQ(records[1].inImage, Rect(0, 256, 255, 299));
    }
    // Removing the file turns the broken tile into a missing one, which the loader remembers.
    std::filesystem::remove(temp.Native(TilePath(1, 0)));
    EXPECT_EQ(loader->LoadImage().Code(), ActionNotCompleted);

    // A missing file is not looked for again until the image is set anew.
    temp.WriteFile(TilePath(1, 0), good);
    EXPECT_EQ(loader->LoadImage().Code(), ActionNotCompleted);
    // Setting the file name again forgets which tiles were missing, so the restored tile is read
    // and all six tiles load.
    ASSERT_TRUE(loader->SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader->GetTiles(records));
    EXPECT_EQ(records.size(), 6u);
    ExpectRecordPixels(records);
}

// Tiles whose files are gone: each is looked for once however often the view asks, with one
// listing of a folder per request at most, and the answers stay those of the first request
// until the image is set anew.
TEST_F(TiledLoader, MissingTileFilesAreLookedForOnceUntilTheImageIsSetAgain) {
    // A 7 × 6 grid whose last column and row are cut: 256 × 7 − 40 = 1752 wide, so the last column
    // is 216 pixels, and 256 × 6 − 30 = 1506 high, so the last row is 226 pixels.
    constexpr unsigned int kColumns = 7;
    constexpr unsigned int kRows = 6;
    // removed chooses which tiles lose their files; wholeFolder deletes the tiles folder instead.
    const struct {
        const char* name;
        std::function<bool(int column, int row)> removed;
        bool wholeFolder;
    } cases[] = {
        {"every tile", [](int, int) { return true; }, false},
        {"every other tile", [](int column, int row) { return (column + row) % 2 == 1; }, false},
        {"all but the first column", [](int column, int) { return column > 0; }, false},
        {"the tile folder", [](int, int) { return true; }, true},
    };
    // The region is the whole image, written with an exclusive far corner.
    const ImageRectangle whole = Rect(0, 0, 256 * kColumns - 40, 256 * kRows - 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = BmpLoader(256 * kColumns - 40, 256 * kRows - 30);
        if (c.wholeFolder) {
            std::filesystem::remove_all(temp.Native("tiles"));
        } else {
            for (unsigned int column = 0; column < kColumns; ++column)
                for (unsigned int row = 0; row < kRows; ++row)
                    if (c.removed(column, row))
                        std::filesystem::remove(temp.Native(TilePath(column, row)));
        }
        // counting tracks how often each tile name reaches a tile loader, and openings counts
        // listings of the watched folder. When the tiles folder itself is gone, its parent, the
        // temporary folder, is watched.
        tiletest::CountingTileLoaders counting;
        tiletest::FolderOpenings openings(temp.Native(c.wholeFolder ? "." : "tiles"));

        // Every case leaves at least one tile missing, so the first request fails with
        // ImageLoadFailed inside.
        const ReturnStatusPoolPtr first = loader->LoadRegion(whole, ImageResolution());
        EXPECT_EQ(first.Code(), ActionNotCompleted);
        EXPECT_EQ(InnerCode(first), ImageLoadFailed);
        std::vector<ImageTile> firstRecords;
        ASSERT_TRUE(loader->GetTiles(firstRecords));
        // Take returns the number of listings since its last call. The first request may list the
        // folder once at most.
        EXPECT_LE(openings.Take(), 1);
        // Ten further requests, like repeated paints of a view, must repeat the first answer
        // exactly and must not list the folder again.
        for (int paint = 0; paint < 10; ++paint) {
            const ReturnStatusPoolPtr again = loader->LoadRegion(whole, ImageResolution());
            EXPECT_EQ(again.Code(), first.Code()) << paint;
            EXPECT_EQ(InnerCode(again), InnerCode(first)) << paint;
            std::vector<ImageTile> records;
            ASSERT_TRUE(loader->GetTiles(records));
            ASSERT_EQ(records.size(), firstRecords.size()) << paint;
            for (std::size_t i = 0; i < records.size(); ++i)
                EXPECT_EQ(records[i].inImage, firstRecords[i].inImage) << paint;
            EXPECT_EQ(openings.Take(), 0) << paint;
        }
        // Each name reached a tile loader exactly once over all eleven requests: present tiles
        // came from the cache and missing ones were not looked for again.
        for (const auto& [name, looks] : tiletest::CountingTileLoader::Names())
            EXPECT_EQ(looks, 1) << std::string(name.begin(), name.end());

        // The files back: the loader still answers as before until the image is set anew.
        tiletest::WriteTiles(temp, "tiles", "photo", -1, 256 * kColumns - 40, 256 * kRows - 30,
                             true);
        EXPECT_EQ(loader->LoadRegion(whole, ImageResolution()).Code(), ActionNotCompleted);
        // SetFileName clears the remembered answers, so all 42 tiles load.
        ASSERT_TRUE(loader->SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
        ASSERT_TRUE(loader->LoadRegion(whole, ImageResolution()).IsSuccess());
        std::vector<ImageTile> records;
        ASSERT_TRUE(loader->GetTiles(records));
        EXPECT_EQ(records.size(), std::size_t{kColumns} * kRows);
    }
}

TEST_F(TiledLoader, TilesOfAnotherSizeThanTheirCellFail) {
    const struct {
        const char* name;
        int column;
        int row;
        int width;
        int height;
    } cases[] = {
        {"1 x 1", 0, 0, 1, 1},
        {"larger than the cell", 1, 0, 300, 300},
        {"short inner tile", 0, 1, 256, 20},
        {"edge tile neither cut nor full", 2, 0, 100, 256},
        {"corner tile taller than its cell", 2, 1, 88, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loader = BmpLoader();
        // Each case overwrites one tile with a BMP of the wrong size for its cell. Inner cells
        // need 256 × 256; edge cells need their cut size (88 wide in column 2, 44 high in row 1)
        // or the full 256, as the next test shows.
        temp.WriteFile(TilePath(c.column, c.row),
                       tiletest::BmpTile(256 * c.column, 256 * c.row, c.width, c.height));
        const ReturnStatusPoolPtr status = loader->LoadImage();
        EXPECT_EQ(status.Code(), ActionNotCompleted);
        EXPECT_EQ(InnerCode(status), ImageLoadFailed);
    }
}

TEST_F(TiledLoader, FullCellsAtTheEdgesAreCutToTheImage) {
    auto loader = BmpLoader();
    // The tiles of column 2 and of row 1 are replaced by full 256 × 256 cells, which the loader
    // accepts and cuts to 88 wide or 44 high.
    temp.WriteFile(TilePath(2, 0), tiletest::BmpTile(512, 0, 256, 256));
    temp.WriteFile(TilePath(2, 1), tiletest::BmpTile(512, 256, 256, 256));
    temp.WriteFile(TilePath(1, 1), tiletest::BmpTile(256, 256, 256, 256));
    // A request beyond the image takes the tiles of its last column and row.
    ASSERT_TRUE(loader->LoadRegion(Rect(0, 0, 900, 700), ImageResolution()).IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader->GetTiles(records));
    ASSERT_EQ(records.size(), 6u);
    // No record reaches past pixel 599 or 299, although both the tiles and the request do.
    for (const ImageTile& record : records) {
        EXPECT_LE(record.inImage.max.x, kWidth - 1.0);
        EXPECT_LE(record.inImage.max.y, kHeight - 1.0);
    }
    ExpectRecordPixels(records);
    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset;
    ImageResolution resolution;
    ASSERT_TRUE(loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    EXPECT_EQ(bitmap.Width(), static_cast<LONG>(kWidth));
    EXPECT_EQ(bitmap.Height(), static_cast<LONG>(kHeight));
}

TEST_F(TiledLoader, NamesAndGridNeedAPathWithExtensionAndAKnownSize) {
    TiledImageLoader loader(ImageTypeBMP, XYPair<unsigned int>(kWidth, kHeight));
    // An empty path and a path with no extension are both refused.
    EXPECT_EQ(loader.SetFileName(L"").Code(), InvalidParameter);
    EXPECT_EQ(loader.SetFileName(temp.Wide("tiles/photo")).Code(), InvalidParameter);
    // Without an accepted name there is no grid, so a region load reports NotInitialized.
    EXPECT_EQ(loader.LoadRegion(Rect(0, 0, 10, 10), ImageResolution()).Code(), NotInitialized);
    EXPECT_EQ(loader.GetBitsPerPixel(), 0);

    // A zero width, or the type ImageTypeNone, leaves nothing to name tiles for, and both are
    // reported as NotInitialized.
    TiledImageLoader unsized(ImageTypeBMP, XYPair<unsigned int>(0, 300));
    EXPECT_EQ(unsized.SetFileName(temp.Wide("tiles/photo.KVO")).Code(), NotInitialized);
    TiledImageLoader untyped(ImageTypeNone, XYPair<unsigned int>(600, 300));
    EXPECT_EQ(untyped.SetFileName(temp.Wide("tiles/photo.KVO")).Code(), NotInitialized);
    // A grid beyond the tile cap is refused before anything is allocated.
    TiledImageLoader huge(ImageTypeBMP, XYPair<unsigned int>(0xFFFFFFFFu, 0xFFFFFFFFu));
    // The largest unsigned size in each direction needs more 256-pixel cells than the cap allows,
    // and this is reported as OutOfMemory.
    EXPECT_EQ(huge.SetFileName(temp.Wide("tiles/photo.KVO")).Code(), OutOfMemory);
    // The refused call leaves the loader without a grid, so loading still reports NotInitialized.
    EXPECT_EQ(huge.LoadImage().Code(), NotInitialized);
}

TEST_F(TiledLoader, InitializeTakesTheGridFromTheStreamPath) {
    tiletest::WriteTiles(temp, "tiles", "photo", -1, kWidth, kHeight, true);
    QuorIO::QuorFile stream;
    ASSERT_TRUE(stream.SetPath(temp.Wide("tiles/photo.KVO")).IsSuccess());
    TiledImageLoader loader(ImageTypeBMP, XYPair<unsigned int>(kWidth, kHeight));
    // Initialize takes the path from the stream, so the tiles are found beside tiles/photo.KVO
    // just as with SetFileName.
    ASSERT_TRUE(loader.Initialize(stream).IsSuccess());
    // The region 520..600 × 260..300 lies wholly in tile 5 (column 2, row 1), whose cell starts at
    // (512, 256). Subtracting gives the in-tile rectangle (8, 4)..(87, 43), which ends at the cut
    // tile's last pixel.
    ASSERT_TRUE(loader.LoadRegion(Rect(520, 260, 600, 300), ImageResolution()).IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader.GetTiles(records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].inImage, Rect(520, 260, 599, 299));
    EXPECT_EQ(records[0].inTile, Rect(8, 4, 87, 43));
    ExpectRecordPixels(records);
}

TEST_F(TiledLoader, RegionsWithoutNumbersAreRefused) {
    auto loader = BmpLoader();
    // A NaN corner cannot be placed on the grid, so the region is refused.
    EXPECT_EQ(loader->LoadRegion(Rect(NAN, 0, 10, 10), ImageResolution()).Code(), InvalidParameter);
    EXPECT_EQ(loader->LoadRegion(Rect(0, 0, 10, NAN), ImageResolution()).Code(), InvalidParameter);
    // Infinite and huge corners are held to the grid.
    ASSERT_TRUE(loader->LoadRegion(Rect(-INFINITY, -1e300, 1e300, INFINITY), ImageResolution())
                    .IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader->GetTiles(records));
    // Clamped to the grid, the region covers all six tiles.
    EXPECT_EQ(records.size(), 6u);
}

TEST_F(TiledLoader, CompositeStartsAtItsFirstImagePixel) {
    auto loader = BmpLoader();
    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset;
    ImageResolution resolution;

    // Part of the region lies before the image: pixel (0, 0) of the composite is image (0, 0).
    ASSERT_TRUE(loader->LoadRegion(Rect(-10, -20, 100, 50), ImageResolution()).IsSuccess());
    ASSERT_TRUE(loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess());
    // The region is clipped to image (0, 0)..(99, 49) before the composite is built, giving 100 ×
    // 50 at offset (0, 0).
    EXPECT_EQ(offset, XYPair<int>(0, 0));
    EXPECT_EQ(bitmap.Width(), 100);
    EXPECT_EQ(bitmap.Height(), 50);
    ExpectSame(PixelOf(bitmap, 0, 0), tiletest::ImagePixel(0, 0));
    ExpectSame(PixelOf(bitmap, 99, 49), tiletest::ImagePixel(99, 49));

    // A region one pixel wide gives no composite.
    ASSERT_TRUE(loader->LoadRegion(Rect(10, 10, 11, 50), ImageResolution()).IsSuccess());
    // The request itself succeeds; only composing refuses the one-pixel-wide area, with
    // ImageLoadFailed.
    EXPECT_EQ(loader->GetBitmap(bitmap, rectangle, offset, resolution).Code(), ImageLoadFailed);

    // A region wholly outside the image has no tile pixels to compose.
    ASSERT_TRUE(loader->LoadRegion(Rect(-100, -100, -50, -50), ImageResolution()).IsSuccess());
    ReturnStatusPoolPtr status = loader->GetBitmap(bitmap, rectangle, offset, resolution);
    // No tile falls inside the region, so GetBitmap reports ActionNotCompleted with ImageNotLoaded
    // inside.
    EXPECT_EQ(status.Code(), ActionNotCompleted);
    EXPECT_EQ(InnerCode(status), ImageNotLoaded);
}

TEST_F(TiledLoader, UnregisteredTileTypeGivesUnknownType) {
    // The value 42 is a type with no factory entry. SetFileName still succeeds, and the failure
    // appears only when a tile loader is needed.
    TiledImageLoader loader(static_cast<ImageTypes>(42), XYPair<unsigned int>(kWidth, kHeight));
    ASSERT_TRUE(loader.SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
    const ReturnStatusPoolPtr status = loader.LoadImage();
    EXPECT_EQ(status.Code(), ActionNotCompleted);
    EXPECT_EQ(InnerCode(status), ImageTypeUnknown);
    // With no tile loader to probe, the bit depth stays unknown.
    EXPECT_EQ(loader.GetBitsPerPixel(), 0);
}

// A tile loader for the asynchronous tests: every tile is a solid 256 x 256 bitmap whose
// colour comes from its name; asynchronous loads complete on a thread of their own, once the
// test lets them.
class FakeTileLoader : public ImageLoader {
public:
    // A type value distinct from the real ones, paired with Create by the fixture's factory entry.
    static constexpr ImageTypes kType = static_cast<ImageTypes>(9);

    // Shared by every FakeTileLoader instance and by the test thread. mutex guards hold, names and
    // threads, and loads is atomic because asynchronous threads increment it.
    struct Control {
        std::mutex mutex;
        std::condition_variable changed;
        // While true, each asynchronous load waits on changed before doing its work.
        bool hold = false;
        std::wstring failing; // a name part whose tiles fail
        std::wstring hollow;  // a name part whose tiles load without pixels
        std::wstring refused; // a name part that SetFileName refuses
        // Every name given, in order.
        std::vector<std::wstring> names;
        std::atomic<int> loads{0};
        // Threads started by LoadImageAsync; JoinAll joins them.
        std::vector<std::thread> threads;
    };
    // A function-local static, so all instances and tests share one Control.
    static Control& State() {
        static Control control;
        return control;
    }
    // Clears hold under the lock, then wakes every waiting thread after unlocking, so the woken
    // threads can take the lock at once.
    static void Release() {
        {
            std::lock_guard lock(State().mutex);
            State().hold = false;
        }
        State().changed.notify_all();
    }
    // Releases first so that no thread stays blocked, then joins every thread. The threads capture
    // their loader, so this must run before those loaders are destroyed.
    static void JoinAll() {
        Release();
        for (std::thread& thread : State().threads)
            thread.join();
        State().threads.clear();
    }
    static std::shared_ptr<ImageLoader> Create() { return std::make_shared<FakeTileLoader>(); }

    ImageTypes GetImageType() override { return kType; }
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase&) override { return SuccessStatus(); }
    // A path containing refused is rejected before it is recorded. Any other path is appended to
    // names and kept for LoadImage.
    ReturnStatusPoolPtr SetFileName(const std::wstring& path) override {
        if (!State().refused.empty() && path.find(State().refused) != std::wstring::npos)
            return MakeStatus(InvalidParameter, GetMessageText(InvalidParameter));
        {
            std::lock_guard lock(State().mutex);
            State().names.push_back(path);
        }
        name = path;
        return SuccessStatus();
    }
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle&, const ImageResolution&) override {
        return LoadImage();
    }
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle&, const ImageResolution&,
                                        LoadCompletedCallback callback, void* userData) override {
        return LoadImageAsync(callback, userData);
    }
    ReturnStatusPoolPtr LoadImage(const ImageResolution&) override { return LoadImage(); }
    // Counts every attempt, including failing and hollow ones. It then fails for names containing
    // failing, succeeds without pixels for names containing hollow, and otherwise fills a 256 ×
    // 256 bitmap.
    ReturnStatusPoolPtr LoadImage() override {
        ++State().loads;
        if (!State().failing.empty() && name.find(State().failing) != std::wstring::npos)
            return MakeStatus(ImageLoadFailed, GetMessageText(ImageLoadFailed));
        if (!State().hollow.empty() && name.find(State().hollow) != std::wstring::npos)
            return SuccessStatus();
        // The shade comes from the character before the last dot, the row digit in a name ending
        // .10.jpg, so tiles in different rows get different solid colours.
        const std::size_t dot = name.rfind(L'.');
        const auto shade = static_cast<BYTE>(name[dot - 1] * 3);
        ReturnStatusPoolPtr status = bitmap.Create(256, 256, 1);
        std::memset(bitmap.Bits(), shade, bitmap.GetPixelDataSize());
        return status;
    }
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution&, LoadCompletedCallback callback,
                                       void* userData) override {
        return LoadImageAsync(callback, userData);
    }
    // Starts a thread that waits while hold is set, then loads and calls back from that thread;
    // the call itself returns success at once. The thread is recorded under the lock, so JoinAll
    // sees it.
    ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback callback, void* userData) override {
        std::lock_guard lock(State().mutex);
        State().threads.emplace_back([this, callback, userData] {
            {
                std::unique_lock wait(State().mutex);
                State().changed.wait(wait, [] { return !State().hold; });
            }
            const bool success = LoadImage().IsSuccess();
            callback(success, this, userData);
        });
        return SuccessStatus();
    }
    // Hands the loaded bitmap to out through Assign; for a hollow tile it holds no pixels.
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& out, ImageRectangle&, XYPair<int>&,
                                  ImageResolution&) override {
        out.Assign(bitmap);
        return SuccessStatus();
    }
    // Every fake tile claims to be 256 × 256, whatever cell it stands for.
    XYPair<unsigned int> GetImageSize() override { return XYPair<unsigned int>(256, 256); }
    int GetBitsPerPixel() override { return 24; }

private:
    std::wstring name;
    ImageBitmap bitmap;
};

// Completions of asynchronous region loads, as the callback reports them.
struct Completions {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> results;
    ImageLoader* loader = nullptr;

    // Called by the tiled loader from whichever thread ends the chain. It records the result and
    // the loader pointer under the lock, then wakes WaitFor.
    static void OnCompleted(bool success, ImageLoader* loader, void* userData) {
        auto* self = static_cast<Completions*>(userData);
        {
            std::lock_guard lock(self->mutex);
            self->results.push_back(success);
            self->loader = loader;
        }
        self->changed.notify_all();
    }
    // Waits up to ten seconds for at least count results and returns false on timeout, so a lost
    // callback fails the test instead of hanging it.
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return results.size() >= count; });
    }
};

class TiledLoaderFakeTiles : public ::testing::Test {
protected:
    // Control is static and outlives each test, so every field a test may set is reset here. The
    // path given to the loader does not exist, which does not matter because the fake tile loaders
    // never open files.
    void SetUp() override {
        FakeTileLoader::State().loads = 0;
        FakeTileLoader::State().failing.clear();
        FakeTileLoader::State().hollow.clear();
        FakeTileLoader::State().refused.clear();
        FakeTileLoader::State().names.clear();
        FakeTileLoader::State().hold = false;
        ASSERT_TRUE(loader.SetFileName(L"/nowhere/photo.KVO").IsSuccess());
    }
    // TearDown runs before the fixture's members are destroyed, so the fake's threads, which call
    // back into the tiled loader, are joined while that loader still exists.
    void TearDown() override { FakeTileLoader::JoinAll(); }

    // Declared before loader, so it is constructed first and destroyed last, and it covers the
    // loader's whole life.
    ImageLoaderFactoryEntry entry{FakeTileLoader::kType, &FakeTileLoader::Create};
    TiledImageLoader loader{FakeTileLoader::kType, XYPair<unsigned int>(kWidth, kHeight)};
    Completions completions;
};

TEST_F(TiledLoaderFakeTiles, ChainLoadsEveryTileAndCallsBackOnce) {
    // Holding makes the first tile's thread wait, so the chain is caught part way through.
    FakeTileLoader::State().hold = true;
    ASSERT_TRUE(loader.LoadImageAsync(&Completions::OnCompleted, &completions).IsSuccess());
    // The chain holds the loader's lock until its last tile.
    std::vector<ImageTile> records;
    EXPECT_FALSE(loader.GetTiles(records));
    // A synchronous request that meets the held lock reports InternalError instead of waiting.
    EXPECT_EQ(loader.LoadRegion(Rect(0, 0, 10, 10), ImageResolution()).Code(), InternalError);

    FakeTileLoader::Release();
    ASSERT_TRUE(completions.WaitFor(1));
    EXPECT_EQ(completions.results, std::vector<bool>{true});
    // The callback passes the tiled loader itself, not one of its tile loaders.
    EXPECT_EQ(completions.loader, &loader);
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 6u);
    EXPECT_EQ(FakeTileLoader::State().loads, 6);

    // All tiles cached: the callback comes before the call returns, nothing is loaded again.
    ASSERT_TRUE(loader.LoadImageAsync(&Completions::OnCompleted, &completions).IsSuccess());
    // Checked without WaitFor: the second completion must already have arrived when LoadImageAsync
    // returned.
    EXPECT_EQ(completions.results, (std::vector<bool>{true, true}));
    EXPECT_EQ(FakeTileLoader::State().loads, 6);
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 6u);
}

TEST_F(TiledLoaderFakeTiles, FailedTileEndsTheChainWithFailureAndFreesTheLock) {
    FakeTileLoader::State().failing = L".10"; // tile 1
    ASSERT_TRUE(loader.LoadImageAsync(&Completions::OnCompleted, &completions).IsSuccess());
    // The chain loads 0 and 3, then fails at 1 and reports false once.
    ASSERT_TRUE(completions.WaitFor(1));
    EXPECT_EQ(completions.results, std::vector<bool>{false});
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 2u); // tiles 0 and 3

    FakeTileLoader::State().failing.clear();
    ASSERT_TRUE(loader.LoadImageAsync(&Completions::OnCompleted, &completions).IsSuccess());
    ASSERT_TRUE(completions.WaitFor(2));
    EXPECT_TRUE(completions.results[1]);
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 6u);
    EXPECT_EQ(FakeTileLoader::State().loads, 3 + 4); // 0, 3, 1 failing; then 1, 4, 2, 5
}

// A synchronous load stops at the first failing tile in list order, whatever was decoded
// beside it: only the tiles before it are recorded and cached.
TEST_F(TiledLoaderFakeTiles, FailedTileStopsTheSynchronousLoadInListOrder) {
    FakeTileLoader::State().failing = L".10"; // tile 1, third in the list 0, 3, 1, 4, 2, 5
    const ReturnStatusPoolPtr status = loader.LoadImage();
    EXPECT_EQ(status.Code(), ActionNotCompleted);
    EXPECT_EQ(InnerCode(status), ImageLoadFailed);
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader.GetTiles(records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].inImage, Rect(0, 0, 255, 255));
    EXPECT_EQ(records[1].inImage, Rect(0, 256, 255, 299));

    FakeTileLoader::State().failing.clear();
    // Only the four tiles from the failed one onward are loaded; tiles 0 and 3 come from the
    // cache.
    const int loadsBefore = FakeTileLoader::State().loads;
    ASSERT_TRUE(loader.LoadImage().IsSuccess());
    EXPECT_EQ(FakeTileLoader::State().loads - loadsBefore, 4); // 1, 4, 2, 5
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 6u);
}

TEST_F(TiledLoaderFakeTiles, BitsPerPixelAreUnknownWhenTheProbeRefusesTheTile) {
    // The bit depth comes from probing tile 0 through a fake loader, which answers 24.
    EXPECT_EQ(loader.GetBitsPerPixel(), 24);
    FakeTileLoader::State().refused = L".00"; // tile 0, the one probed
    // Once tile 0's name is refused, the probe yields nothing and the answer falls back to 0, so
    // the value is looked up on each call rather than kept from the first.
    EXPECT_EQ(loader.GetBitsPerPixel(), 0);
}

TEST_F(TiledLoaderFakeTiles, AnImageNamedByItsExtensionAloneHasItsTilesInTheCurrentFolder) {
    TiledImageLoader bare(FakeTileLoader::kType, XYPair<unsigned int>(kWidth, kHeight));
    // The stem is empty and there is no folder part, so each tile name is only the column-row
    // suffix and the extension, with no directory.
    ASSERT_TRUE(bare.SetFileName(L".KVO").IsSuccess());
    // Forgets any names recorded so far, leaving only those that LoadImage hands out.
    FakeTileLoader::State().names.clear();
    ASSERT_TRUE(bare.LoadImage().IsSuccess());
    std::vector<ImageTile> records;
    ASSERT_TRUE(bare.GetTiles(records));
    EXPECT_EQ(records.size(), 6u);
    std::vector<std::wstring> names = FakeTileLoader::State().names;
    // Sorted so that the comparison does not depend on the order in which tiles are loaded.
    std::sort(names.begin(), names.end());
    const std::vector<std::wstring> expected = {L".00.jpg", L".01.jpg", L".10.jpg",
                                                L".11.jpg", L".20.jpg", L".21.jpg"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(bare.GetBitsPerPixel(), 24);
}

TEST_F(TiledLoaderFakeTiles, RequestWithoutCallbackIsRefused) {
    // A null callback is refused before anything else happens.
    EXPECT_EQ(loader.LoadImageAsync(nullptr, nullptr).Code(), InvalidParameter);
    EXPECT_TRUE(loader.LoadImage().IsSuccess()); // the lock is free
}

TEST_F(TiledLoaderFakeTiles, TileLoadedWithoutPixelsIsReportedAndNotCached) {
    FakeTileLoader::State().hollow = L".10"; // tile 1
    // The region touches tiles 0 and 1. Tile 1 loads without pixels, which is reported as
    // ImageNotLoaded, and the tile is not cached.
    const ReturnStatusPoolPtr status = loader.LoadRegion(Rect(0, 0, 400, 100), ImageResolution());
    EXPECT_EQ(status.Code(), ActionNotCompleted);
    EXPECT_EQ(InnerCode(status), ImageNotLoaded);
    // Two loads: tile 0, then tile 1.
    EXPECT_EQ(FakeTileLoader::State().loads, 2);

    FakeTileLoader::State().hollow.clear();
    ASSERT_TRUE(loader.LoadRegion(Rect(0, 0, 400, 100), ImageResolution()).IsSuccess());
    EXPECT_EQ(FakeTileLoader::State().loads, 3); // only tile 1 again
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), 2u);
}

// A tile loader that completes on the caller's thread, inside LoadImageAsync, with one bitmap
// shared by every tile.
class InlineTileLoader : public ImageLoader {
public:
    // Another unused type value, for the chain test's own factory entry.
    static constexpr ImageTypes kType = static_cast<ImageTypes>(10);
    static std::shared_ptr<ImageLoader> Create() { return std::make_shared<InlineTileLoader>(); }
    // One bitmap for every tile, created once by the test before any load.
    static ImageBitmap& Shared() {
        static ImageBitmap bitmap;
        return bitmap;
    }

    ImageTypes GetImageType() override { return kType; }
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase&) override { return SuccessStatus(); }
    ReturnStatusPoolPtr SetFileName(const std::wstring&) override { return SuccessStatus(); }
    ReturnStatusPoolPtr LoadRegion(const ImageRectangle&, const ImageResolution&) override {
        return SuccessStatus();
    }
    ReturnStatusPoolPtr LoadRegionAsync(const ImageRectangle&, const ImageResolution&,
                                        LoadCompletedCallback callback, void* userData) override {
        return LoadImageAsync(callback, userData);
    }
    ReturnStatusPoolPtr LoadImage(const ImageResolution&) override { return SuccessStatus(); }
    ReturnStatusPoolPtr LoadImage() override { return SuccessStatus(); }
    ReturnStatusPoolPtr LoadImageAsync(const ImageResolution&, LoadCompletedCallback callback,
                                       void* userData) override {
        return LoadImageAsync(callback, userData);
    }
    // Calls back before returning, on the caller's thread, so each tile completes while the tiled
    // loader is still inside the call that started it.
    ReturnStatusPoolPtr LoadImageAsync(LoadCompletedCallback callback, void* userData) override {
        callback(true, this, userData);
        return SuccessStatus();
    }
    ReturnStatusPoolPtr GetBitmap(ImageBitmap& out, ImageRectangle&, XYPair<int>&,
                                  ImageResolution&) override {
        out.Assign(Shared());
        return SuccessStatus();
    }
    XYPair<unsigned int> GetImageSize() override { return XYPair<unsigned int>(256, 256); }
    int GetBitsPerPixel() override { return 24; }
};

TEST(TiledImageLoaderChain, ThirtyThousandTilesCompletingInlineKeepTheStackFlat) {
    ASSERT_TRUE(InlineTileLoader::Shared().Create(256, 256, 1).IsSuccess());
    // Declared before the loader, so it outlives the loader within this test.
    ImageLoaderFactoryEntry entry{InlineTileLoader::kType, &InlineTileLoader::Create};
    // 200 × 150 = 30000 tiles. If each inline completion started the next tile from inside the
    // callback, the call nesting would grow with every tile.
    constexpr unsigned int kColumns = 200;
    constexpr unsigned int kRows = 150;
    TiledImageLoader loader(InlineTileLoader::kType,
                            XYPair<unsigned int>(256 * kColumns, 256 * kRows));
    ASSERT_TRUE(loader.SetFileName(L"/nowhere/photo.KVO").IsSuccess());
    Completions completions;
    ASSERT_TRUE(loader.LoadImageAsync(&Completions::OnCompleted, &completions).IsSuccess());
    // The completion may arrive before LoadImageAsync returns. WaitFor still works because it
    // checks the results already recorded.
    ASSERT_TRUE(completions.WaitFor(1));
    EXPECT_EQ(completions.results, std::vector<bool>{true});
    std::vector<ImageTile> records;
    ASSERT_TRUE(loader.GetTiles(records));
    EXPECT_EQ(records.size(), std::size_t{kColumns} * kRows);
}

// Destroys the loader of an asynchronous request at several moments of its chain; the request's
// callback never runs once the destructor has returned.
TEST_F(TiledLoader, DestroyedDuringAnAsynchronousLoadStopsTheChain) {
    tiletest::WriteTiles(temp, "tiles", "photo", -1, kWidth, kHeight, true);
    // Counts callbacks, and those that arrive after destruction. The fields are atomic because
    // callbacks may run on a loader thread.
    struct Watch {
        std::atomic<bool> destroyed{false};
        std::atomic<int> calls{0};
        std::atomic<int> late{0};
        static void OnCompleted(bool, ImageLoader*, void* userData) {
            auto* watch = static_cast<Watch*>(userData);
            ++watch->calls;
            if (watch->destroyed)
                ++watch->late;
        }
    };
    // Delays from none to 10 ms, each tried three times, destroy the loader at different points in
    // its chain of six tiles.
    for (const int delayUs : {0, 1, 20, 100, 300, 1000, 3000, 10000}) {
        SCOPED_TRACE(delayUs);
        for (int round = 0; round < 3; ++round) {
            Watch watch;
            auto loader = std::make_unique<TiledImageLoader>(ImageTypeBMP,
                                                             XYPair<unsigned int>(kWidth, kHeight));
            ASSERT_TRUE(loader->SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
            ASSERT_TRUE(loader->LoadImageAsync(&Watch::OnCompleted, &watch).IsSuccess());
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            // destroyed is set only after reset returns, so any callback that arrives from then on
            // counts as late.
            loader.reset();
            watch.destroyed = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // room for a late call
            // Either the chain finished and called back once, or it was stopped and never calls
            // back.
            EXPECT_LE(watch.calls.load(), 1);
            EXPECT_EQ(watch.late.load(), 0);
        }
    }
}

// The callback of the request may destroy the loader.
TEST_F(TiledLoader, CallbackMayDestroyTheLoader) {
    tiletest::WriteTiles(temp, "tiles", "photo", -1, kWidth, kHeight, true);
    struct Owner {
        std::unique_ptr<TiledImageLoader> loader;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<bool> results;
        static void OnCompleted(bool success, ImageLoader*, void* userData) {
            auto* owner = static_cast<Owner*>(userData);
            // Destroys the loader from inside its own callback, so the loader must not touch
            // itself after the callback returns.
            owner->loader.reset();
            // Told under the lock: the waiter may end the owner as soon as it has the lock.
            std::lock_guard lock(owner->mutex);
            owner->results.push_back(success);
            owner->changed.notify_all();
        }
    };
    Owner owner;
    owner.loader =
        std::make_unique<TiledImageLoader>(ImageTypeBMP, XYPair<unsigned int>(kWidth, kHeight));
    ASSERT_TRUE(owner.loader->SetFileName(temp.Wide("tiles/photo.KVO")).IsSuccess());
    ASSERT_TRUE(owner.loader->LoadImageAsync(&Owner::OnCompleted, &owner).IsSuccess());
    // Waits under the owner's lock, which the callback also takes to report, so owner outlives
    // every use the callback makes of it.
    std::unique_lock lock(owner.mutex);
    ASSERT_TRUE(owner.changed.wait_for(lock, std::chrono::seconds(10),
                                       [&] { return !owner.results.empty(); }));
    EXPECT_EQ(owner.results, std::vector<bool>{true});
}

} // namespace
