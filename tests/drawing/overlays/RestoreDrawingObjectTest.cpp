/*
 * Tests RestoreDrawingObject, whose Save copies the canvas pixels under a rectangle into a bitmap
 * and whose Restore puts them back at the saved position. Each test paints a TestCanvas, saves,
 * overwrites, restores and checks which pixels came back. The cases cover exact restore, a
 * rectangle given with its corners swapped, the saved bit depth, and Restore with nothing saved,
 * away from the saved box or after Discard. They also cover surfaces whose device context is null
 * or deleted, and a canvas with no surface at all.
 */
#include "drawing/overlays/RestoreDrawingObject.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/surfaces/DrawingSurface.h"
#include "tests/support/OverlayTestSurface.h"

#include <gtest/gtest.h>

using namespace QVTDrawing;
using overlaytest::TestCanvas;

namespace {

// Red and green grow with x and y, so a pixel put back at the wrong place has the wrong colour;
// the largest value, 7 × 20 = 140, fits in a byte.
COLORREF Pattern(int x, int y) {
    return RGB(static_cast<BYTE>(x * 20), static_cast<BYTE>(y * 20), 77);
}

void PaintPattern(TestCanvas& target, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            target.SetPixelAt(x, y, Pattern(x, y));
}

TEST(RestoreDrawingObject, PutsBackExactlyThePixelsSavedUnderTheRectangle) {
    TestCanvas target(8, 6, 0);
    PaintPattern(target, 8, 6);
    RestoreDrawingObject restore;
    // The max corner is excluded: (2, 1) to (6, 4) saves 4 × 3 pixels.
    const ViewRectangle box(XYPair<int>(2, 1), XYPair<int>(6, 4));
    ASSERT_TRUE(restore.Save(&target.canvas, box).IsSuccess());
    EXPECT_EQ(restore.GetSaved().Width(), 4);
    EXPECT_EQ(restore.GetSaved().Height(), 3);
    EXPECT_EQ(restore.GetPosition(), XYPair<int>(2, 1));
    // Overwrite everything so only restored pixels show the pattern.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            target.SetPixelAt(x, y, RGB(1, 2, 3));
    EXPECT_TRUE(restore.Restore(&target.canvas, box).IsSuccess());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Only the saved box goes back; everything else keeps RGB(1, 2, 3).
            const bool saved = x >= 2 && x < 6 && y >= 1 && y < 4;
            EXPECT_EQ(target.Pixel(x, y), saved ? Pattern(x, y) : RGB(1, 2, 3)) << x << "," << y;
        }
}

TEST(RestoreDrawingObject, ReversedRectangleSavesFromItsTopLeft) {
    TestCanvas target(8, 6, 0);
    PaintPattern(target, 8, 6);
    RestoreDrawingObject restore;
    // Min and max are given swapped, yet Save still takes (2, 1) as its position.
    ASSERT_TRUE(restore.Save(&target.canvas, ViewRectangle(XYPair<int>(6, 4), XYPair<int>(2, 1)))
                    .IsSuccess());
    EXPECT_EQ(restore.GetPosition(), XYPair<int>(2, 1));
    target.SetPixelAt(2, 1, 0);
    // Restore is given a larger rectangle that contains the saved box; the pixel goes back at the
    // saved position (2, 1).
    EXPECT_TRUE(restore.Restore(&target.canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(7, 5)))
                    .IsSuccess());
    EXPECT_EQ(target.Pixel(2, 1), Pattern(2, 1));
}

TEST(RestoreDrawingObject, SavesThirtyTwoBitsOnAThirtyTwoBitDevice) {
    TestCanvas target(4, 4, 0);
    RestoreDrawingObject restore;
    ASSERT_TRUE(restore.Save(&target.canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(2, 2)))
                    .IsSuccess());
    EXPECT_EQ(restore.GetSaved().BitCount(), 32);
}

TEST(RestoreDrawingObject, RestoreWithNothingSavedSucceedsWithoutDrawing) {
    TestCanvas target(4, 4, RGB(5, 6, 7));
    RestoreDrawingObject restore;
    // Restore on an object that never saved succeeds and leaves the canvas alone.
    EXPECT_TRUE(restore.Restore(&target.canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(4, 4)))
                    .IsSuccess());
    EXPECT_EQ(target.Pixel(0, 0), RGB(5, 6, 7));
}

