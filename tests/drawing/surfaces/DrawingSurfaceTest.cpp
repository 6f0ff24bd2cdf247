/*
 * Checks DrawingSurface, which draws on a device context attached from outside instead of owning a
 * bitmap. It tracks size, origin and background colour, and its box runs from the origin to origin
 * plus size. With no device context attached, BeginDraw gives null and fills return false.
 */
#include "drawing/surfaces/DrawingSurface.h"

#include <gtest/gtest.h>

using QVTDrawing::DrawingSurface;

namespace {

// A memory device context drawing into a bitmap of its own, as an owner would attach.
class MemoryTarget {
public:
    // Members are initialised in declaration order, so dc and bitmap exist before SelectObject
    // uses them. The destructor selects the previous object back in before deleting the bitmap.
    MemoryTarget(int width, int height)
        : dc(CreateCompatibleDC(nullptr)), bitmap(CreateBitmap(width, height, 1, 32, nullptr)),
          previous(SelectObject(dc, bitmap)) {}
    ~MemoryTarget() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

} // namespace

TEST(DrawingSurfaceTest, StartsEmptyAndWhite) {
    DrawingSurface surface;
    EXPECT_EQ(surface.GetSize(), XYPair<unsigned>(0, 0));
    EXPECT_EQ(surface.GetBox(), (XYBox<XYPair<int>>(XYPair<int>(0, 0), XYPair<int>(0, 0))));
    EXPECT_EQ(surface.GetBackgroundColor(), 0xFFFFFFu);
    EXPECT_EQ(surface.BeginDraw(), nullptr);
    EXPECT_FALSE(surface.Fill(0x123456));
    EXPECT_FALSE(surface.FillBackground());
}

TEST(DrawingSurfaceTest, SizeAndOriginPlaceTheBox) {
    DrawingSurface surface(100, 50);
    EXPECT_EQ(surface.GetBox().max, XYPair<int>(100, 50));
    EXPECT_TRUE(surface.SetSize(XYPair<int>(30, 40)));
    int width = 0;
    int height = 0;
    surface.GetSizeXY(&width, &height);
    EXPECT_EQ(XYPair<int>(width, height), XYPair<int>(30, 40));
    // SetOriginXY returns the new box max: (10 + 30, 20 + 40). After the origin becomes (-5, -6),
    // the max is (25, 34).
    EXPECT_EQ(surface.SetOriginXY(10, 20), XYPair<int>(40, 60));
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    surface.GetBoxXY(&minX, &minY, &maxX, &maxY);
    EXPECT_EQ(XYPair<int>(minX, minY), XYPair<int>(10, 20));
    EXPECT_EQ(XYPair<int>(maxX, maxY), XYPair<int>(40, 60));
    surface.SetOrigin(XYPair<int>(-5, -6));
    EXPECT_EQ(surface.CopyOrigin(), XYPair<int>(-5, -6));
    int x = 0;
    int y = 0;
    surface.GetOriginXY(&x, &y);
    EXPECT_EQ(XYPair<int>(x, y), surface.GetOrigin());
    EXPECT_EQ(surface.GetBox().max, XYPair<int>(25, 34));
    // SetBackgroundColor returns the colour it replaces.
    EXPECT_EQ(surface.SetBackgroundColor(0x0000FF), 0xFFFFFFu);
    EXPECT_EQ(surface.GetBackgroundColor(), 0x0000FFu);
}

// With origin (5, 4) and size 10 x 8, FillBackground covers x 5 to 14 and y 4 to 11, so (15, 11)
// and (4, 4) stay unfilled. Once detached, the surface neither draws nor fills.
TEST(DrawingSurfaceTest, DrawsOnTheAttachedDeviceContextUntilDetached) {
    MemoryTarget target(20, 20);
    DrawingSurface surface(10, 8);
    surface.SetDC(target.dc);
    surface.SetOriginXY(5, 4);
    EXPECT_EQ(surface.BeginDraw(), target.dc);
    surface.EndDraw();
    surface.SetBackgroundColor(0x00FF00);
    EXPECT_TRUE(surface.FillBackground());
    EXPECT_EQ(GetPixel(target.dc, 5, 4), 0x00FF00u);
    EXPECT_EQ(GetPixel(target.dc, 14, 11), 0x00FF00u);
    EXPECT_NE(GetPixel(target.dc, 15, 11), 0x00FF00u);
    EXPECT_NE(GetPixel(target.dc, 4, 4), 0x00FF00u);
    surface.DetachDC();
    EXPECT_EQ(surface.BeginDraw(), nullptr);
    EXPECT_FALSE(surface.Fill(0));
}
