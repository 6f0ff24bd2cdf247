/*
 * Checks the rendering API for open JP2 images. PrepareRegion chooses a region, a scale and a
 * layer count, and ProcessRegion steps the decode until it reports complete. CopyRegionToDib or
 * GetRegionBitmap then hands out the pixels as a bottom-up 24-bit DIB or a bitmap. RefineRegion*
 * renders the same region again with more layers, and RenderRegion* does the whole sequence in one
 * call. Results are compared with OpenJPEG's decode, cropped or reduced to match. Further tests
 * cover call order, invalid handles and regions, damaged code-streams, halting, several threads on
 * one handle, LoadFromStream and CopyBgraToBgrBottomUp.
 */
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg2000/DecoderThreads.h"
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "tests/support/Jpeg2000TestImages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using namespace QVTJPEG2000;
using j2ktest::Rgb;
using QVTImaging::PixelBuffer;

class JPEG2000Rendering : public ::testing::Test {
protected:
    // Every handle opened through Open is closed when the fixture ends, including after a failed
    // assertion.
    ~JPEG2000Rendering() override {
        for (ImageHandle handle : opened)
            CloseImage(handle);
    }

    ImageHandle Open(const std::string& bytes) {
        // Files are named by count (image0.jp2, image1.jp2 and so on), so a second image never
        // overwrites a file that is still open.
        const std::string name = "image" + std::to_string(opened.size()) + ".jp2";
        folder.WriteFile(name, bytes);
        ImageHandle handle = nullptr;
        EXPECT_TRUE(OpenImageRecord(folder.Wide(name), handle).IsSuccess());
        opened.push_back(handle);
        return handle;
    }

    // Renders and answers the DIB's pixels; the header is kept in header.
    Rgb Render(ImageHandle handle, int x, int y, int width, int height, double scale = 1.0,
               int layers = 0) {
        PixelBuffer bits;
        // The header is cleared first, so a failed render cannot leave an earlier header for the
        // test to read.
        header.reset();
        ReturnStatusPoolPtr status =
            RenderRegionToDib(handle, x, y, width, height, layers, scale, header, bits);
        EXPECT_TRUE(status.IsSuccess()) << status.Code();
        if (!status.IsSuccess() || !header)
            return Rgb();
        return j2ktest::FromDib(header->bmiHeader, bits);
    }

    TempFolder folder;
    std::vector<ImageHandle> opened;
    std::shared_ptr<BITMAPINFO> header;
};

void ExpectSame(const Rgb& actual, const Rgb& expected) {
    // The sizes must agree before any pixel is compared. The differing pixels are then counted, so
    // a failure shows how many differ.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    int differing = 0;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        differing += actual.pixels[i] != expected.pixels[i];
    EXPECT_EQ(differing, 0);
}

std::uint64_t Stride24(int width) {
    // A 24-bit row is rounded up to a multiple of 4 bytes: width 5 gives 15, rounded to 16; width
    // 30 gives 90, rounded to 92; width 1 gives 4.
    return (std::uint64_t{3} * width + 3) & ~std::uint64_t{3};
}

// ---------------------------------------------------------------------------------------------
// Pixels, regions and scales against OpenJPEG's own decode

TEST_F(JPEG2000Rendering, WholeImageMatchesOpenJpegDecode) {
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(120, 80), {{40.f, 10.f, 2.f}});
    ImageHandle handle = Open(bytes);
    // A layer count of 0 must give all three layers, the same as OpenJPEG's full decode.
    ExpectSame(Render(handle, 0, 0, 120, 80), j2ktest::DecodeWithOpenJpeg(bytes));
    const BITMAPINFOHEADER& info = header->bmiHeader;
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biCompression, BI_RGB);
    // 120 * 3 = 360 bytes is already a multiple of 4, so the image is 80 * 360 = 28800 bytes.
    EXPECT_EQ(info.biSizeImage, 80 * Stride24(120));
}

TEST_F(JPEG2000Rendering, RegionsAreCutToTheImage) {
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(120, 80), {{20.f, 4.f}});
    const Rgb whole = j2ktest::DecodeWithOpenJpeg(bytes);
    ImageHandle handle = Open(bytes);
    struct Case {
        int x, y, width, height; // requested
        int cx, cy, cw, ch;      // the part inside the image
    };
    const Case cases[] = {
        {10, 20, 30, 15, 10, 20, 30, 15},    // inside
        {100, 70, 50, 50, 100, 70, 20, 10},  // past the right and bottom edges
        {-5, -8, 20, 20, 0, 0, 15, 12},      // negative starts
        {-10, -10, 500, 400, 0, 0, 120, 80}, // larger than the image
        {119, 79, 1, 1, 119, 79, 1, 1},      // the last pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        ExpectSame(Render(handle, c.x, c.y, c.width, c.height),
                   j2ktest::Crop(whole, c.cx, c.cy, c.cw, c.ch));
        ASSERT_TRUE(header);
        // The size follows the cut region. For the past-the-edge case that is 10 * Stride24(20) =
        // 600.
        EXPECT_EQ(header->bmiHeader.biSizeImage, c.ch * Stride24(c.cw));
    }
}

