// The zoom tool driven through the headless host on an 800 x 600 ortho sample in a 400 x 300
// window: clicks with and without Shift and Ctrl, the double-click, the dragged box,
// and that each zoom is rendered.
#include "tests/control/tools/support/ToolInHost.h"

#include <gtest/gtest.h>

namespace {

using tooltest::ToolInHost;
using tooltest::ViewUpdatedEvent;
using tooltest::ZoomEvent;

constexpr int ZoomTool = 6;

class ZoomToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool.Load(tooltest::OrthoSample(L"ortho", 0.5, 800, 600));
        tool.SetTool(ZoomTool);
    }
    // The Zoom and ViewUpdated events in order, ViewUpdated as -1 - its flag.
    std::vector<double> ZoomEvents() const {
        std::vector<double> values;
        for (const viewertest::EventValue& event : tool.viewer.Events()) {
            if (event.id == ZoomEvent)
                values.push_back(event.value);
            else if (event.id == ViewUpdatedEvent)
                values.push_back(-1.0 - event.value);
        }
        return values;
    }
    XYPair<double> ImageAt(POINT point) {
        return tool.viewer.Control().GetViewInfo()->ViewToImage(XYPair<int>(point.x, point.y));
    }
    // A click of its own, not part of a double-click.
    void Click(POINT point, WPARAM modifiers = 0) {
        tool.viewer.host->Advance(1000);
        tool.viewer.host->Click(point, modifiers);
    }

    ToolInHost tool;
};

TEST_F(ZoomToolTest, ClickDoublesShiftHalvesCtrlGivesOneAndEachZoomIsRendered) {
    struct Step {
        const char* label;
        WPARAM modifiers;
        double zoom;
    };
    // From 1: in, in, out, out, out (the image then fits the window), out again (the scroll
    // position stays at 0), and back to 1.
    const Step steps[] = {
        {"in", 0, 2.0},           {"in", 0, 4.0},           {"out", MK_SHIFT, 2.0},
        {"out", MK_SHIFT, 1.0},   {"out", MK_SHIFT, 0.5},   {"out", MK_SHIFT, 0.25},
        {"out", MK_SHIFT, 0.125}, {"one", MK_CONTROL, 1.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label + std::to_string(step.zoom));
        tool.viewer.ClearEvents();
        Click({200, 150}, step.modifiers);
        EXPECT_EQ(ZoomEvents(), (std::vector<double>{step.zoom, -1.0}));
        EXPECT_EQ(tool.viewer.Zoom(), step.zoom);
        EXPECT_TRUE(tool.Pixels().pixels == tool.FreshlyRenderedPixels().pixels);
    }
}

TEST_F(ZoomToolTest, ZoomThatKeepsTheScrollPositionIsRenderedToo) {
    // At zoom 1 the view shows the image from (200, 150); doubling at the window's corner
    // centres (200, 150), which at zoom 2 is shown from the same scroll position.
    const XYPair<int> scroll = tool.viewer.ScrollPosition();
    const platform::WindowPixels before = tool.Pixels();
    Click({0, 0});
    EXPECT_EQ(tool.viewer.Zoom(), 2.0);
    EXPECT_EQ(tool.viewer.ScrollPosition(), scroll);
    EXPECT_TRUE(tool.Pixels().pixels != before.pixels);
    EXPECT_TRUE(tool.Pixels().pixels == tool.FreshlyRenderedPixels().pixels);
}

TEST_F(ZoomToolTest, ClickZoomsAtThePointAndCtrlCentresIt) {
    const XYPair<double> clicked = ImageAt({100, 80});
    Click({100, 80});
    EXPECT_EQ(tool.viewer.Zoom(), 2.0);
    const XYPair<double> centre = ImageAt({200, 150});
    EXPECT_NEAR(centre.x, clicked.x, 1.0);
    EXPECT_NEAR(centre.y, clicked.y, 1.0);

    const XYPair<double> target = ImageAt({250, 180});
    Click({250, 180}, MK_CONTROL);
    EXPECT_EQ(tool.viewer.Zoom(), 1.0);
    const XYPair<double> now = ImageAt({200, 150});
    EXPECT_NEAR(now.x, target.x, 1.0);
    EXPECT_NEAR(now.y, target.y, 1.0);
}

TEST_F(ZoomToolTest, DoubleClickZoomsExactlyTwice) {
    tool.viewer.host->Advance(1000);
    tool.viewer.host->Click({200, 150});
    tool.viewer.host->Click({200, 150}); // arrives as a double-click and its release
    EXPECT_EQ(ZoomEvents(), (std::vector<double>{2.0, -1.0, 4.0, -1.0}));
    EXPECT_EQ(tool.viewer.Zoom(), 4.0);
}

TEST_F(ZoomToolTest, DraggedBoxFillsTheWindow) {
    // A 100 x 75 box (the window's proportions) of image pixels from (100, 100).
    const XYPair<double> corner = ImageAt({100, 100});
    tool.viewer.host->Drag({100, 100}, {200, 160}, 3);
    const std::vector<double> events = ZoomEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(events[0], 4.0, 0.05);
    EXPECT_EQ(events[1], -1.0);
    EXPECT_NEAR(tool.viewer.Zoom(), 4.0, 0.05);
    const XYPair<double> centre = ImageAt({200, 150});
    EXPECT_NEAR(centre.x, corner.x + 50.0, 1.0);
    EXPECT_NEAR(centre.y, corner.y + 37.5, 1.0);
    // The box's rubber band is gone: what shows is a fresh rendering.
    EXPECT_TRUE(tool.Pixels().pixels == tool.FreshlyRenderedPixels().pixels);
}

TEST_F(ZoomToolTest, SmallDragsChangeNothingAndFivePixelsMakeADrag) {
    const platform::WindowPixels before = tool.Pixels();
    // 6 pixels across make a box 6 x 4: too low.
    tool.viewer.host->Drag({100, 100}, {106, 100}, 2);
    EXPECT_TRUE(ZoomEvents().empty());
    EXPECT_EQ(tool.viewer.Zoom(), 1.0);
    EXPECT_TRUE(tool.Pixels().pixels == before.pixels);
    // 4 pixels on both axes is a click.
    tool.viewer.host->Advance(1000);
    tool.viewer.host->Drag({100, 100}, {104, 104}, 1);
    EXPECT_EQ(tool.viewer.Zoom(), 2.0);
}

} // namespace
