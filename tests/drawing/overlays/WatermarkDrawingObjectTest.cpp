/*
 * Checks how a watermark overlay is placed and blended onto a test canvas. PlaceWatermark turns a
 * position code, the view rectangle, an explicit point and the overlay size into a top-left
 * corner. WatermarkDrawingObject::Draw blends its overlay at that corner, clipped to the view.
 * RestoreWatermarkDrawingObject also copies the covered background, so Erase can put it back.
 * Pixel checks go through ExpectBlock: the canvas must be dark exactly where the box landed and
 * still grey everywhere else.
 */
#include "drawing/overlays/WatermarkDrawingObject.h"
#include "drawing/canvas/DrawingMessages.h"
#include "tests/support/OverlayTestSurface.h"

#include <gtest/gtest.h>

#include <functional>

using namespace QVTDrawing;
using overlaytest::MakeGreyOverlay;
using overlaytest::TestCanvas;

namespace {

// Every TestCanvas starts as kGrey. kDark is where a MakeGreyOverlay(..., 0) box is expected to
// land at the default level: 100 darkened by 128 stops at 0.
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kDark = RGB(0, 0, 0);

// The codes run down each column. Codes 0 to 2 keep x at the left and put y at the top, middle and
// bottom; 3 to 5 use the middle column and 6 to 8 the right one; 9 takes the explicit point. Free
// space is the view's max minus the overlay size, for example 399 - 100 = 299 on x, halved to 149.
TEST(PlaceWatermark, CoversTheTenPositionsAndOthers) {
    const ViewRectangle view(XYPair<int>(0, 0), XYPair<int>(399, 299));
    const XYPair<int> explicitAt(17, 23);
    const XYPair<int> expected[] = {{0, 0},     {0, 99},  {0, 199},  {149, 0},   {149, 99},
                                    {149, 199}, {299, 0}, {299, 99}, {299, 199}, {17, 23}};
    for (int position = 0; position < 10; ++position)
        EXPECT_EQ(PlaceWatermark(position, view, explicitAt, 100, 100), expected[position])
            << position;
    // Codes outside 0 to 9 are expected to give (0, 0) rather than fail.
    EXPECT_EQ(PlaceWatermark(10, view, explicitAt, 100, 100), XYPair<int>(0, 0));
    EXPECT_EQ(PlaceWatermark(-1, view, explicitAt, 100, 100), XYPair<int>(0, 0));
}

// Centring can go negative: (99 - 201) / 2 = -51 and (49 - 151) / 2 = -51, so the overlay
// overhangs both sides of the view.
TEST(PlaceWatermark, CentresAnOverlayLargerThanTheViewWithANegativeOffset) {
    const ViewRectangle view(XYPair<int>(0, 0), XYPair<int>(99, 49));
    EXPECT_EQ(PlaceWatermark(WatermarkCentre, view, XYPair<int>(), 201, 151),
              XYPair<int>(-51, -51));
}

// Every pixel of the surface: dark inside the drawn box, grey elsewhere.
void ExpectBlock(TestCanvas& target, int width, int height, const ViewRectangle& drawn) {
    // The drawn box is half-open here (x < max), while the view passed to PlaceWatermark is
    // inclusive. A default ViewRectangle therefore expects every pixel grey. ASSERT_EQ returns
    // only from this helper.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool inside =
                x >= drawn.min.x && x < drawn.max.x && y >= drawn.min.y && y < drawn.max.y;
            ASSERT_EQ(target.Pixel(x, y), inside ? kDark : kGrey) << x << "," << y;
        }
}

// Each position's expected box is taken from PlaceWatermark with the same inputs, so Draw must use
// exactly that placement. Code 9 lands the 4 x 3 box at (5, 6).
TEST(WatermarkDrawingObject, DrawsAtEachPosition) {
    const ViewRectangle view(XYPair<int>(0, 0), XYPair<int>(19, 15));
    for (int position = 0; position < 10; ++position) {
        TestCanvas target(20, 16, kGrey);
        WatermarkDrawingObject watermark;
        watermark.overlay = MakeGreyOverlay(4, 3, 0);
        watermark.position = position;
        watermark.explicitPosition = XYPair<int>(5, 6);
        EXPECT_TRUE(watermark.Draw(&target.canvas, view).IsSuccess());
        const XYPair<int> at = PlaceWatermark(position, view, XYPair<int>(5, 6), 4, 3);
        ExpectBlock(target, 20, 16, ViewRectangle(at, XYPair<int>(at.x + 4, at.y + 3)));
    }
}

