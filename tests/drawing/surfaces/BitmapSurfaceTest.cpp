/*
 * Checks BitmapSurface, an off-screen surface whose bitmap is made lazily, on the first BeginDraw
 * or Resize, at the depth of the device context and filled with the background colour. BeginDraw
 * and EndDraw are counted: nested calls share one memory device context, which is deleted when the
 * count returns to zero. Resizing is refused while the count is above zero. A resize keeps the old
 * pixels, placed by an anchor code, and fills any new area with the background colour.
 */
#include "drawing/surfaces/BitmapSurface.h"

#include <gtest/gtest.h>

using QVTDrawing::BitmapSurface;

namespace {

// kFirst and kLast mark two corners of the old content, so a test can find where a resize put it.
// kBackground marks the new area.
constexpr COLORREF kBackground = 0x123456;
constexpr COLORREF kOld = 0x00FF00;
constexpr COLORREF kFirst = 0x0000FF;
constexpr COLORREF kLast = 0xFF0000;

// Each read opens and closes its own draw, so the count is back at zero and a later Resize is not
// refused.
COLORREF PixelAt(BitmapSurface& surface, int x, int y) {
    HDC dc = surface.BeginDraw();
    const COLORREF colour = GetPixel(dc, x, y);
    surface.EndDraw();
    return colour;
}

// Old content of the surface: all kOld, with kFirst and kLast at two marked pixels.
void Paint(BitmapSurface& surface, XYPair<int> first, XYPair<int> last) {
    // Fill works outside a draw. Both cases are checked further down.
    ASSERT_TRUE(surface.Fill(kOld));
    HDC dc = surface.BeginDraw();
    SetPixel(dc, first.x, first.y, kFirst);
    SetPixel(dc, last.x, last.y, kLast);
    surface.EndDraw();
}

BITMAP Describe(HBITMAP bitmap) {
    BITMAP description{};
    EXPECT_NE(GetObjectW(bitmap, sizeof(description), &description), 0);
    return description;
}

} // namespace

// The constructor only records the size. Fill succeeds with nothing to fill. The first BeginDraw
// makes the bitmap, filled with the white default background.
TEST(BitmapSurfaceTest, HasNoBitmapUntilResizedOrDrawnOn) {
    BitmapSurface surface(100, 50);
    EXPECT_EQ(surface.GetBitmap(), nullptr);
    EXPECT_TRUE(surface.Fill(kOld)); // nothing to fill
    HDC dc = surface.BeginDraw();
    ASSERT_NE(dc, nullptr);
    ASSERT_NE(surface.GetBitmap(), nullptr);
    const BITMAP description = Describe(surface.GetBitmap());
    EXPECT_EQ(description.bmWidth, 100);
    EXPECT_EQ(description.bmHeight, 50);
    EXPECT_EQ(description.bmBitsPixel, GetDeviceCaps(dc, BITSPIXEL)); // the screen's
    EXPECT_EQ(GetPixel(dc, 99, 49), 0xFFFFFFu);                       // the background
    surface.EndDraw();
}

// At zero size BeginDraw gives null and the count stays 0, so no EndDraw is owed.
TEST(BitmapSurfaceTest, ZeroSizedSurfaceGivesNoDeviceContext) {
    BitmapSurface surface;
    EXPECT_EQ(surface.BeginDraw(), nullptr);
    EXPECT_EQ(surface.GetDrawCount(), 0);
}

// A zero width or height, or the same size with any anchor, returns true and keeps both the bitmap
// handle and its pixels.
TEST(BitmapSurfaceTest, ZeroOrUnchangedSizeKeepsBitmapAndPixels) {
    BitmapSurface surface;
    ASSERT_TRUE(surface.Resize(40, 30, 0));
    Paint(surface, XYPair<int>(1, 2), XYPair<int>(39, 29));
    const HBITMAP bitmap = surface.GetBitmap();
    EXPECT_TRUE(surface.Resize(0, 10, 0));
    EXPECT_TRUE(surface.Resize(10, 0, 1));
    EXPECT_TRUE(surface.Resize(40, 30, 7));
    EXPECT_EQ(surface.GetBitmap(), bitmap);
    EXPECT_EQ(surface.GetSize(), XYPair<unsigned>(40, 30));
    EXPECT_EQ(PixelAt(surface, 1, 2), kFirst);
    EXPECT_EQ(PixelAt(surface, 39, 29), kLast);
}

