// The framework's press, move and release, drawing, events and cursors, over a plain model in
// a test window.
#include "control/tools/framework/ToolBaseUICtrl.h"
#include "tests/control/tools/support/ToolTestWindow.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace QuorvantelInternalUseOnlyTypes;
using tooltest::TestControl;

namespace {

using PlainToolUI =
    UITypes::ToolBaseUICtrl<TestControl, UITypes::ToolBaseUI<TestControl, ToolBase>>;

// Attach hands the fixture's view info and image data to a tool. Tests that skip it see how the
// tool behaves with no image.
class ToolBaseUITest : public tooltest::ToolWindowTest {
protected:
    void Attach(PlainToolUI& ui) {
        ui.SetViewInfo(viewInfo);
        ui.SetImageData(imageData);
    }
    PlainToolUI tool{&control, scene.GetCoordSys(), MeasureDistance};
};

TEST_F(ToolBaseUITest, WithoutAnImageNothingHappens) {
    const std::vector<std::uint32_t> before = Pixels();
    tool.OnLButtonDown(MK_LBUTTON, {50, 50});
    EXPECT_FALSE(tool.IsButtonHeld());
    EXPECT_EQ(GetCapture(), nullptr);
    tool.OnMouseMove(MK_LBUTTON, {150, 80});
    tool.DrawXorLine(GroundAt({0, 0}), GroundAt({100, 100}));
    tool.OnLButtonUp(0, {150, 80});
    EXPECT_FALSE(tool.HasEnd());
    EXPECT_TRUE(control.events.empty());
    EXPECT_EQ(Pixels(), before);
}

TEST_F(ToolBaseUITest, CaptureIsHeldFromPressToRelease) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {50, 60});
    EXPECT_EQ(GetCapture(), control.window);
    EXPECT_TRUE(tool.IsButtonHeld());
    // A press sets the end to the same point as the start, so a drag begins with zero length.
    EXPECT_EQ(tool.GetEnd(), tool.GetStart());
    tool.OnMouseMove(MK_LBUTTON, {70, 90});
    EXPECT_EQ(GetCapture(), control.window);
    tool.OnLButtonUp(0, {80, 100});
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(tool.IsButtonHeld());
    EXPECT_EQ(tool.GetStart(), GroundAt({50, 60}));
    EXPECT_EQ(tool.GetEnd(), GroundAt({80, 100}));
}

// A release alone still measures its point as the end. It takes no capture and releases none.
TEST_F(ToolBaseUITest, ReleaseWithoutPressStillMeasuresItsPoint) {
    Attach(tool);
    tool.OnLButtonUp(0, {120, 30});
    EXPECT_EQ(tool.GetEnd(), GroundAt({120, 30}));
    EXPECT_EQ(GetCapture(), nullptr);
}

// The first move has no capture and the second carries NoAutoScrollFlag, so only the third is
// recorded. It keeps the raw point (-40,120), without limiting it to the window.
TEST_F(ToolBaseUITest, AutoScrollOnlyWhileCapturedAndNotSuppressed) {
    Attach(tool);
    tool.OnMouseMove(0, {10, 10}); // no capture
    tool.OnLButtonDown(MK_LBUTTON, {200, 150});
    tool.OnMouseMove(MK_LBUTTON | UITypes::NoAutoScrollFlag, {20, 20});
    tool.OnMouseMove(MK_LBUTTON, {-40, 120});
    ASSERT_EQ(viewInfo->autoScrolls.size(), 1u);
    EXPECT_EQ(viewInfo->autoScrolls[0], XYPair<int>(-40, 120)); // the raw point
}

// The pointer is limited along its line back to the press point (200,150). That line is
// horizontal, so only x changes, to 399, the last column inside.
TEST_F(ToolBaseUITest, APointerOutsideIsMeasuredAtTheWindowEdge) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {200, 150});
    tool.OnMouseMove(MK_LBUTTON, {900, 150});
    EXPECT_EQ(tool.GetEnd(), GroundAt({399, 150}));
}

// Each figure is inverted, so drawing it twice restores every pixel. The line spans 280 columns,
// which is why more than 250 pixels change.
TEST_F(ToolBaseUITest, InvertingFiguresDrawnTwiceRestoreTheWindow) {
    Attach(tool);
    const std::vector<std::uint32_t> before = Pixels();
    const Location a = GroundAt({20, 30});
    const Location b = GroundAt({300, 200});
    const Location c = GroundAt({350, 40});
    tool.DrawXorLine(a, b);
    EXPECT_GT(MarkedPixels(), 250);
    tool.DrawXorLine(a, b);
    EXPECT_EQ(Pixels(), before);
    tool.DrawXorBox(a, b, c);
    EXPECT_GT(MarkedPixels(), 0);
    tool.DrawXorBox(a, b, c);
    EXPECT_EQ(Pixels(), before);
}