TEST_F(JPEG2000Rendering, PowerOfTwoScalesMatchReducedDecode) {
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(121, 83), {{30.f, 3.f}});
    ImageHandle handle = Open(bytes);
    for (int reduce = 1; reduce <= 3; ++reduce) {
        SCOPED_TRACE(reduce);
        const Rgb reduced = j2ktest::DecodeWithOpenJpeg(bytes, {reduce});
        // Scale 2 to the -reduce matches OpenJPEG's reduce. The region is given in scaled pixels
        // and cut to the reduced size; at reduce 1 the 121 x 83 image becomes 61 x 42.
        const double scale = std::ldexp(1.0, -reduce);
        ExpectSame(Render(handle, 0, 0, 1000, 1000, scale), reduced);
        ExpectSame(Render(handle, 3, 2, 9, 7, scale), j2ktest::Crop(reduced, 3, 2, 9, 7));
    }
}

TEST_F(JPEG2000Rendering, OtherScalesResampleToTheScaledSize) {
    // Left of column 60 red, right of it blue.
    auto split = [](int c, int x, int) { return c == (x < 60 ? 0 : 2) ? 255 : 0; };
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(120, 50, 3, split)));
    // 0.3 is not a power of two, so the image is resampled: 120 * 0.3 = 36 and 50 * 0.3 = 15.
    const Rgb shrunk = Render(handle, 0, 0, 1000, 1000, 0.3);
    ASSERT_EQ(shrunk.width, 36); // ceil(120 x 0.3)
    ASSERT_EQ(shrunk.height, 15);
    for (int y = 0; y < shrunk.height; ++y) {
        // The split lands at 60 * 0.3 = 18, and columns 17 and 18 may blend, so they are left
        // unchecked.
        for (int x = 0; x < 17; ++x)
            EXPECT_EQ(shrunk.At(x, y), 0xFF0000u) << x << "," << y;
        for (int x = 19; x < shrunk.width; ++x)
            EXPECT_EQ(shrunk.At(x, y), 0x0000FFu) << x << "," << y;
    }
    // At scale 2, region x 110 to 129 covers source columns 55 to 64.5, so the split at source
    // column 60 falls at column 10 of the region.
    const Rgb enlarged = Render(handle, 110, 0, 20, 4, 2.0);
    ASSERT_EQ(enlarged.width, 20);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(enlarged.At(x, 1), x < 10 ? 0xFF0000u : 0x0000FFu) << x; // the split at 120
    const std::string pattern = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(40, 30));
    const Rgb original = j2ktest::DecodeWithOpenJpeg(pattern);
    const Rgb doubled = Render(Open(pattern), 0, 0, 80, 60, 2.0);
    ASSERT_EQ(doubled.width, 80);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(doubled.At(2 * x + 1, 2 * y + 1), original.At(x, y)) << x << "," << y;
}

TEST_F(JPEG2000Rendering, ScalesBelowTheLowestResolutionStillGiveTheScaledSize) {
    j2ktest::EncodeOptions options;
    // With one reduction the coarsest decode is half size, so 0.125 must be reached by resampling.
    options.resolutions = 2; // one reduction only
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(
        j2ktest::MakePlanes(64, 40, 3, [](int c, int, int) { return 40 * (c + 1); }), options));
    const Rgb small = Render(handle, 0, 0, 100, 100, 0.125);
    // The result is still 64 * 0.125 = 8 by 40 * 0.125 = 5. The colour is uniform, so any
    // resampling keeps 40, 80 and 120.
    ASSERT_EQ(small.width, 8);
    ASSERT_EQ(small.height, 5);
    for (std::uint32_t pixel : small.pixels)
        EXPECT_EQ(pixel, (40u << 16) | (80u << 8) | 120u);
}

