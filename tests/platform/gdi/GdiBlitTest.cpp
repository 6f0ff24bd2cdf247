/*
 * Tests the DIB and bitmap transfer functions against GdiTestSurface surfaces. Dib packs a known
 * colour pattern, SourceColour, into 24- or 32-bit rows in either row order. StretchDIBits or
 * BitBlt then moves it onto a Surface, and every target pixel is compared with what Expected, or
 * an inline formula, says a nearest-pixel copy would put there. Pixels left untouched must stay
 * white, which is how clipping, out-of-range source rows and refused calls are checked. The
 * GetDIBits tests read pixels back and compare raw bytes, row padding included.
 */
#include "GdiTestSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using gditest::kWhite;
using gditest::Surface;

// A distinct colour per source pixel, (column, row from the top).
COLORREF SourceColour(int x, int y) {
    // Each channel steps with its coordinate, so neighbouring pixels never share a colour; for
    // example, (1, 2) gives red 30 and green 110. Both channels stay below 256 for the 6 x 4
    // source.
    return RGB(10 + x * 20, 30 + y * 40, 0x55);
}

// A bottom-up DIB of SourceColour pixels.
struct Dib {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    // A negative biHeight marks a top-down DIB. Here y always counts from the top, so when the DIB
    // is bottom-up, row y lands in storage row height - 1 - y. Stride rounds each row up to a
    // 32-bit boundary: width 6 needs 18 bytes at 24 bits and gets 20, and takes 24 at 32 bits.
    Dib(int width, int height, int bitCount, bool bottomUp = true) {
        info.bmiHeader = {sizeof(BITMAPINFOHEADER),
                          width,
                          bottomUp ? height : -height,
                          1,
                          static_cast<WORD>(bitCount),
                          BI_RGB,
                          0,
                          0,
                          0,
                          0,
                          0};
        const int bytes = bitCount / 8;
        const std::size_t stride = ((width * bitCount + 31) / 32) * 4;
        // Filling with 0xEE first means padding and the unused fourth byte of 32-bit pixels are
        // never zero, so reading them as colour would show up in the results.
        bits.assign(stride * height, 0xEE); // padding and the fourth byte hold junk
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF c = SourceColour(x, y);
                BYTE* p = bits.data() + (bottomUp ? height - 1 - y : y) * stride + x * bytes;
                // DIB pixels are stored blue, green, red, the reverse of COLORREF's channel order.
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
    }
};

// What a nearest-pixel stretch of the source rectangle (sx, sy from the top, sw x sh) onto
// (tx, ty, tw x th) puts at target pixel (x, y); white where it puts nothing.
COLORREF Expected(int x, int y, int tx, int ty, int tw, int th, int sx, int sy, int sw, int sh) {
    // Pixels outside the destination rectangle keep the surface's untouched white.
    if (x < tx || y < ty || x >= tx + tw || y >= ty + th)
        return kWhite;
    // Each target pixel is sampled at its centre. In the 2 / 3 case (tw 4, sw 6) this gives
    // columns floor(0.75) = 0, floor(2.25) = 2, floor(3.75) = 3 and floor(5.25) = 5.
    const int column = sx + static_cast<int>(std::floor((x - tx + 0.5) * sw / tw));
    const int row = sy + static_cast<int>(std::floor((y - ty + 0.5) * sh / th));
    return SourceColour(column, row);
}

TEST(GdiBlit, StretchDIBitsAtSeveralZoomsClippedAtEveryEdge) {
    struct Case {
        int tx, ty, tw, th;
    };
    const Case cases[] = {
        {0, 0, 6, 4},     // zoom 1
        {1, 1, 12, 8},    // zoom 2, clipped right and bottom
        {-5, -3, 12, 8},  // zoom 2, clipped left and top
        {2, 1, 3, 2},     // zoom 0.5
        {-7, -2, 24, 16}, // zoom 4, clipped everywhere
        {0, 0, 4, 4},     // 2 / 3 across, 1 down
    };
    // Every case runs at both bit depths and in both row orders, so stride padding and row
    // flipping are both covered.
    for (int bitCount : {24, 32}) {
        for (bool bottomUp : {true, false}) {
            const Dib dib(6, 4, bitCount, bottomUp);
            for (const Case& c : cases) {
                Surface surface(10, 7);
                // COLORONCOLOR drops pixels rather than blending them, which is what lets the
                // nearest-pixel Expected match exactly.
                EXPECT_TRUE(SetStretchBltMode(surface.dc(), COLORONCOLOR));
                // The return value is the source height, 4, even when the destination is partly
                // clipped.
                EXPECT_EQ(StretchDIBits(surface.dc(), c.tx, c.ty, c.tw, c.th, 0, 0, 6, 4,
                                        dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY),
                          4);
                for (int y = 0; y < 7; ++y)
                    for (int x = 0; x < 10; ++x)
                        ASSERT_EQ(GetPixel(surface.dc(), x, y),
                                  Expected(x, y, c.tx, c.ty, c.tw, c.th, 0, 0, 6, 4))
                            << bitCount << " bits, case " << c.tx << "," << c.ty << " " << c.tw
                            << "x" << c.th << " at " << x << "," << y;
            }
        }
    }
}

