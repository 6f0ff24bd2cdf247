/*
 * Tests the bitmap region helpers. These copy a rectangle between bitmaps of equal depth with
 * clipping, cut out the box spanned by a set of points, and shrink a bitmap to fit a maximum size.
 * Source bitmaps are numbered so that each pixel's blue and green bytes hold its own row and
 * column. Origin reads those bytes back from a destination pixel, so every check names the source
 * pixel that landed there. Untouched destination pixels are recognised by a red byte of 0xFF,
 * which numbered pixels never have.
 */
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImagingMessages.h"

#include <gtest/gtest.h>

#include <cmath>

using QVTImaging::ImageBitmap;
using QVTImaging::ImageRectangle;

namespace {

// Builds a rectangle from two corners given as x (column) then y (row). In the copy tests both
// corners count as inside, so Rect(2, 2, 5, 5) spans four columns and four rows.
ImageRectangle Rect(double x0, double y0, double x1, double y1) {
    return ImageRectangle(XYBox<XYPair<double>>(XYPair<double>(x0, y0), XYPair<double>(x1, y1)));
}

// Every pixel tells where it is: blue = row, green = column, red (and the fourth byte) 0x80.
ImageBitmap Numbered(std::uint32_t width, std::uint32_t height, BYTE depthFlag) {
    ImageBitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, height, depthFlag).IsSuccess());
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t column = 0; column < width; ++column) {
            BYTE* pixel = bitmap.PixelAddress(row, static_cast<std::int32_t>(column));
            // Row and column are cast to a byte, so positions of 256 and beyond would wrap modulo
            // 256.
            pixel[0] = static_cast<BYTE>(row);
            pixel[1] = static_cast<BYTE>(column);
            pixel[2] = 0x80;
            // 32-bit bitmaps also fill their fourth byte, so a copy between them can be seen to
            // carry it.
            if (bitmap.BytesPerPixel() == 4)
                pixel[3] = 0x80;
        }
    }
    return bitmap;
}

// The (row, column) a numbered pixel came from, or (-1, -1) for an untouched white pixel.
std::pair<int, int> Origin(const ImageBitmap& bitmap, std::uint32_t row, std::int32_t column) {
    const BYTE* pixel = bitmap.PixelAddress(row, column);
    // Any pixel with red 0xFF is taken as never written.
    if (pixel[2] == 0xFF)
        return {-1, -1};
    return {pixel[0], pixel[1]};
}

TEST(CopyBitmapRegion, CopiesARectangleAtTheOrigin) {
    ImageBitmap source = Numbered(10, 10, 1);
    ImageBitmap destination;
    ASSERT_TRUE(destination.Create(3, 3, 1).IsSuccess());
    // Source columns and rows 2 to 5 are clipped to the 3 x 3 destination, so destination (r, c)
    // holds source (r + 2, c + 2).
    ASSERT_TRUE(QVTImaging::CopyBitmapAtOrigin(source, Rect(2, 2, 5, 5), destination).IsSuccess());
    for (std::uint32_t row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Origin(destination, row, column), std::pair(int(row) + 2, column + 2));
}

TEST(CopyBitmapRegion, CopiesFourBytesBetween32BitBitmaps) {
    ImageBitmap source = Numbered(4, 4, 0);
    ImageBitmap destination;
    ASSERT_TRUE(destination.Create(4, 4, 0).IsSuccess());
    // The source rectangle spans columns and rows 1 to 2 and the destination rectangle 0 to 1, so
    // destination (1, 1) receives source (2, 2). Destination (2, 2) lies outside the rectangle and
    // stays white.
    ASSERT_TRUE(
        QVTImaging::CopyBitmapRegion(source, Rect(1, 1, 2, 2), destination, Rect(0, 0, 1, 1))
            .IsSuccess());
    const BYTE* pixel = destination.PixelAddress(1, 1);
    EXPECT_EQ(pixel[0], 2);
    EXPECT_EQ(pixel[1], 2);
    EXPECT_EQ(pixel[3], 0x80);
    EXPECT_EQ(Origin(destination, 2, 2), std::pair(-1, -1));
}