TEST_F(JPEG2000Rendering, NarrowRegionsHavePaddedRowsWithZeroPadding) {
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(30, 20)));
    Render(handle, 4, 4, 1, 1);
    ASSERT_TRUE(header);
    // A single pixel is 3 bytes, padded to a 4-byte row.
    EXPECT_EQ(header->bmiHeader.biSizeImage, 4u);

    // Width 7 makes rows of 21 bytes padded to 24. The buffer is filled with 0xEE first, so any
    // zero in bytes 21 to 23 must come from the copy.
    ASSERT_TRUE(PrepareRegion(handle, 2, 3, 7, 5, 0, 1.0).IsSuccess());
    bool complete = false;
    while (!complete)
        ASSERT_TRUE(ProcessRegion(handle, complete).IsSuccess());
    PixelBuffer bits = PixelBuffer::Allocate(5 * 24);
    std::memset(bits.get(), 0xEE, 5 * 24);
    ASSERT_TRUE(CopyRegionToDib(handle, 7, 5, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biSizeImage, 5u * 24u);
    for (int row = 0; row < 5; ++row)
        for (int pad = 21; pad < 24; ++pad)
            EXPECT_EQ(bits.get()[row * 24 + pad], 0) << row;
}

TEST_F(JPEG2000Rendering, HeldBlockTooSmallFails15018) {
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(30, 20)));
    ASSERT_TRUE(PrepareRegion(handle, 0, 0, 30, 20, 0, 1.0).IsSuccess());
    // The buffer is one byte short of 20 * 92 = 1840, and both copy forms refuse it.
    PixelBuffer bits = PixelBuffer::Allocate(20 * Stride24(30) - 1);
    EXPECT_EQ(CopyRegionToDib(handle, 30, 20, header, bits).Code(), DIBDataFailed);
    EXPECT_EQ(CopyRegionToDib(handle, bits).Code(), DIBDataFailed);
    PixelBuffer fresh;
    // An empty buffer is accepted and allocated to the exact size.
    EXPECT_TRUE(CopyRegionToDib(handle, fresh).IsSuccess());
    EXPECT_EQ(fresh.size(), 20 * Stride24(30));
}

TEST_F(JPEG2000Rendering, RefiningAddsQualityLayersToTheSameRegion) {
    const std::string bytes = j2ktest::EncodeWithOpenJpeg(
        j2ktest::MakePlanes(96, 64), {{200.f, 60.f, 20.f, 8.f, 4.f, 2.f, 1.f}});
    ImageHandle handle = Open(bytes);
    j2ktest::ReferenceDecode oneLayer;
    oneLayer.layers = 1;
    // Rendered with one layer, the region must match OpenJPEG's one-layer decode of the same crop.
    const Rgb coarse = Render(handle, 8, 4, 40, 30, 1.0, 1);
    ExpectSame(coarse, j2ktest::Crop(j2ktest::DecodeWithOpenJpeg(bytes, oneLayer), 8, 4, 40, 30));

    PixelBuffer bits;
    // Refining to 7 layers renders the same rectangle again, so the header from the coarse render
    // still describes these bits.
    ASSERT_TRUE(RefineRegionToDib(handle, 7, bits).IsSuccess());
    Rgb refined = j2ktest::FromDib(header->bmiHeader, bits); // the same rectangle
    ExpectSame(refined, j2ktest::Crop(j2ktest::DecodeWithOpenJpeg(bytes), 8, 4, 40, 30));
    EXPECT_NE(refined.pixels, coarse.pixels);

    PixelBuffer current;
    ASSERT_TRUE(CopyRegionToDib(handle, current).IsSuccess());
    // A later copy hands out the refined pixels.
    EXPECT_EQ(std::memcmp(current.get(), bits.get(), bits.size()), 0);
}

// The ProcessRegion calls after PrepareRegion until the rendering is complete.
int ProcessCalls(ImageHandle handle) {
    int calls = 0;
    bool complete = false;
    while (!complete) {
        // The loop gives up after 1000 calls and returns 1001, which no expectation accepts, so a
        // render that never completes fails instead of hanging.
        EXPECT_TRUE(ProcessRegion(handle, complete).IsSuccess());
        if (++calls > 1000)
            break;
    }
    return calls;
}

TEST_F(JPEG2000Rendering, TiledCodestreamsRenderSmallTilesInOneStep) {
    j2ktest::EncodeOptions options;
    options.tileSize = 32;
    const std::string bytes = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(100, 70), options);
    ImageHandle handle = Open(bytes);
    // 3 tile columns by 2 tile rows, all in the step that PrepareRegion makes.
    ASSERT_TRUE(PrepareRegion(handle, 20, 20, 60, 30, 0, 1.0).IsSuccess());
    // Only one ProcessRegion call is made, and that call reports complete.
    EXPECT_EQ(ProcessCalls(handle), 1);
    PixelBuffer bits;
    ASSERT_TRUE(CopyRegionToDib(handle, 60, 30, header, bits).IsSuccess());
    const Rgb whole = j2ktest::DecodeWithOpenJpeg(bytes);
    ExpectSame(j2ktest::FromDib(header->bmiHeader, bits), j2ktest::Crop(whole, 20, 20, 60, 30));
    ExpectSame(Render(handle, 0, 0, 100, 70), whole);
    ExpectSame(Render(handle, 0, 0, 50, 35, 0.5), j2ktest::DecodeWithOpenJpeg(bytes, {1}));
}