// A negative size returns false, and the surface keeps its bitmap and size.
TEST(BitmapSurfaceTest, NegativeSizeIsRefusedAndKeepsTheBitmap) {
    BitmapSurface surface(20, 20);
    ASSERT_NE(surface.BeginDraw(), nullptr);
    surface.EndDraw();
    const HBITMAP bitmap = surface.GetBitmap();
    EXPECT_FALSE(surface.Resize(-5, 10, 0));
    EXPECT_EQ(surface.GetBitmap(), bitmap);
    EXPECT_EQ(surface.GetSize(), XYPair<unsigned>(20, 20));
}

// Anchor 1 centres the content by halving the growth: 100 / 2 = 50 and 50 / 2 = 25. Codes 0 and 2
// and any unknown code keep the top left. Codes 3 to 9 go top middle, top right, left middle,
// right middle, bottom right, bottom middle and bottom left.
TEST(BitmapSurfaceTest, GrowingPutsTheOldContentWhereTheAnchorSays) {
    struct Case {
        int anchor;
        XYPair<int> at;
    };
    // 100 x 100 grown to 200 x 150: growth (100, 50).
    const Case cases[] = {{0, {0, 0}},   {1, {50, 25}}, {2, {0, 0}},    {3, {50, 0}},
                          {4, {100, 0}}, {5, {0, 25}},  {6, {100, 25}}, {7, {100, 50}},
                          {8, {50, 50}}, {9, {0, 50}},  {42, {0, 0}},   {-1, {0, 0}}};
    for (const Case& c : cases) {
        BitmapSurface surface;
        surface.SetBackgroundColor(kBackground);
        ASSERT_TRUE(surface.Resize(100, 100, 0));
        Paint(surface, XYPair<int>(0, 0), XYPair<int>(99, 99));
        ASSERT_TRUE(surface.Resize(200, 150, c.anchor)) << c.anchor;
        EXPECT_EQ(surface.GetSize(), XYPair<unsigned>(200, 150));
        EXPECT_EQ(PixelAt(surface, c.at.x, c.at.y), kFirst) << c.anchor;
        EXPECT_EQ(PixelAt(surface, c.at.x + 99, c.at.y + 99), kLast) << c.anchor;
        EXPECT_EQ(PixelAt(surface, c.at.x + 50, c.at.y + 50), kOld) << c.anchor;
        // The new parts take the background colour.
        const int freeX = c.at.x == 0 ? 150 : 0;
        EXPECT_EQ(PixelAt(surface, freeX, 75), kBackground) << c.anchor;
        const int freeY = c.at.y == 0 ? 120 : 0;
        EXPECT_EQ(PixelAt(surface, 75, freeY), kBackground) << c.anchor;
    }
}

// Shrinking 200 to 100 around the centre cuts 50 from each side. The old (50, 50) lands at (0, 0)
// and (149, 149) lands at (99, 99).
TEST(BitmapSurfaceTest, ShrinkingAroundTheCentreKeepsTheMiddleOfTheOldContent) {
    BitmapSurface surface;
    surface.SetBackgroundColor(kBackground);
    ASSERT_TRUE(surface.Resize(200, 200, 0));
    Paint(surface, XYPair<int>(50, 50), XYPair<int>(149, 149));
    ASSERT_TRUE(surface.Resize(100, 100, 1));
    EXPECT_EQ(PixelAt(surface, 0, 0), kFirst);
    EXPECT_EQ(PixelAt(surface, 99, 99), kLast);
    for (const XYPair<int> p : {XYPair<int>(99, 0), XYPair<int>(0, 99), XYPair<int>(60, 40)})
        EXPECT_EQ(PixelAt(surface, p.x, p.y), kOld) << p.x << ", " << p.y;
}

