// The bearing tool driven through the headless host on a north-up ortho sample: the azimuth of
// a dragged line, the angle between two lines with Ctrl, and nothing without an image.
#include "drawing/annotations/LineAnnotation.h"
#include "tests/control/tools/support/ToolInHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tooltest::BearingEvent;
using tooltest::ToolInHost;

constexpr int BearingTool = 3;

// How far apart two directions in degrees are, whatever range each is given in.
double Gap(double a, double b) {
    return std::abs(std::remainder(a - b, 360.0));
}

class BearingToolTest : public ::testing::Test {
protected:
    void LoadOrtho() { tool.Load(tooltest::OrthoSample(L"ortho", 0.5)); }

    ToolInHost tool;
};

TEST_F(BearingToolTest, DragReportsTheAzimuthAtThePressEachMoveAndTheRelease) {
    struct Case {
        const char* label;
        POINT to;
        double degrees;
    };
    const Case cases[] = {
        {"east", {340, 150}, 90.0},
        {"south", {200, 280}, 180.0},
        {"north-east", {300, 50}, 45.0},
        {"west", {60, 150}, 270.0},
    };
    LoadOrtho();
    tool.SetTool(BearingTool);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tool.viewer.ClearEvents();
        tool.viewer.host->Advance(1000); // no double-click with the previous press
        tool.viewer.host->Drag({200, 150}, c.to, 4);
        const std::vector<double> bearings = tool.ValuesOf(BearingEvent);
        ASSERT_EQ(bearings.size(), 6u); // press, four moves, release
        EXPECT_EQ(bearings.front(), 0.0);
        for (std::size_t i = 1; i < bearings.size(); ++i)
            EXPECT_LT(Gap(bearings[i], c.degrees), 0.5) << i << ": " << bearings[i];
    }
}

TEST_F(BearingToolTest, CtrlFreezesTheLineAndReportsTheAngleToIt) {
    LoadOrtho();
    tool.SetTool(BearingTool);
    const POINT from{200, 150};
    tool.viewer.host->MouseDown(from);
    tool.viewer.host->MouseMove({300, 150});
    tool.viewer.host->MouseMove({300, 150}, MK_CONTROL); // the east line becomes the reference
    tool.viewer.host->MouseMove({200, 50});              // north
    tool.viewer.host->MouseMove({100, 150});             // west
    tool.viewer.host->MouseUp({100, 150});
    const std::vector<double> bearings = tool.ValuesOf(BearingEvent);
    ASSERT_EQ(bearings.size(), 6u);
    EXPECT_NEAR(bearings[1], 90.0, 0.5);
    EXPECT_NEAR(bearings[2], 0.0, 1e-9);
    EXPECT_NEAR(bearings[3], 90.0, 0.5);
    EXPECT_NEAR(bearings[4], 180.0, 0.5);
    EXPECT_NEAR(bearings[5], 180.0, 0.5);

    // The annotation runs from the end to the start and on to the reference point.
    using QuorvantelInternalUseOnlyAnnotation::LineAnnotation;
    ASSERT_EQ(tool.viewer.Control().GetAnnotations().size(), 1u);
    const auto* line =
        dynamic_cast<const LineAnnotation*>(tool.viewer.Control().GetAnnotations()[0].get());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->points.size(), 3u);
    EXPECT_NEAR(line->points[1].x, tool.GroundAt(from).x, 1e-9);
    EXPECT_NEAR(line->points[2].x, tool.GroundAt({300, 150}).x, 1e-9);

    // The next press ends the angle mode.
    tool.viewer.ClearEvents();
    tool.viewer.host->Advance(1000);
    tool.viewer.host->Drag(from, {200, 280}, 1);
    ASSERT_EQ(tool.ValuesOf(BearingEvent).size(), 3u);
    EXPECT_LT(Gap(tool.ValuesOf(BearingEvent).back(), 180.0), 0.5);
}

TEST_F(BearingToolTest, TheDraggedBandIsErasedAndTheAnnotationDrawn) {
    LoadOrtho();
    tool.SetTool(BearingTool);
    const platform::WindowPixels before = tool.Pixels();
    tool.viewer.host->MouseDown({100, 100});
    tool.viewer.host->MouseMove({300, 100});
    EXPECT_TRUE(tool.Pixels().pixels != before.pixels); // the inverted band shows
    tool.viewer.host->MouseUp({300, 100});
    // What shows now is what a fresh rendering of the image with the annotation shows.
    const platform::WindowPixels after = tool.Pixels();
    EXPECT_TRUE(after.pixels != before.pixels);
    EXPECT_TRUE(after.pixels == tool.FreshlyRenderedPixels().pixels);
}

TEST_F(BearingToolTest, WithoutAnImageNothingFires) {
    tool.SetTool(BearingTool);
    tool.viewer.ClearEvents();
    tool.viewer.host->Drag({100, 100}, {300, 100}, 3);
    EXPECT_TRUE(tool.viewer.Events().empty());
    EXPECT_TRUE(tool.viewer.Control().GetAnnotations().empty());
}

} // namespace