TEST_F(JPEG2000Rendering, LargeTilesRenderAboutAMillionPixelsAStep) {
    // Tiles 1024 wide: the first tile row (2100 x 1024 pixels) goes one tile a step, the
    // second (2100 x 76) in one step: four steps, the first in PrepareRegion and two a call.
    j2ktest::EncodeOptions options;
    options.tileSize = 1024;
    options.resolutions = 3;
    const std::string bytes = j2ktest::EncodeWithOpenJpeg(
        j2ktest::MakePlanes(2100, 1100, 3,
                            [](int c, int x, int y) { return (x / 8 + y / 8 + c) & 255; }),
        options);
    ASSERT_FALSE(bytes.empty());
    ImageHandle handle = Open(bytes);
    ASSERT_TRUE(PrepareRegion(handle, 0, 0, 2100, 1100, 0, 1.0).IsSuccess());
    // Two calls are made, each taking two of the remaining three steps.
    EXPECT_EQ(ProcessCalls(handle), 2);
    // At a quarter the whole image is 525 x 275 pixels: one step.
    ASSERT_TRUE(PrepareRegion(handle, 0, 0, 525, 275, 0, 0.25).IsSuccess());
    EXPECT_EQ(ProcessCalls(handle), 1);
    PixelBuffer bits;
    ASSERT_TRUE(CopyRegionToDib(handle, 525, 275, header, bits).IsSuccess());
    ExpectSame(j2ktest::FromDib(header->bmiHeader, bits), j2ktest::DecodeWithOpenJpeg(bytes, {2}));
}

// Chroma sampled every second column and row, as a JPEG 2000 encoder may store it.
j2ktest::Planes SubSampledPlanes(int width, int height) {
    j2ktest::Planes planes;
    planes.width = width;
    planes.height = height;
    planes.dx = 2;
    planes.dy = 2;
    planes.components.resize(3);
    for (int c = 0; c < 3; ++c) {
        planes.components[c].resize(std::size_t(planes.ComponentWidth(c)) *
                                    planes.ComponentHeight(c));
        for (int y = 0; y < planes.ComponentHeight(c); ++y)
            for (int x = 0; x < planes.ComponentWidth(c); ++x)
                planes.At(c, x, y) = j2ktest::PatternSample(c, x, y);
    }
    return planes;
}

TEST_F(JPEG2000Rendering, SubSampledRegionsShowTheWholeImagesPixels) {
    struct Tiling {
        int width, height, tileSize;
        const char* what;
    };
    // 100 is not a multiple of 64, so the last tiles are partial. A tile size of 25 is odd, so
    // tile edges do not fall on the 2 x 2 chroma grid. 76 = 3 * 25 + 1 leaves a last tile row one
    // pixel high.
    const Tiling tilings[] = {{100, 90, 0, "untiled"},
                              {100, 90, 64, "last tile row and column partial"},
                              {100, 90, 25, "odd tile size"},
                              {100, 76, 25, "last tile row one pixel high"}};
    for (const Tiling& t : tilings) {
        SCOPED_TRACE(t.what);
        j2ktest::EncodeOptions options;
        options.tileSize = t.tileSize;
        const std::string bytes =
            j2ktest::EncodeWithOpenJpeg(SubSampledPlanes(t.width, t.height), options);
        ASSERT_FALSE(bytes.empty());
        const Rgb whole = j2ktest::DecodeWithOpenJpeg(bytes); // OpenJPEG reads it
        ASSERT_EQ(whole.width, t.width);
        ImageHandle handle = Open(bytes);
        struct Region {
            int x, y, width, height;
        };
        // The regions cover the whole image, an odd-placed interior block, a one-pixel inset, a
        // block across tile edges and the last pixel.
        const Region regions[] = {{0, 0, t.width, t.height},
                                  {33, 17, 40, 31},
                                  {1, 1, t.width - 2, t.height - 2},
                                  {63, 63, 5, 5},
                                  {t.width - 1, t.height - 1, 1, 1}};
        for (const Region& r : regions) {
            SCOPED_TRACE(testing::Message()
                         << r.x << "," << r.y << " " << r.width << "x" << r.height);
            ExpectSame(Render(handle, r.x, r.y, r.width, r.height),
                       j2ktest::Crop(whole, r.x, r.y, r.width, r.height));
        }
    }
}