// While a draw is open, both Resize and SetSize return false and leave the size as it was.
TEST(BitmapSurfaceTest, ResizeWaitsUntilDrawingIsOver) {
    BitmapSurface surface(50, 50);
    ASSERT_NE(surface.BeginDraw(), nullptr);
    EXPECT_FALSE(surface.Resize(60, 60, 0));
    EXPECT_FALSE(surface.SetSize(60, 60));
    EXPECT_EQ(surface.GetSize(), XYPair<unsigned>(50, 50));
    surface.EndDraw();
    EXPECT_TRUE(surface.ResizeTo(XYPair<int>(60, 70), 0));
    EXPECT_EQ(surface.GetSize(), XYPair<unsigned>(60, 70));
}

// An inner BeginDraw returns the same device context and raises the count to 2. The first EndDraw
// leaves it alive; the second deletes it. An extra EndDraw keeps the count at 0.
TEST(BitmapSurfaceTest, NestedDrawsShareOneDeviceContext) {
    BitmapSurface surface(10, 10);
    HDC outer = surface.BeginDraw();
    HDC inner = surface.BeginDraw();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(inner, outer);
    EXPECT_EQ(surface.GetDrawCount(), 2);
    surface.EndDraw();
    EXPECT_EQ(GetObjectType(outer), OBJ_MEMDC);
    surface.EndDraw();
    EXPECT_EQ(GetObjectType(outer), 0u);
    EXPECT_EQ(surface.GetDrawCount(), 0);
    surface.EndDraw(); // an unmatched end changes nothing
    EXPECT_EQ(surface.GetDrawCount(), 0);
}

// A replacement bitmap copies the planes and bits per pixel of the bitmap it replaces.
TEST(BitmapSurfaceTest, NewBitmapTakesTheFormatOfTheOldOne) {
    BitmapSurface surface(10, 10);
    ASSERT_NE(surface.BeginDraw(), nullptr);
    surface.EndDraw();
    const BITMAP before = Describe(surface.GetBitmap());
    ASSERT_TRUE(surface.Resize(30, 20, 0));
    const BITMAP after = Describe(surface.GetBitmap());
    EXPECT_EQ(after.bmPlanes, before.bmPlanes);
    EXPECT_EQ(after.bmBitsPixel, before.bmBitsPixel);
    EXPECT_EQ(after.bmWidth, 30);
}

// FillBackground uses the colour set just before it, even inside an open draw, and the open device
// context shows the new colour at once.
TEST(BitmapSurfaceTest, FillCoversTheWholeBitmapInsideOrOutsideADraw) {
    BitmapSurface surface(16, 9);
    ASSERT_TRUE(surface.Resize(16, 9, 0));
    EXPECT_TRUE(surface.Fill(kOld));
    EXPECT_EQ(PixelAt(surface, 0, 0), kOld);
    EXPECT_EQ(PixelAt(surface, 15, 8), kOld);
    HDC dc = surface.BeginDraw();
    surface.SetBackgroundColor(kBackground);
    EXPECT_TRUE(surface.FillBackground());
    EXPECT_EQ(GetPixel(dc, 15, 8), kBackground);
    surface.EndDraw();
}

// SetSize keeps the origin as the box's min. The max is origin plus size: (10 + 30, 20 + 40) =
// (40, 60).
TEST(BitmapSurfaceTest, SetSizeKeepsTheBoxWhereTheOriginPutsIt) {
    BitmapSurface surface(100, 50);
    surface.SetOriginXY(10, 20);
    ASSERT_TRUE(surface.SetSize(30, 40));
    EXPECT_EQ(surface.GetBox(), (XYBox<XYPair<int>>(XYPair<int>(10, 20), XYPair<int>(40, 60))));
}