// The 4 x 4 box is placed explicitly so that it sticks out past the left, right, top and bottom of
// the view in turn. Only its intersection with the view may turn dark; nothing outside the view
// may change.
TEST(WatermarkDrawingObject, ClipsAtEachEdgeOfTheView) {
    const ViewRectangle view(XYPair<int>(2, 2), XYPair<int>(12, 12));
    const XYPair<int> places[] = {{0, 5}, {10, 5}, {5, 0}, {5, 10}};
    for (const XYPair<int>& at : places) {
        TestCanvas target(16, 16, kGrey);
        WatermarkDrawingObject watermark;
        watermark.overlay = MakeGreyOverlay(4, 4, 0);
        watermark.position = WatermarkExplicit;
        watermark.explicitPosition = at;
        EXPECT_TRUE(watermark.Draw(&target.canvas, view).IsSuccess());
        const ViewRectangle whole(at, XYPair<int>(at.x + 4, at.y + 4));
        ExpectBlock(target, 16, 16, whole.Intersection(view));
    }
}

// A 2 x 1 24-bit overlay at the default blendLevel. A channel of 0x80 leaves the grey 100
// unchanged and 0x7F takes one off (99). Each channel darkens the target by 0x80 minus its value,
// which is why grey 0 removes 128.
TEST(WatermarkDrawingObject, LevelHundredDarkensBy128AndKeyGreyByOne) {
    TestCanvas target(4, 4, kGrey);
    WatermarkDrawingObject watermark;
    watermark.overlay = overlaytest::MakeOverlay(2, 1, 24, [](int column, int) {
        return column == 0 ? RGB(0x80, 0x80, 0x80) : RGB(0x7F, 0x7F, 0x7F);
    });
    watermark.position = WatermarkTopLeft;
    EXPECT_TRUE(watermark.Draw(&target.canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(3, 3)))
                    .IsSuccess());
    EXPECT_EQ(target.Pixel(0, 0), kGrey);
    EXPECT_EQ(target.Pixel(1, 0), RGB(99, 99, 99));
}

// One object drawn again and again, as the control's compass is: each draw blends the bitmap and
// level it holds at that draw, as a new object does.
TEST(WatermarkDrawingObject, ADrawAfterANewBitmapOrLevelBlendsThem) {
    // Each entry changes the reused object between two of its draws.
    struct Change {
        const char* name;
        std::function<void(WatermarkDrawingObject&)> apply;
    };
    const Change changes[] = {
        {"the same again", [](WatermarkDrawingObject&) {}},
        {"a new bitmap of the same size",
         [](WatermarkDrawingObject& w) { w.overlay = MakeGreyOverlay(4, 3, 200); }},
        {"a larger bitmap",
         [](WatermarkDrawingObject& w) { w.overlay = MakeGreyOverlay(6, 5, 60); }},
        {"another level", [](WatermarkDrawingObject& w) { w.blendLevel = 40; }},
        {"a 32-bit bitmap",
         [](WatermarkDrawingObject& w) {
             w.overlay = overlaytest::MakeOverlay(4, 3, 32, [](int column, int row) {
                 // A 32-bit overlay with a nonzero top byte. It must still blend as it does for a
                 // fresh object.
                 return RGB(30 * column, 40 * row, 90) | 0x50000000u;
             });
         }},
    };
    const ViewRectangle view(XYPair<int>(0, 0), XYPair<int>(9, 7));
    WatermarkDrawingObject reused;
    reused.overlay = MakeGreyOverlay(4, 3, 0);
    reused.position = WatermarkTopLeft;
    // Changes pile up, because reused is never reset. Each round draws once so the object can keep
    // whatever state a draw leaves, applies the change, draws again, and compares every pixel with
    // a fresh object.
    for (const Change& change : changes) {
        TestCanvas before(10, 8, kGrey);
        EXPECT_TRUE(reused.Draw(&before.canvas, view).IsSuccess());
        change.apply(reused);
        TestCanvas again(10, 8, kGrey);
        EXPECT_TRUE(reused.Draw(&again.canvas, view).IsSuccess());
        WatermarkDrawingObject fresh;
        // Only these three fields are copied; explicitPosition plays no part with
        // WatermarkTopLeft.
        fresh.overlay = reused.overlay;
        fresh.blendLevel = reused.blendLevel;
        fresh.position = reused.position;
        TestCanvas expected(10, 8, kGrey);
        EXPECT_TRUE(fresh.Draw(&expected.canvas, view).IsSuccess());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(again.Pixel(x, y), expected.Pixel(x, y))
                    << change.name << " at " << x << "," << y;
    }
}