TEST(CopyBitmapRegion, RefusesMixedDepthsAndUnusableArguments) {
    ImageBitmap source24 = Numbered(4, 4, 1);
    ImageBitmap source32 = Numbered(4, 4, 0);
    ImageBitmap destination;
    ASSERT_TRUE(destination.Create(4, 4, 1).IsSuccess());
    const double nan = std::nan("");
    // Each case must give InvalidParameter: a 32-bit source into a 24-bit destination, source
    // corners given in reverse, destination y corners in reverse, a NaN coordinate, and a
    // default-constructed rectangle.
    struct Case {
        const ImageBitmap* source;
        ImageRectangle sourceRect;
        const ImageBitmap* destination;
        ImageRectangle destinationRect;
    } cases[] = {
        {&source32, Rect(0, 0, 3, 3), &destination, Rect(0, 0, 3, 3)},
        {&source24, Rect(3, 3, 0, 0), &destination, Rect(0, 0, 3, 3)},
        {&source24, Rect(0, 0, 3, 3), &destination, Rect(0, 2, 3, 1)},
        {&source24, Rect(nan, 0, 3, 3), &destination, Rect(0, 0, 3, 3)},
        {&source24, ImageRectangle(), &destination, Rect(0, 0, 3, 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            QVTImaging::CopyBitmapRegion(*c.source, c.sourceRect, *c.destination, c.destinationRect)
                .Code(),
            QVTImaging::InvalidParameter);
    }
    // An empty source bitmap is refused as well.
    ImageBitmap empty;
    EXPECT_EQ(QVTImaging::CopyBitmapAtOrigin(empty, Rect(0, 0, 1, 1), destination).Code(),
              QVTImaging::InvalidParameter);
    // None of the refused calls may write any destination pixel.
    for (std::uint32_t row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Origin(destination, row, column), std::pair(-1, -1));
}

TEST(CopyBitmapRegion, ClipsToBothBitmaps) {
    ImageBitmap source = Numbered(10, 10, 1);
    struct Case {
        ImageRectangle sourceRect;
        ImageRectangle destinationRect;
        std::pair<int, int> firstAt;   // destination pixel that receives the first copied pixel
        std::pair<int, int> firstFrom; // source pixel it comes from
        int copied;                    // pixels copied
    } cases[] = {
        // Past the source's right and bottom edges: only columns and rows 8, 9.
        {Rect(8, 8, 12, 12), Rect(0, 0, 4, 4), {0, 0}, {8, 8}, 4},
        // Past the destination's edges: a 2 x 2 corner of the 5 x 5 destination.
        {Rect(0, 0, 6, 6), Rect(3, 3, 9, 9), {3, 3}, {0, 0}, 4},
        // Starting before the source: the part inside lands further in.
        {Rect(-2, -2, 2, 2), Rect(0, 0, 4, 4), {2, 2}, {0, 0}, 9},
        // Far outside everything, including infinities: nothing to copy, nothing touched.
        {Rect(-1e300, 0, -1e299, 3), Rect(0, 0, 4, 4), {-1, -1}, {-1, -1}, 0},
        {Rect(-INFINITY, 0, INFINITY, 3), Rect(0, 0, 4, 4), {-1, -1}, {-1, -1}, 0},
    };
    // In the third case, source x from -2 to 2 clips to 0 to 2, giving three columns and three
    // rows, 9 pixels in all. The two clipped-off columns move the landing point from destination 0
    // to 2.
    for (const auto& c : cases) {
        ImageBitmap destination;
        ASSERT_TRUE(destination.Create(5, 5, 1).IsSuccess());
        ASSERT_TRUE(
            QVTImaging::CopyBitmapRegion(source, c.sourceRect, destination, c.destinationRect)
                .IsSuccess());
        int copied = 0;
        for (std::uint32_t row = 0; row < 5; ++row)
            for (int column = 0; column < 5; ++column)
                copied += Origin(destination, row, column).first >= 0;
        EXPECT_EQ(copied, c.copied);
        // With nothing copied there is no landing pixel to check, but the infinite and huge cases
        // must still succeed.
        if (c.copied > 0) {
            EXPECT_EQ(Origin(destination, c.firstAt.first, c.firstAt.second), c.firstFrom);
        }
    }
}

TEST(ExtractBitmapAroundPoints, CutsTheBoxOfThePoints) {
    ImageBitmap source = Numbered(100, 100, 1);
    std::shared_ptr<ImageBitmap> cut;
    std::vector<XYPair<double>> relative;
    // Points are (x, y): columns 10 to 30 and rows 20 to 60 give a 20 x 40 cut. Its top-left pixel
    // comes from row 20, column 10, and its bottom-right from row 59, column 29.
    ASSERT_TRUE(QVTImaging::ExtractBitmapAroundPoints(source, {{10, 20}, {30, 60}}, cut, relative)
                    .IsSuccess());
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Width(), 20);
    EXPECT_EQ(cut->Height(), 40);
    EXPECT_EQ(cut->BitCount(), 24);
    EXPECT_EQ(Origin(*cut, 0, 0), std::pair(20, 10));
    EXPECT_EQ(Origin(*cut, 39, 19), std::pair(59, 29));
    // Each point is returned relative to the cut, as a fraction of its size, so the two corners
    // become (0, 0) and (1, 1).
    ASSERT_EQ(relative.size(), 2u);
    EXPECT_EQ(relative[0], XYPair<double>(0, 0));
    EXPECT_EQ(relative[1], XYPair<double>(1, 1));
}