TEST_F(JPEG2000Rendering, BitmapFormsShowTheSamePixels) {
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(50, 40), {{80.f, 10.f, 1.f}});
    ImageHandle handle = Open(bytes);
    HBITMAP bitmap = nullptr;
    ASSERT_TRUE(RenderRegionToBitmap(handle, 5, 6, 30, 20, 0, 1.0, bitmap).IsSuccess());
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 30;
    info.bmiHeader.biHeight = 20;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    PixelBuffer bits = PixelBuffer::Allocate(20 * Stride24(30));
    // The bitmap is read back as a bottom-up 24-bit DIB of 30 x 20 pixels, and GetDIBits must copy
    // all 20 rows.
    ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, 20, bits.get(), &info, DIB_RGB_COLORS), 20);
    ExpectSame(j2ktest::FromDib(info.bmiHeader, bits),
               j2ktest::Crop(j2ktest::DecodeWithOpenJpeg(bytes), 5, 6, 30, 20));

    HBITMAP again = nullptr;
    ASSERT_TRUE(GetRegionBitmap(handle, again).IsSuccess());
    EXPECT_EQ(again, bitmap); // owned by the image until it renders anew
    HBITMAP refined = nullptr;
    // Refining with one layer must still produce a real bitmap object.
    ASSERT_TRUE(RefineRegionToBitmap(handle, 1, refined).IsSuccess());
    EXPECT_EQ(GetObjectType(refined), OBJ_BITMAP);
}

TEST_F(JPEG2000Rendering, ColourSpacesAndDepthsBecomeEightBitBgr) {
    // Grey: replicated.
    ImageHandle grey = Open(j2ktest::EncodeWithOpenJpeg(
        j2ktest::MakePlanes(20, 10, 1, [](int, int x, int) { return x * 10; })));
    const Rgb greyPixels = Render(grey, 0, 0, 20, 10);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(greyPixels.At(x, 3), 0x010101u * static_cast<std::uint32_t>(x * 10));

    // sYCC with chroma sub-sampled 2 by 2, converted to RGB.
    j2ktest::Planes ycc;
    ycc.width = 17;
    ycc.height = 9;
    ycc.dx = 2;
    ycc.dy = 2;
    ycc.space = OPJ_CLRSPC_SYCC;
    const int value[3] = {150, 100, 180};
    ycc.components.resize(3);
    for (int c = 0; c < 3; ++c)
        ycc.components[c].assign(std::size_t(ycc.ComponentWidth(c)) * ycc.ComponentHeight(c),
                                 value[c]);
    const std::string yccBytes = j2ktest::EncodeWithOpenJpeg(ycc);
    ASSERT_FALSE(yccBytes.empty());
    const Rgb converted = Render(Open(yccBytes), 0, 0, 17, 9);
    ASSERT_EQ(converted.width, 17);
    // R = 150 + 1.402 * (180 - 128), which is about 223, and B = 150 + 1.772 * (100 - 128), which
    // is about 100. A distance of 1 allows for rounding.
    const std::uint32_t expected = (223u << 16) | (122u << 8) | 100u; // BT.601 full range
    for (std::uint32_t pixel : converted.pixels)
        EXPECT_LE(j2ktest::ChannelDistance(pixel, expected), 1);

    // 12-bit samples scaled to 8 bits.
    j2ktest::Planes deep = j2ktest::MakePlanes(
        8, 4, 3, [](int c, int, int) { return c == 0 ? 4095 : (c == 1 ? 2048 : 0); });
    deep.precision = 12;
    const Rgb scaled = Render(Open(j2ktest::EncodeWithOpenJpeg(deep)), 0, 0, 8, 4);
    for (std::uint32_t pixel : scaled.pixels)
        EXPECT_EQ(pixel, (255u << 16) | (128u << 8));
}

// ---------------------------------------------------------------------------------------------
// Order of operations and failures

TEST_F(JPEG2000Rendering, ReportsTheFullImageSize) {
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(77, 33)));
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_TRUE(GetImageSize(handle, width, height).IsSuccess());
    EXPECT_EQ(width, 77u);
    EXPECT_EQ(height, 33u);
    Render(handle, 0, 0, 10, 10, 0.25);
    // The size reported is always the full-resolution size, even after a render at a quarter
    // scale.
    ASSERT_TRUE(GetImageSize(handle, width, height).IsSuccess());
    EXPECT_EQ(width, 77u);
    EXPECT_EQ(height, 33u);
}