// With no overlay, Draw reports RequestNotCompleted. With an overlay on a default-constructed
// Canvas, it still reports success.
TEST(WatermarkDrawingObject, UnusableOverlaysFailWithoutDrawing) {
    TestCanvas target(4, 4, kGrey);
    WatermarkDrawingObject watermark;
    const ViewRectangle view(XYPair<int>(0, 0), XYPair<int>(3, 3));
    EXPECT_EQ(watermark.Draw(&target.canvas, view).Code(), RequestNotCompleted);
    Canvas bare;
    watermark.overlay = MakeGreyOverlay(2, 2, 0);
    EXPECT_TRUE(watermark.Draw(&bare, view).IsSuccess());
}

// The default position puts the 5 x 5 box at the top right: x = 19 - 5 = 14, y = 0. The restore
// records that corner and a 5-wide copy. Erase then brings back all-grey, which shows the copy was
// taken before blending.
TEST(RestoreWatermarkDrawingObject, SavesTheBoxBeforeBlendingAndErasesBack) {
    TestCanvas target(20, 10, kGrey);
    RestoreWatermarkDrawingObject watermark;
    watermark.overlay = MakeGreyOverlay(5, 5, 0);
    const ViewRectangle view(XYPair<int>(0, 0), XYPair<int>(19, 9));
    EXPECT_TRUE(watermark.Draw(&target.canvas, view).IsSuccess());
    EXPECT_EQ(watermark.GetRestore().GetPosition(), XYPair<int>(14, 0));
    EXPECT_EQ(watermark.GetRestore().GetSaved().Width(), 5);
    EXPECT_EQ(target.Pixel(14, 0), kDark);
    EXPECT_TRUE(watermark.Erase(&target.canvas, view).IsSuccess());
    ExpectBlock(target, 20, 10, ViewRectangle());
}

// After DiscardSavedBackground, Erase still succeeds but has nothing to copy back, so the blended
// pixel stays dark.
TEST(RestoreWatermarkDrawingObject, DiscardedBackgroundLeavesTheBlendOnErase) {
    TestCanvas target(20, 10, kGrey);
    RestoreWatermarkDrawingObject watermark;
    watermark.overlay = MakeGreyOverlay(5, 5, 0);
    const ViewRectangle view(XYPair<int>(0, 0), XYPair<int>(19, 9));
    EXPECT_TRUE(watermark.Draw(&target.canvas, view).IsSuccess());
    EXPECT_TRUE(watermark.HasSavedBackground());
    watermark.DiscardSavedBackground();
    EXPECT_FALSE(watermark.HasSavedBackground());
    EXPECT_TRUE(watermark.Erase(&target.canvas, view).IsSuccess());
    EXPECT_EQ(target.Pixel(14, 0), kDark);
}

// A box wholly outside the view draws nothing and leaves the saved bits null, yet Draw still
// succeeds.
TEST(RestoreWatermarkDrawingObject, BoxOutsideTheViewDrawsAndSavesNothing) {
    TestCanvas target(20, 10, kGrey);
    RestoreWatermarkDrawingObject watermark;
    watermark.overlay = MakeGreyOverlay(5, 5, 0);
    watermark.position = WatermarkExplicit;
    watermark.explicitPosition = XYPair<int>(30, 30);
    EXPECT_TRUE(watermark.Draw(&target.canvas, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(19, 9)))
                    .IsSuccess());
    EXPECT_EQ(watermark.GetRestore().GetSaved().Bits(), nullptr);
    ExpectBlock(target, 20, 10, ViewRectangle());
}

} // namespace
