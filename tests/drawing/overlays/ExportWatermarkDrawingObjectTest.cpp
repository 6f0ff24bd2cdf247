/*
 * Tests ExportWatermarkDrawingObject, which blends one of the built-in logos from GetBuiltinLogo
 * onto the canvas, either tiled across the view or once at its bottom left. Each test draws on a
 * TestCanvas of one grey and then does one of two checks. It compares each pixel with a level-100
 * blend worked out here from the logo, or it compares two canvases byte for byte. The cases cover
 * which logo a view size gets, the clip that drops the view's last row and column, redrawing one
 * object after a level or view change, an unset level, and a canvas with no surface.
 */
#include "drawing/overlays/ExportWatermarkDrawingObject.h"
#include "drawing/overlays/BuiltinLogos.h"
#include "tests/support/OverlayTestSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace QVTDrawing;
using overlaytest::TestCanvas;
using QVTImaging::ImageBitmap;

namespace {

// Background value used for all three channels of every canvas here.
constexpr BYTE kGrey = 100;

ViewRectangle ViewOf(int width, int height) {
    return ViewRectangle(XYPair<int>(0, 0), XYPair<int>(width - 1, height - 1));
}

// The grey a logo pixel leaves on the background at level 100.
COLORREF Blended(const ImageBitmap& logo, int column, int row) {
    // PixelAddress takes the row first; only the first byte is read, and its offset is applied to
    // all three channels.
    const BYTE value = logo.PixelAddress(row, column)[0];
    // At level 100 the offset is value − 128: value 200 gives 172, value 0 gives −28, which clamps
    // to 0.
    const BYTE grey = static_cast<BYTE>(std::clamp(kGrey + value - 128, 0, 255));
    return RGB(grey, grey, grey);
}

// Every surface pixel: the logo pixel the function maps it to (column, row), or the background.
template <typename Map>
void ExpectPixels(TestCanvas& target, int width, int height, const ImageBitmap& logo, Map map) {
    // GetPixel needs the surface's device context, so the reads sit between BeginDraw and EndDraw.
    HDC dc = target.surface->BeginDraw();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int column = 0, row = 0;
            // map fills in column and row, and returns false where the pixel should keep the
            // background.
            const COLORREF expected =
                map(x, y, column, row) ? Blended(logo, column, row) : RGB(kGrey, kGrey, kGrey);
            ASSERT_EQ(GetPixel(dc, x, y), expected) << x << "," << y;
        }
    target.surface->EndDraw();
}

std::vector<BYTE> Pixels(TestCanvas& target, int width, int height) {
    BITMAPINFO info{};
    // A negative height asks for top-down rows of 32 bits per pixel, so two canvases compare as
    // flat byte arrays; GetDIBits returns the number of rows copied.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> bits(static_cast<std::size_t>(width) * height * 4);
    EXPECT_EQ(GetDIBits(nullptr, target.surface->GetBitmap(), 0, static_cast<UINT>(height),
                        bits.data(), &info, DIB_RGB_COLORS),
              height);
    return bits;
}

TEST(ExportWatermarkDrawingObject, TilesTheLargestLogoWithTheLastRowAndColumnClipped) {
    TestCanvas target(1000, 700, RGB(kGrey, kGrey, kGrey));
    ExportWatermarkDrawingObject watermark;
    watermark.blendLevel = 100;
    watermark.tile = true;
    ASSERT_TRUE(watermark.Draw(&target.canvas, ViewOf(1000, 700)).IsSuccess());
    ImageBitmap logo;
    // Logo 5, 300 × 200, is the one a 1000 × 700 view is expected to take.
    ASSERT_TRUE(GetBuiltinLogo(5, logo).IsSuccess());
    ASSERT_EQ(logo.Width(), 300);
    ASSERT_EQ(logo.Height(), 200);
    // 4 x 4 cells of 300 x 200; the view's last column and row stay outside the clip.
    ExpectPixels(target, 1000, 700, logo, [](int x, int y, int& column, int& row) {
        // Cells start at 0, 300, 600 and 900 across and at 0, 200, 400 and 600 down; the last cell
        // in each direction is cut by the view.
        column = x % 300;
        row = y % 200;
        // Column 999 and row 699 are the view's max corner, which the clip excludes.
        return x < 999 && y < 699;
    });
}