TEST_F(JPEG2000Rendering, OperationsBeforeARegionFail15017) {
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(16, 16)));
    bool complete = true;
    PixelBuffer bits;
    HBITMAP bitmap = nullptr;
    // Before any PrepareRegion, every call about the region answers ImageDataNotFound.
    // ProcessRegion also sets complete to false, and the outputs stay empty.
    EXPECT_EQ(ProcessRegion(handle, complete).Code(), ImageDataNotFound);
    EXPECT_FALSE(complete);
    EXPECT_EQ(IsRenderComplete(handle, complete).Code(), ImageDataNotFound);
    EXPECT_EQ(SetQualityLayers(handle, 3).Code(), ImageDataNotFound);
    EXPECT_EQ(CopyRegionToDib(handle, 4, 4, header, bits).Code(), ImageDataNotFound);
    EXPECT_EQ(CopyRegionToDib(handle, bits).Code(), ImageDataNotFound);
    EXPECT_EQ(GetRegionBitmap(handle, bitmap).Code(), ImageDataNotFound);
    EXPECT_EQ(RefineRegionToDib(handle, 2, bits).Code(), ImageDataNotFound);
    EXPECT_FALSE(bits);
    EXPECT_EQ(bitmap, nullptr);
}

TEST_F(JPEG2000Rendering, HandlesThatAreNotOpenFail15014) {
    ImageHandle closed = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(16, 16)));
    CloseImage(closed);
    // A null handle and a closed one must both get InvalidHandle from every call.
    for (ImageHandle handle : {ImageHandle{nullptr}, closed}) {
        unsigned width = 0, height = 0;
        bool complete = false;
        PixelBuffer bits;
        HBITMAP bitmap = nullptr;
        EXPECT_EQ(GetImageSize(handle, width, height).Code(), InvalidHandle);
        EXPECT_EQ(PrepareRegion(handle, 0, 0, 4, 4, 0, 1.0).Code(), InvalidHandle);
        EXPECT_EQ(ProcessRegion(handle, complete).Code(), InvalidHandle);
        EXPECT_EQ(SetQualityLayers(handle, 1).Code(), InvalidHandle);
        EXPECT_EQ(IsRenderComplete(handle, complete).Code(), InvalidHandle);
        EXPECT_EQ(CopyRegionToDib(handle, 4, 4, header, bits).Code(), InvalidHandle);
        EXPECT_EQ(GetRegionBitmap(handle, 4, 4, bitmap).Code(), InvalidHandle);
        EXPECT_EQ(RenderRegionToDib(handle, 0, 0, 4, 4, 0, 1.0, header, bits).Code(),
                  InvalidHandle);
    }
}

TEST_F(JPEG2000Rendering, BadRegionsFail15019) {
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(40, 30)));
    struct Case {
        int x, y, width, height;
        double scale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The bad cases are: zero width, negative height, a scale that is zero, negative, NaN or huge,
    // a start at the image's width or height, a region that ends at 0, and x 30 at scale 0.5,
    // beyond the 20 scaled columns.
    const Case cases[] = {
        {0, 0, 0, 10, 1.0},      {0, 0, 10, -1, 1.0},  {0, 0, 10, 10, 0.0},  {0, 0, 10, 10, -1.0},
        {0, 0, 10, 10, nan},     {0, 0, 10, 10, 1e12}, {40, 0, 10, 10, 1.0}, {0, 30, 10, 10, 1.0},
        {-20, -20, 20, 20, 1.0}, {30, 0, 10, 10, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrepareRegion(handle, c.x, c.y, c.width, c.height, 0, c.scale).Code(),
                  InvalidImageParameter)
            << c.x << "," << c.y << " " << c.width << "x" << c.height << " @" << c.scale;
}

TEST_F(JPEG2000Rendering, TruncatedOrCorruptCodestreamsFailAndTheImageStaysUsable) {
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(64, 64), {{10.f, 2.f}});
    const std::string truncated = bytes.substr(0, bytes.size() * 2 / 3);
    std::string corrupt = bytes;
    // FF 90 is the SOT marker. After it come the 2-byte Lsot and 2-byte Isot, then the 4-byte
    // Psot, whose high byte sits at sot + 6.
    const std::size_t sot = corrupt.find("\xFF\x90", 0, 2);
    ASSERT_NE(sot, std::string::npos);
    corrupt[sot + 6] = '\x7F'; // a tile-part length far beyond the data
    for (const std::string& damaged : {truncated, corrupt}) {
        ImageHandle handle = Open(damaged);
        PixelBuffer bits;
        // Both damaged streams still open, because the header is intact, but the render fails with
        // ExceptionCaught.
        EXPECT_EQ(RenderRegionToDib(handle, 0, 0, 64, 64, 0, 1.0, header, bits).Code(),
                  ExceptionCaught);
        // The lock is free again and the handle stays in the table.
        EXPECT_TRUE(ValidateImageHandle(handle).IsSuccess());
        unsigned width = 0, height = 0;
        EXPECT_TRUE(GetImageSize(handle, width, height).IsSuccess());
        EXPECT_EQ(width, 64u);
    }
}