TEST(GdiBlit, StretchDIBitsCountsSourceRowsFromTheBottomOfABottomUpDib) {
    const Dib dib(6, 4, 24);
    Surface surface(4, 2);
    // Rows 1 and 2 from the bottom are rows 1 and 2 from the top of a 4-row source.
    EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 4, 2, 1, 1, 4, 2, dib.bits.data(), &dib.info,
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(surface.dc(), x, y), SourceColour(1 + x, 1 + y));
}

TEST(GdiBlit, StretchDIBitsAnswersItsLinesAlsoWhenAllIsClipped) {
    const Dib dib(6, 4, 24);
    Surface surface(4, 4);
    EXPECT_EQ(StretchDIBits(surface.dc(), -100, -100, 6, 4, 0, 0, 6, 4, dib.bits.data(), &dib.info,
                            DIB_RGB_COLORS, SRCCOPY),
              4);
    // Here x plus the width exceeds the int range. The call must neither draw anything nor change
    // its answer.
    EXPECT_EQ(StretchDIBits(surface.dc(), 2000000000, 0, 2000000000, 4, 0, 0, 6, 4, dib.bits.data(),
                            &dib.info, DIB_RGB_COLORS, SRCCOPY),
              4);
    // All 16 pixels of the 4 x 4 surface are still white, so neither call drew.
    EXPECT_EQ(surface.Count(kWhite), 16);
}

TEST(GdiBlit, StretchDIBitsReadsNothingOutsideTheDib) {
    const Dib dib(6, 4, 24);
    Surface surface(4, 6);
    // Columns 4 and 5 exist, 6 and 7 do not; rows -1 and 4 from the bottom do not.
    EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 4, 6, 4, -1, 4, 6, dib.bits.data(), &dib.info,
                            DIB_RGB_COLORS, SRCCOPY),
              6);
    // The source starts at column 4, so only target columns 0 and 1 have source columns. Target
    // row y reads DIB row y - 1 from the top, so the first and last target rows stay white.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) {
            const int row = y - 1; // from the top of the DIB
            const bool inside = x < 2 && row >= 0 && row < 4;
            EXPECT_EQ(GetPixel(surface.dc(), x, y), inside ? SourceColour(4 + x, row) : kWhite)
                << x << "," << y;
        }
}