TEST(ExtractBitmapAroundPoints, RefusesPointsThatSpanNoArea) {
    ImageBitmap source = Numbered(100, 100, 0);
    // No points, one point, and two points sharing an x or a y all span no area.
    const std::vector<std::vector<XYPair<unsigned int>>> cases = {
        {}, {{5, 5}}, {{5, 5}, {5, 50}}, {{5, 5}, {50, 5}}};
    for (const auto& points : cases) {
        std::shared_ptr<ImageBitmap> cut;
        std::vector<XYPair<double>> relative = {{7, 7}};
        EXPECT_EQ(QVTImaging::ExtractBitmapAroundPoints(source, points, cut, relative).Code(),
                  QVTImaging::InvalidParameter);
        // Even when the call is refused, the relative list is emptied of the entry it started
        // with.
        EXPECT_TRUE(relative.empty());
    }
}

TEST(ExtractBitmapAroundPoints, ClampsPointsBeyondTheSource) {
    ImageBitmap source = Numbered(10, 10, 0);
    std::shared_ptr<ImageBitmap> cut;
    std::vector<XYPair<double>> relative;
    // The far point is clamped to the 10 x 10 source, so columns 6 to 10 give width 4 and the
    // cut's last pixel is source (9, 9). The 32-bit depth is kept.
    ASSERT_TRUE(QVTImaging::ExtractBitmapAroundPoints(source, {{6, 6}, {500, 500}}, cut, relative)
                    .IsSuccess());
    EXPECT_EQ(cut->Width(), 4);
    EXPECT_EQ(cut->BitCount(), 32);
    EXPECT_EQ(Origin(*cut, 3, 3), std::pair(9, 9));
}

TEST(ShrinkBitmapToFit, TakesEverySecondRowAndColumnForHalfSize) {
    ImageBitmap source = Numbered(200, 100, 1);
    ImageBitmap shrunk;
    // Fitting 200 x 100 into 100 x 100, the width sets the factor at one half. The result is 100 x
    // 50, and pixel (r, c) comes from source (2r, 2c).
    ASSERT_TRUE(
        QVTImaging::ShrinkBitmapToFit(XYPair<double>(100, 100), source, shrunk).IsSuccess());
    EXPECT_EQ(shrunk.Width(), 100);
    EXPECT_EQ(shrunk.Height(), 50);
    EXPECT_EQ(Origin(shrunk, 0, 0), std::pair(0, 0));
    EXPECT_EQ(Origin(shrunk, 1, 1), std::pair(2, 2));
    EXPECT_EQ(Origin(shrunk, 49, 99).first, 98);
    // Column 198, that is 2 x 99, is checked through the green byte directly.
    EXPECT_EQ(shrunk.PixelAddress(49, 99)[1], static_cast<BYTE>(198));
}

TEST(ShrinkBitmapToFit, SharesABitmapThatFitsOrCannotBeScaled) {
    ImageBitmap source = Numbered(200, 100, 1);
    // Maxima at least as large as the source, zero, negative or NaN all give a result that shares
    // the source's pixel memory instead of a scaled copy.
    for (XYPair<double> maximum :
         {XYPair<double>(300, 300), XYPair<double>(200, 100), XYPair<double>(0, 0),
          XYPair<double>(-5, 50), XYPair<double>(std::nan(""), 50)}) {
        ImageBitmap result;
        ASSERT_TRUE(QVTImaging::ShrinkBitmapToFit(maximum, source, result).IsSuccess());
        EXPECT_EQ(result.Bits(), source.Bits()) << maximum.x << ", " << maximum.y;
    }
}

TEST(ShrinkBitmapToFit, NeverMakesAnEmptySide) {
    ImageBitmap bitmap = Numbered(1000, 2, 0);
    // This is the in-place overload. Fitting 1000 x 2 into 100 wide is a factor of one tenth,
    // which would leave 0.2 rows. The height is kept at 1, and column 1 comes from column 10.
    ASSERT_TRUE(QVTImaging::ShrinkBitmapToFit(bitmap, XYPair<double>(100, 100)).IsSuccess());
    EXPECT_EQ(bitmap.Width(), 100);
    EXPECT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.BitCount(), 32);
    EXPECT_EQ(Origin(bitmap, 0, 1), std::pair(0, 10 % 256));
}

} // namespace