TEST_F(JPEG2000Rendering, HaltedImagesStop15022) {
    j2ktest::EncodeOptions options;
    options.tileSize = 16;
    ImageHandle handle = Open(j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(64, 64), options));
    ASSERT_TRUE(PrepareRegion(handle, 0, 0, 64, 64, 0, 1.0).IsSuccess());
    // The record is taken under the table's read lock; the lock is released before the flag is
    // changed.
    std::shared_ptr<jp2kImageData> record;
    {
        SemaphoreReadLock unit(jp2kImageMapLock());
        record = jp2kImageMap().at(handle);
    }
    record->halt = true;
    bool complete = false;
    // Once halt is set, a step reports ProcessingHalted and complete is true, and a whole render
    // stops with the same code.
    EXPECT_EQ(ProcessRegion(handle, complete).Code(), ProcessingHalted);
    EXPECT_TRUE(complete);
    complete = false;
    EXPECT_EQ(IsRenderComplete(handle, complete).Code(), ProcessingHalted);
    EXPECT_TRUE(complete);
    PixelBuffer bits;
    EXPECT_EQ(RenderRegionToDib(handle, 0, 0, 64, 64, 0, 1.0, header, bits).Code(),
              ProcessingHalted);
    // The flag is cleared again before the fixture closes the image.
    record->halt = false;
}

TEST_F(JPEG2000Rendering, OneImageServesThreadsOneAtATime) {
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(64, 48), {{20.f, 2.f}});
    const Rgb expected = j2ktest::DecodeWithOpenJpeg(bytes);
    ImageHandle handle = Open(bytes);
    std::vector<std::thread> threads;
    std::vector<int> matches(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                // Each thread uses its own header, since the fixture's header member is not shared
                // between threads.
                std::shared_ptr<BITMAPINFO> ownHeader;
                PixelBuffer bits;
                if (RenderRegionToDib(handle, 0, 0, 64, 48, 0, 1.0, ownHeader, bits).IsSuccess())
                    matches[t] +=
                        j2ktest::FromDib(ownHeader->bmiHeader, bits).pixels == expected.pixels;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Renders of one image are serialised by its lock, one operation at a time; a render of
    // another thread may come between the prepare and the copy of this one, which then shows
    // the other thread's (equal) region.
    for (int count : matches)
        EXPECT_EQ(count, 5);
}

// ---------------------------------------------------------------------------------------------
// Decoding a stream and copying pixels

TEST_F(JPEG2000Rendering, LoadFromStreamReadsFromTheStreamPosition) {
    const std::string bytes =
        j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(45, 31), {{12.f, 1.5f}});
    // 37 filler bytes come first, and the stream is set past them, so the decode must begin at the
    // position.
    const std::string data = std::string(37, 'j') + bytes;
    QuorIO::QuorMemory stream;
    std::uint32_t count = static_cast<std::uint32_t>(data.size());
    ASSERT_TRUE(stream.WriteValue(data.data(), count).IsSuccess());
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 37).IsSuccess());
    std::size_t before = 0;
    {
        SemaphoreReadLock unit(jp2kImageMapLock());
        before = jp2kImageMap().size();
    }
    PixelBuffer bits;
    ASSERT_TRUE(LoadFromStream(0, stream, header, bits).IsSuccess());
    ExpectSame(j2ktest::FromDib(header->bmiHeader, bits), j2ktest::DecodeWithOpenJpeg(bytes));
    std::uint32_t size = 0;
    ASSERT_TRUE(stream.GetSize(size).IsSuccess());
    EXPECT_EQ(size, data.size()); // reading never grows the stream
    SemaphoreReadLock unit(jp2kImageMapLock());
    // LoadFromStream opens and closes its own entry, so the table is back to its old size.
    EXPECT_EQ(jp2kImageMap().size(), before); // the image is closed again
}