TEST(RestoreDrawingObject, RestoreAwayFromTheSavedBoxDrawsNothing) {
    TestCanvas target(8, 8, RGB(5, 6, 7));
    RestoreDrawingObject restore;
    ASSERT_TRUE(restore.Save(&target.canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(2, 2)))
                    .IsSuccess());
    target.SetPixelAt(0, 0, 0);
    // The Restore rectangle (5, 5) to (7, 7) does not meet the saved box (0, 0) to (2, 2), so the
    // zeroed pixel stays.
    EXPECT_TRUE(restore.Restore(&target.canvas, ViewRectangle(XYPair<int>(5, 5), XYPair<int>(7, 7)))
                    .IsSuccess());
    EXPECT_EQ(target.Pixel(0, 0), 0u);
}

TEST(RestoreDrawingObject, DiscardedPixelsAreNotPutBack) {
    TestCanvas target(4, 4, RGB(5, 6, 7));
    RestoreDrawingObject restore;
    const ViewRectangle box(XYPair<int>(0, 0), XYPair<int>(2, 2));
    EXPECT_FALSE(restore.HasSaved());
    ASSERT_TRUE(restore.Save(&target.canvas, box).IsSuccess());
    EXPECT_TRUE(restore.HasSaved());
    // Discard drops the saved bits: HasSaved turns false and a later Restore has nothing to put
    // back.
    restore.Discard();
    EXPECT_FALSE(restore.HasSaved());
    target.SetPixelAt(0, 0, 0);
    EXPECT_TRUE(restore.Restore(&target.canvas, box).IsSuccess());
    EXPECT_EQ(target.Pixel(0, 0), 0u);
}

TEST(RestoreDrawingObject, FailedTransferIsADrawingFailure) {
    TestCanvas target(4, 4, RGB(5, 6, 7));
    RestoreDrawingObject restore;
    const ViewRectangle box(XYPair<int>(0, 0), XYPair<int>(2, 2));
    ASSERT_TRUE(restore.Save(&target.canvas, box).IsSuccess());
    // A surface whose device context is gone: the transfer fails with a system error.
    HDC stale = CreateCompatibleDC(nullptr);
    DeleteDC(stale);
    // The replacement surface holds the deleted device context and becomes the canvas's surface,
    // so Restore transfers into it.
    auto broken = std::make_shared<DrawingSurface>(4, 4);
    broken->SetDC(stale);
    ASSERT_TRUE(target.canvas.SetSurface(broken).IsSuccess());
    // The failed transfer is reported as DrawingFailed, not as success.
    EXPECT_EQ(restore.Restore(&target.canvas, box).Code(), DrawingFailed);
}

TEST(RestoreDrawingObject, SaveWithoutADeviceContextFailsAndKeepsNothing) {
    TestCanvas target(4, 4, RGB(5, 6, 7));
    RestoreDrawingObject restore;
    const ViewRectangle box(XYPair<int>(0, 0), XYPair<int>(2, 2));
    ASSERT_TRUE(restore.Save(&target.canvas, box).IsSuccess());
    // A first successful Save, so each case can show that a failing Save drops what was held.
    ASSERT_NE(restore.GetSaved().Bits(), nullptr);
    HDC stale = CreateCompatibleDC(nullptr);
    DeleteDC(stale);
    struct Case {
        const char* name;
        HDC dc;
    };
    // Covers both a null device context and a deleted one.
    for (const Case& c : {Case{"none", nullptr}, Case{"deleted", stale}}) {
        SCOPED_TRACE(c.name);
        auto broken = std::make_shared<DrawingSurface>(4, 4);
        HDC dc = c.dc;
        broken->SetDC(dc);
        ASSERT_TRUE(target.canvas.SetSurface(broken).IsSuccess());
        // Save fails with DrawingFailed and keeps no bits, not even the earlier ones.
        EXPECT_EQ(restore.Save(&target.canvas, box).Code(), DrawingFailed);
        EXPECT_EQ(restore.GetSaved().Bits(), nullptr);
        // Nothing to put back.
        EXPECT_TRUE(restore.Restore(&target.canvas, box).IsSuccess());
    }
}

TEST(RestoreDrawingObject, WithoutASurfaceNothingHappens) {
    // On a Canvas with no surface, Save and Restore both report success and nothing is kept.
    Canvas canvas;
    RestoreDrawingObject restore;
    const ViewRectangle box(XYPair<int>(0, 0), XYPair<int>(2, 2));
    EXPECT_TRUE(restore.Save(&canvas, box).IsSuccess());
    EXPECT_EQ(restore.GetSaved().Bits(), nullptr);
    EXPECT_TRUE(restore.Restore(&canvas, box).IsSuccess());
}

} // namespace