TEST(GdiBlit, StretchDIBitsRefusesWhatItCannotRead) {
    Dib dib(6, 4, 24);
    Surface surface(4, 4);
    // Each refused call must set ERROR_INVALID_PARAMETER and return 0 lines. The last error is
    // cleared first so that a stale value cannot make the check pass.
    auto stretch = [&](const void* bits, const BITMAPINFO* info) {
        SetLastError(0);
        const int lines = StretchDIBits(surface.dc(), 0, 0, 4, 4, 0, 0, 6, 4, bits, info,
                                        DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        return lines;
    };
    EXPECT_EQ(stretch(nullptr, &dib.info), 0);
    EXPECT_EQ(stretch(dib.bits.data(), nullptr), 0);
    Dib eight = dib;
    eight.info.bmiHeader.biBitCount = 8;
    // Only the bit count changes, so this refusal rests on the 8-bit format alone.
    EXPECT_EQ(stretch(eight.bits.data(), &eight.info), 0);
    Dib huge = dib;
    huge.info.bmiHeader.biWidth = 1 << 20;
    huge.info.bmiHeader.biHeight = 1 << 20;
    // A 2^20 x 2^20 header describes far more bytes than the 80-byte buffer (4 rows of 20) holds,
    // so the call must be refused rather than read past the buffer.
    EXPECT_EQ(stretch(huge.bits.data(), &huge.info), 0);
    // A zero destination width also returns 0; the last error is not checked in this case.
    EXPECT_EQ(StretchDIBits(surface.dc(), 0, 0, 0, 4, 0, 0, 6, 4, dib.bits.data(), &dib.info,
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(surface.Count(kWhite), 16);
}

TEST(GdiBlit, BitBltCopiesClippedAtEveryEdge) {
    Surface source(4, 3);
    // The source surface is filled from a 32-bit DIB, so BitBlt reads known colours.
    const Dib dib(4, 3, 32);
    StretchDIBits(source.dc(), 0, 0, 4, 3, 0, 0, 4, 3, dib.bits.data(), &dib.info, DIB_RGB_COLORS,
                  SRCCOPY);
    struct Case {
        int x, y, sx, sy;
    };
    // The cases push the target off the left and top edges, push it past the right and bottom,
    // offset the source within its bitmap, and start the source above and to the left of its
    // bitmap.
    const Case cases[] = {{0, 0, 0, 0}, {-2, -1, 0, 0}, {3, 4, 0, 0}, {1, 1, 2, 1}, {0, 0, -1, -2}};
    for (const Case& c : cases) {
        Surface target(5, 5);
        EXPECT_TRUE(BitBlt(target.dc(), c.x, c.y, 4, 3, source.dc(), c.sx, c.sy, SRCCOPY));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const int fromX = x - c.x + c.sx, fromY = y - c.y + c.sy;
                // A pixel is copied only when it lies inside the 4 x 3 target rectangle and its
                // source point lies inside the 4 x 3 source. For source offset (-1, -2), target
                // (1, 2) takes source (0, 0), while target (0, 0) stays white.
                const bool copied = x - c.x >= 0 && x - c.x < 4 && y - c.y >= 0 && y - c.y < 3 &&
                                    fromX >= 0 && fromX < 4 && fromY >= 0 && fromY < 3;
                EXPECT_EQ(GetPixel(target.dc(), x, y), copied ? SourceColour(fromX, fromY) : kWhite)
                    << c.x << "," << c.y << " from " << c.sx << "," << c.sy << " at " << x << ","
                    << y;
            }
    }
    // BitBlt must return false for this raster code.
    EXPECT_FALSE(BitBlt(source.dc(), 0, 0, 4, 3, source.dc(), 0, 0, 0x00EE0086));
}

TEST(GdiBlit, BitBltWithinOneBitmapMovesPixelsLikeAScroll) {
    Surface surface(4, 3);
    const Dib dib(4, 3, 24);
    StretchDIBits(surface.dc(), 0, 0, 4, 3, 0, 0, 4, 3, dib.bits.data(), &dib.info, DIB_RGB_COLORS,
                  SRCCOPY);
    // Source and target overlap. Target (2, 2) must get the original colour of (1, 1), not the
    // value already copied into (1, 1), so the copy has to behave as if taken from a snapshot.
    EXPECT_TRUE(BitBlt(surface.dc(), 1, 1, 3, 2, surface.dc(), 0, 0, SRCCOPY));
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 4; ++x)
            EXPECT_EQ(GetPixel(surface.dc(), x, y), SourceColour(x - 1, y - 1));
}

TEST(GdiBlit, GetDIBitsHandsOutBottomUpTwentyFourBitRows) {
    Surface surface(3, 2);
    // SetPixel places known colours without going through any DIB path.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(surface.dc(), x, y, SourceColour(x, y));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Two rows of 12 bytes: width 3 at 24 bits is 9 bytes of pixels plus 3 of padding.
    std::vector<BYTE> bits(2 * 12, 0xAA);
    // The bitmap may stay selected while it is read.
    ASSERT_EQ(GetDIBits(surface.dc(), surface.bitmap(), 0, 2, bits.data(), &info, DIB_RGB_COLORS),
              2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // The output is bottom-up, so top row y is stored in row 1 - y.
            const BYTE* p = bits.data() + (1 - y) * 12 + x * 3;
            EXPECT_EQ(RGB(p[2], p[1], p[0]), SourceColour(x, y));
        }
    EXPECT_EQ(bits[9], 0xAA); // row padding left alone
    // A width that disagrees with the bitmap's must be answered with 0 lines.
    info.bmiHeader.biWidth = 4;
    EXPECT_EQ(GetDIBits(surface.dc(), surface.bitmap(), 0, 2, bits.data(), &info, DIB_RGB_COLORS),
              0);
}

// Rows of every width through the word-at-a-time runs and their tails: in unstretched, out the
// the same bytes.
TEST(GdiBlit, TwentyFourBitRowsGoInAndOutUnchangedAtEveryWidth) {
    for (int width = 1; width <= 11; ++width) {
        SCOPED_TRACE(width);
        const Dib dib(width, 2, 24);
        Surface surface(width, 2);
        // This pixel gets a colour that the stretch must overwrite.
        SetPixel(surface.dc(), 0, 0, 0x123456);
        ASSERT_EQ(StretchDIBits(surface.dc(), 0, 0, width, 2, 0, 0, width, 2, dib.bits.data(),
                                &dib.info, DIB_RGB_COLORS, SRCCOPY),
                  2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(GetPixel(surface.dc(), x, y), SourceColour(x, y)) << x << ", " << y;
        // Both buffers start with 0xEE in their padding, so the whole-buffer comparison also
        // requires GetDIBits to leave the padding bytes untouched.
        std::vector<BYTE> bits(dib.bits.size(), 0xEE);
        // A copy of the header, since GetDIBits may write into the one it is given.
        BITMAPINFO info = dib.info;
        ASSERT_EQ(
            GetDIBits(surface.dc(), surface.bitmap(), 0, 2, bits.data(), &info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(bits, dib.bits);
    }
}

} // namespace