// The scroll position moves the device origin and the points together: the window pixel of a
// Location is its view point.
TEST_F(ToolBaseUITest, InvertingLineLandsOnTheViewPointsWhenScrolled) {
    control.scroll = XYPair<int>(40, 25);
    viewInfo->SetScrollPosition(control.scroll);
    Attach(tool);
    const XYPair<int> from(100, 50);
    const XYPair<int> to(200, 50);
    tool.DrawXorLine(GroundAtCentre(from), GroundAtCentre(to));
    const std::vector<std::uint32_t> pixels = Pixels();
    // The 0xFFFFFF mask drops the top byte of each pixel. Row 50, column 150 lies on the line's
    // midpoint, while row 40 lies ten pixels above it and keeps the background.
    EXPECT_NE(pixels[50 * Width + 150] & 0xFFFFFF, BackgroundPixel);
    EXPECT_EQ(pixels[40 * Width + 150] & 0xFFFFFF, BackgroundPixel);
}

TEST_F(ToolBaseUITest, EventsFollowTheMeasureCode) {
    struct Row {
        int code;
        int lengthEvent;
        int areaEvent;
    };
    // Each row holds a measure code, then the expected length and area dispids; zero means that
    // event must not fire.
    const Row rows[] = {{1, 2, 0},  {2, 5, 5},  {5, 0, 0},  {6, 0, 0},  {7, 0, 0},
                        {11, 0, 0}, {14, 7, 0}, {17, 3, 3}, {24, 8, 0}, {25, 0, 0}};
    for (const Row& row : rows) {
        control.events.clear();
        tool.SetMeasureCode(row.code);
        // Values are fired in base units: 1.5 km arrives as 1500 and 2 km² as 2,000,000.
        tool.FireLengthEvent(LengthMeasure(LengthKilometre, 1.5));
        tool.FireAreaEvent(AreaMeasure(AreaSquareKilometre, 2.0));
        std::vector<tooltest::FiredEvent> expected;
        if (row.lengthEvent)
            expected.push_back({row.lengthEvent, 1500.0});
        if (row.areaEvent)
            expected.push_back({row.areaEvent, 2000000.0});
        ASSERT_EQ(control.events.size(), expected.size()) << row.code;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(control.events[i].dispid, expected[i].dispid) << row.code;
            EXPECT_DOUBLE_EQ(control.events[i].value, expected[i].value) << row.code;
        }
    }
    control.events.clear();
    // Angles are fired in degrees with their sign kept, so -π/2 gives -90, not 270.
    tool.FireAngleEvent(AngleMeasure(-std::numbers::pi / 2));
    ASSERT_EQ(control.events.size(), 1u);
    EXPECT_EQ(control.events[0].dispid, 4);
    EXPECT_DOUBLE_EQ(control.events[0].value, -90.0);
}

// While the button is up, SetCursorId only records the id and ApplyCursor shows it. While the
// button is held, the new id reaches both the control's cursor and the shown cursor at once.
TEST_F(ToolBaseUITest, CursorIdAppliesAtOnceOnlyWhileTheButtonIsHeld) {
    Attach(tool);
    tool.SetCursorId(205);
    EXPECT_NE(platform::CursorResourceId(control.cursor), 205);
    tool.ApplyCursor();
    EXPECT_EQ(platform::CursorResourceId(control.cursor), 205);
    tool.OnLButtonDown(MK_LBUTTON, {10, 10});
    tool.SetCursorId(203);
    EXPECT_EQ(platform::CursorResourceId(control.cursor), 203);
    EXPECT_EQ(platform::CursorResourceId(platform::ShownCursor()), 203);
    // Ends the gesture so the capture taken by the press is released.
    tool.OnLButtonUp(0, {10, 10});
}

TEST_F(ToolBaseUITest, DoubleClickClearsTheButton) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {10, 10});
    // A double-click clears the held state by itself, before any release arrives.
    tool.OnLButtonDblClk(MK_LBUTTON, {10, 10});
    EXPECT_FALSE(tool.IsButtonHeld());
    tool.OnLButtonUp(0, {10, 10});
}

TEST_F(ToolBaseUITest, DefaultAnnotationsEmptyTheList) {
    // The list starts with two entries, so the test can tell that the default MakeAnnotations
    // empties it rather than leaving it as it was.
    UITypes::AnnotationList annotations(2);
    EXPECT_TRUE(tool.MakeAnnotations(annotations).IsSuccess());
    EXPECT_TRUE(annotations.empty());
}

} // namespace
