#include "drawing/surfaces/BandSurface.h"

#include <gtest/gtest.h>

using QVTDrawing::BandSurface;

namespace {

BITMAP Describe(HBITMAP bitmap) {
    BITMAP description{};
    EXPECT_NE(GetObjectW(bitmap, sizeof(description), &description), 0);
    return description;
}

} // namespace

TEST(BandSurfaceTest, ABandHighDibSectionUnderTheWholePicturesBox) {
    BandSurface surface(30, 50, 13); // 13 rows round up to 16
    EXPECT_EQ(surface.GetBandRows(), 16);
    EXPECT_EQ(surface.GetBox().max, XYPair<int>(30, 50));
    ASSERT_NE(surface.GetBitmap(), nullptr);
    const BITMAP description = Describe(surface.GetBitmap());
    EXPECT_EQ(description.bmWidth, 30);
    EXPECT_EQ(description.bmHeight, 16);
    EXPECT_EQ(description.bmBitsPixel, 32);
    EXPECT_NE(description.bmBits, nullptr);
    // A band is never higher than the picture rounded up.
    EXPECT_EQ(BandSurface(30, 5, 1000).GetBandRows(), 8);
    EXPECT_EQ(BandSurface(0, 5, 8).GetBitmap(), nullptr);
    EXPECT_EQ(BandSurface(0, 5, 8).BeginDraw(), nullptr);
}

TEST(BandSurfaceTest, DrawingLandsOnTheCurrentBandsRowsOnly) {
    BandSurface surface(20, 40, 16);
    EXPECT_FALSE(surface.SetBand(8)); // not a band's first row
    EXPECT_FALSE(surface.SetBand(48));
    EXPECT_FALSE(surface.SetBand(-16));
    HDC dc = surface.BeginDraw();
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(surface.SetBand(16)); // also while drawing is open
    EXPECT_EQ(surface.GetRowsOnPicture(), 16);
    const auto* bits = static_cast<const std::uint32_t*>(Describe(surface.GetBitmap()).bmBits);
    SetPixel(dc, 3, 20, 0x0000FF);
    SetPixel(dc, 3, 15, 0x0000FF); // the band above: clipped
    SetPixel(dc, 3, 32, 0x0000FF); // the band below: clipped
    EXPECT_EQ(bits[4 * 20 + 3] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(GetPixel(dc, 3, 20), 0x0000FFu);
    EXPECT_EQ(GetPixel(dc, 3, 15), CLR_INVALID);
    int set = 0;
    for (int i = 0; i < 20 * 16; ++i)
        set += (bits[i] & 0xFFFFFF) == 0xFF0000u;
    EXPECT_EQ(set, 1);
    ASSERT_TRUE(surface.SetBand(32)); // the last band: 8 of its rows lie on the picture
    EXPECT_EQ(surface.GetRowsOnPicture(), 8);
    EXPECT_EQ(GetPixel(dc, 3, 36), 0x0000FFu); // the same bitmap row as (3, 20) before
    surface.EndDraw();
    // A new device context starts at the current band.
    dc = surface.BeginDraw();
    EXPECT_EQ(GetPixel(dc, 3, 36), 0x0000FFu);
    surface.EndDraw();
    ASSERT_TRUE(surface.Fill(0x00FF00));
    dc = surface.BeginDraw();
    EXPECT_EQ(GetPixel(dc, 3, 36), 0x00FF00u);
    EXPECT_EQ(GetPixel(dc, 19, 47), 0x00FF00u);
    surface.EndDraw();
}