// The object keeps the blend of its last logo for the next draw: a new level or a view that
// takes another logo blends afresh.
TEST(ExportWatermarkDrawingObject, DrawnAgainAfterAChangeItBlendsAsANewObject) {
    struct Draw {
        int level, width, height;
    };
    ExportWatermarkDrawingObject reused;
    reused.tile = true;
    // The level changes, then the view shrinks so another logo may be chosen, then returns to the
    // first size; each draw of the reused object must match a new object given the same level and
    // tiling.
    for (const Draw d :
         {Draw{100, 700, 500}, Draw{40, 700, 500}, Draw{40, 250, 160}, Draw{40, 700, 500}}) {
        // Only the level is traced, so a failure at level 40 points to one of three draws.
        SCOPED_TRACE(d.level);
        TestCanvas again(d.width, d.height, RGB(kGrey, kGrey, kGrey));
        TestCanvas fresh(d.width, d.height, RGB(kGrey, kGrey, kGrey));
        reused.blendLevel = d.level;
        ASSERT_TRUE(reused.Draw(&again.canvas, ViewOf(d.width, d.height)).IsSuccess());
        ExportWatermarkDrawingObject other;
        other.tile = true;
        other.blendLevel = d.level;
        ASSERT_TRUE(other.Draw(&fresh.canvas, ViewOf(d.width, d.height)).IsSuccess());
        EXPECT_EQ(Pixels(again, d.width, d.height), Pixels(fresh, d.width, d.height));
    }
}

TEST(ExportWatermarkDrawingObject, OneLogoAtTheBottomLeftWithoutTiling) {
    TestCanvas target(60, 40, RGB(kGrey, kGrey, kGrey));
    ExportWatermarkDrawingObject watermark;
    watermark.blendLevel = 100;
    ASSERT_TRUE(watermark.Draw(&target.canvas, ViewOf(60, 40)).IsSuccess());
    ImageBitmap logo;
    // Without tiling, logo 1 is the one expected in a 60 × 40 view.
    ASSERT_TRUE(GetBuiltinLogo(1, logo).IsSuccess());
    ExpectPixels(target, 60, 40, logo, [](int x, int y, int& column, int& row) {
        column = x;
        // The logo's 48 columns start at column 0, and its bottom row sits at 38, just above the
        // excluded row 39, so its 32 rows start at row 7.
        row = y - 7;
        return x < 48 && y >= 7 && y < 39;
    });
}

TEST(ExportWatermarkDrawingObject, ImageSmallerThanEveryLogoGetsLogoOneClipped) {
    TestCanvas target(20, 10, RGB(kGrey, kGrey, kGrey));
    ExportWatermarkDrawingObject watermark;
    watermark.blendLevel = 100;
    ASSERT_TRUE(watermark.Draw(&target.canvas, ViewOf(20, 10)).IsSuccess());
    ImageBitmap logo;
    ASSERT_TRUE(GetBuiltinLogo(1, logo).IsSuccess());
    // The logo's box starts 23 rows above the view.
    ExpectPixels(target, 20, 10, logo, [](int x, int y, int& column, int& row) {
        column = x;
        // View row 8, the last one inside the clip, reads logo row 31, the logo's bottom row.
        row = y + 23;
        return x < 19 && y < 9;
    });
}

TEST(ExportWatermarkDrawingObject, LevelZeroLeavesTheImageUnchanged) {
    TestCanvas target(400, 300, RGB(kGrey, kGrey, kGrey));
    // blendLevel is left unset; map returns false everywhere, so the empty logo is never read and
    // every pixel must stay background.
    ExportWatermarkDrawingObject watermark;
    watermark.tile = true;
    ASSERT_TRUE(watermark.Draw(&target.canvas, ViewOf(400, 300)).IsSuccess());
    ImageBitmap logo;
    ExpectPixels(target, 400, 300, logo, [](int, int, int&, int&) { return false; });
}

TEST(ExportWatermarkDrawingObject, WithoutASurfaceDrawsNothing) {
    Canvas canvas;
    ExportWatermarkDrawingObject watermark;
    // Without a surface, Draw still reports success.
    EXPECT_TRUE(watermark.Draw(&canvas, ViewOf(10, 10)).IsSuccess());
}

} // namespace
