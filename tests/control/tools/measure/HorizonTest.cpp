// The tools on an oblique image whose horizon is in view: a pixel above the horizon has no
// ground point in front of the camera, so the measuring tools hold their last ground point
// there and a click there starts nothing.
#include "drawing/annotations/LineAnnotation.h"
#include "tests/control/tools/support/ToolInHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using tooltest::ToolInHost;
using viewertest::EventValue;

constexpr DISPID DoSetCrosshairLocationId = 14;

// A single-tilt camera 500 m up, looking 3 degrees down through a 150 mm lens onto a 36 x 27 mm
// focal plane of 400 x 300 pixels, shown whole in the 400 x 300 window. The level ray lies
// 150 tan(3 degrees) = 7.86 mm above the centre: at row 150 - 7.86 x 400 / 36 = 62.7. Row 100
// sees the ground 1.28 degrees down, 22 km away; rows 30 and 5 see the sky.
constexpr POINT Near{200, 250};
constexpr POINT Far{200, 100};
constexpr POINT Sky{200, 30};
constexpr POINT HighSky{200, 5};

class HorizonTest : public ::testing::Test {
protected:
    void SetUp() override {
        sampleimages::SampleRequest spec = viewertest::ObliqueSample(L"horizon", 400, 300);
        sampleimages::CameraSetup camera;
        camera.tilt = 3.0;
        spec.model = camera;
        sample = tool.Load(spec);
        // A crosshair on the ground, where the navigate tool's walk starts.
        const Location near = tool.GroundAt(Near);
        tool.viewer.CallI4(DoSetCrosshairLocationId,
                           {ScopedVariant::R8(near.y), ScopedVariant::R8(near.x)});
        tool.viewer.host->Pump();
    }

    // The points of the line annotations, in order.
    std::vector<Location> AnnotatedPoints() const {
        std::vector<Location> points;
        for (const auto& annotation : tool.viewer.Control().GetAnnotations())
            if (const auto* line =
                    dynamic_cast<const QuorvantelInternalUseOnlyAnnotation::LineAnnotation*>(
                        annotation.get()))
                points.insert(points.end(), line->points.begin(), line->points.end());
        return points;
    }

    // A drag from the press through the moves to the release, well after the last click.
    void Drag(const std::vector<POINT>& path) {
        tool.viewer.host->Advance(2000);
        tool.viewer.host->MouseDown(path.front());
        for (std::size_t i = 1; i < path.size(); ++i)
            tool.viewer.host->MouseMove(path[i]);
        tool.viewer.host->MouseUp(path.back());
        tool.viewer.host->Pump();
    }

    ToolInHost tool;
    sampleimages::SampleResult sample;
};

struct Outcome {
    std::vector<EventValue> events;
    std::vector<Location> annotated;
    Location crosshair;
};

TEST_F(HorizonTest, ADragOnAboveTheHorizonEndsAtItsLastGroundPoint) {
    ASSERT_FALSE(sample.camera->IsBehindCamera(tool.GroundAt(Far)));
    for (int type : {2, 3, 4, 5, 7}) {
        SCOPED_TRACE(testing::Message() << "tool " << type);
        tool.SetTool(type);
        const auto measure = [&](const std::vector<POINT>& path) {
            tool.viewer.ClearEvents();
            Drag(path);
            return Outcome{tool.viewer.Events(), AnnotatedPoints(),
                           tool.viewer.Control().GetCrosshair()};
        };
        // Each measured after the same one, which a press may refer to.
        (void)measure({Near, Far});
        const Outcome stopped = measure({Near, Far});
        const Outcome onward = measure({Near, Far, Sky, HighSky});
        EXPECT_EQ(onward.events, stopped.events);
        EXPECT_EQ(onward.annotated, stopped.annotated);
        EXPECT_EQ(onward.crosshair, stopped.crosshair);
    }
}

TEST_F(HorizonTest, AClickAboveTheHorizonDoesNothing) {
    for (int type : {1, 2, 3, 4, 5, 7, 8}) {
        SCOPED_TRACE(testing::Message() << "tool " << type);
        tool.SetTool(type);
        const Location crosshair = tool.viewer.Control().GetCrosshair();
        tool.viewer.ClearEvents();
        tool.viewer.host->Advance(2000);
        tool.viewer.host->Click(Sky);
        tool.viewer.host->Pump();
        EXPECT_EQ(tool.viewer.Events(), std::vector<EventValue>{});
        EXPECT_EQ(tool.viewer.Control().GetCrosshair(), crosshair);
        EXPECT_EQ(tool.viewer.Control().GetImagePath(), sample.imagePath);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(HorizonTest, AClickAboveTheHorizonBringsNoClearedMeasurementBack) {
    for (int type : {2, 3, 4, 5, 7, 8}) {
        SCOPED_TRACE(testing::Message() << "tool " << type);
        tool.SetTool(type);
        Drag({Near, Far});
        ASSERT_FALSE(tool.viewer.Control().GetAnnotations().empty());
        // Choosing the tool again clears its measurement from the window.
        tool.SetTool(type);
        ASSERT_TRUE(tool.viewer.Control().GetAnnotations().empty());
        tool.viewer.host->Advance(2000);
        tool.viewer.host->Click(Sky);
        tool.viewer.host->Pump();
        EXPECT_TRUE(tool.viewer.Control().GetAnnotations().empty());
    }
}

} // namespace