TEST_F(JPEG2000Rendering, LoadFromStreamOfOtherDataFails15005) {
    QuorIO::QuorMemory stream;
    const std::string data(300, 'x');
    std::uint32_t count = 300;
    ASSERT_TRUE(stream.WriteValue(data.data(), count).IsSuccess());
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    PixelBuffer bits;
    EXPECT_EQ(LoadFromStream(0, stream, header, bits).Code(), NotJPEG2000File);
    // A failed load leaves both the header and the bits empty.
    EXPECT_FALSE(header);
    EXPECT_FALSE(bits);
}

TEST(CopyBgraToBgrBottomUp, TurnsTopDownRowsBottomUpAndZeroesPadding) {
    // The source has two top-down rows of two BGRA pixels; the fourth byte of each pixel is 99,
    // which must be dropped.
    const BYTE source[2 * 2 * 4] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 10, 11, 12, 99};
    PixelBuffer bits = PixelBuffer::Allocate(16);
    std::memset(bits.get(), 0xEE, 16);
    ASSERT_TRUE(CopyBgraToBgrBottomUp(2, 2, source, bits).IsSuccess());
    // Source row 1 comes first, because the output is bottom-up. Each row is 6 bytes padded to 8
    // with zeros, replacing the 0xEE fill.
    const BYTE expected[16] = {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    EXPECT_EQ(std::memcmp(bits.get(), expected, 16), 0);
}

// A copy large enough to be shared out in bands gives every row where one thread puts it,
// for any number of decoder threads.
TEST(CopyBgraToBgrBottomUp, LargeCopyInBandsMatchesRowByRow) {
    // 1025 * 3 = 3075 bytes, which rounds up to a stride of 3076.
    constexpr unsigned kColumns = 1025; // rows padded by one byte
    constexpr int kRows = 3001;
    std::vector<BYTE> source(std::size_t{kColumns} * kRows * 4);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<BYTE>(i * 7 + i / 4093);
    const std::uint64_t stride = QVTImaging::RowStride(24, kColumns);
    const auto copy = [&](int threads) {
        SetDecoderThreadCount(threads);
        PixelBuffer bits = PixelBuffer::Allocate(stride * kRows);
        std::memset(bits.get(), 0xEE, stride * kRows);
        EXPECT_TRUE(CopyBgraToBgrBottomUp(kRows, kColumns, source.data(), bits).IsSuccess());
        return bits;
    };
    const PixelBuffer single = copy(1);
    for (int r : {0, kRows / 2, kRows - 1}) {
        const BYTE* out = single.get() + static_cast<std::uint64_t>(r) * stride;
        // Output row r comes from source row kRows - 1 - r, and the alpha bytes are skipped.
        const BYTE* in = source.data() + std::size_t{kColumns} * 4 * (kRows - 1 - r);
        for (unsigned c : {0u, kColumns / 2, kColumns - 1})
            EXPECT_EQ(std::memcmp(out + 3 * c, in + 4 * c, 3), 0) << r << "," << c;
        EXPECT_EQ(out[3 * kColumns], 0) << r;
    }
    for (int threads : {3, 8}) {
        const PixelBuffer banded = copy(threads);
        // With 3 or 8 threads the result must match the single-thread copy byte for byte, padding
        // included.
        EXPECT_EQ(std::memcmp(banded.get(), single.get(), stride * kRows), 0) << threads;
    }
    // The default thread count is restored, because this test has no fixture to do it.
    SetDecoderThreadCount(0);
}

TEST(CopyBgraToBgrBottomUp, RefusesWhatItCannotReadOrWrite15012) {
    const BYTE source[16] = {};
    PixelBuffer small = PixelBuffer::Allocate(15);
    PixelBuffer none;
    PixelBuffer enough = PixelBuffer::Allocate(16);
    // These are refused with InternalError: a null source, a negative row count, a buffer one byte
    // short, an empty buffer, and a fifth argument of 7. Unlike CopyRegionToDib, this copy does
    // not allocate for an empty buffer.
    EXPECT_EQ(CopyBgraToBgrBottomUp(2, 2, nullptr, enough).Code(), InternalError);
    EXPECT_EQ(CopyBgraToBgrBottomUp(-1, 2, source, enough).Code(), InternalError);
    EXPECT_EQ(CopyBgraToBgrBottomUp(2, 2, source, small).Code(), InternalError);
    EXPECT_EQ(CopyBgraToBgrBottomUp(2, 2, source, none).Code(), InternalError);
    EXPECT_EQ(CopyBgraToBgrBottomUp(2, 2, source, enough, 7).Code(), InternalError);
}

} // namespace
