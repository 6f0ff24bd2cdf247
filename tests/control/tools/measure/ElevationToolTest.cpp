// The elevation tool driven through the headless host on ortho samples with a sloped terrain
// grid (rising 1 m in 10 to the east), without one, and without an image; and the slope modes
// of its model.
#include "control/events/ControlEvents.h"
#include "drawing/annotations/LineAnnotation.h"
#include "tests/control/tools/support/ToolInHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using tooltest::ElevationEvent;
using tooltest::ToolInHost;

constexpr int ElevationTool = 7;
constexpr DISPID BearingEvent = ControlEvents::EventId::Bearing;

class ElevationToolTest : public ::testing::Test {
protected:
    void LoadSloped() {
        sampleimages::SampleRequest spec = tooltest::OrthoSample(L"sloped", 0.5);
        spec.elevation = terrain;
        sample = tool.Load(spec);
    }
    // The terrain's elevation under a window point.
    double TerrainAt(POINT point) {
        return terrain.ElevationAt(sample.scene->ToLocal(tool.GroundAt(point)));
    }

    sampleimages::ElevationSetup terrain{250.0, 0.1, 0.0};
    ToolInHost tool;
    sampleimages::SampleResult sample;
};

TEST_F(ElevationToolTest, PressAndDragReportTheTerrainUnderThePointer) {
    LoadSloped();
    tool.SetTool(ElevationTool);
    const POINT points[] = {{100, 150}, {200, 100}, {300, 250}};
    tool.viewer.host->MouseDown(points[0]);
    tool.viewer.host->MouseMove(points[1]);
    tool.viewer.host->MouseMove(points[2]);
    tool.viewer.host->MouseUp(points[2]);
    const std::vector<double> elevations = tool.ValuesOf(ElevationEvent);
    ASSERT_EQ(elevations.size(), 4u);
    EXPECT_NEAR(elevations[0], TerrainAt(points[0]), 0.01);
    EXPECT_NEAR(elevations[1], TerrainAt(points[1]), 0.01);
    EXPECT_NEAR(elevations[2], TerrainAt(points[2]), 0.01);
    EXPECT_NEAR(elevations[3], TerrainAt(points[2]), 0.01);
    // A point at the release, and the crosshair there.
    ASSERT_EQ(tool.viewer.Control().GetAnnotations().size(), 1u);
    const Location end = tool.GroundAt(points[2]);
    EXPECT_NEAR(tool.viewer.Control().GetCrosshair().x, end.x, 1e-12);
    EXPECT_NEAR(tool.viewer.Control().GetCrosshair().y, end.y, 1e-12);
}

TEST_F(ElevationToolTest, CtrlAtThePressTakesABaseAndTheDragReportsTheRise) {
    LoadSloped();
    tool.SetTool(ElevationTool);
    const POINT base{90, 150};
    // The press computes with its own Ctrl state: it takes the base.
    tool.viewer.host->MouseDown(base, MK_CONTROL);
    tool.viewer.host->MouseMove({100, 150}, MK_CONTROL);
    tool.viewer.host->MouseMove({200, 150}, MK_CONTROL);
    tool.viewer.host->MouseMove({300, 120}, MK_CONTROL);
    tool.viewer.host->MouseUp({300, 120});
    const std::vector<double> values = tool.ValuesOf(ElevationEvent);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_NEAR(values[0], 0.0, 1e-9);
    EXPECT_NEAR(values[1], 0.5, 0.01); // 10 pixels of half a metre east
    EXPECT_NEAR(values[2], 5.5, 0.01);
    EXPECT_NEAR(values[3], 10.5, 0.01);
    EXPECT_NEAR(values[4], 10.5, 0.01); // the release keeps the base

    // One line from the release point to the base.
    using QuorvantelInternalUseOnlyAnnotation::LineAnnotation;
    ASSERT_EQ(tool.viewer.Control().GetAnnotations().size(), 1u);
    const auto* line =
        dynamic_cast<const LineAnnotation*>(tool.viewer.Control().GetAnnotations()[0].get());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_NEAR(line->points[1].x, tool.GroundAt(base).x, 1e-12);
    EXPECT_NEAR(line->points[0].x, tool.GroundAt({300, 120}).x, 1e-12);
}

TEST_F(ElevationToolTest, AMoveComputesWithTheCtrlStateOfTheMessageBeforeIt) {
    LoadSloped();
    tool.SetTool(ElevationTool);
    tool.viewer.host->MouseDown({90, 150});
    tool.viewer.host->MouseMove({100, 150}, MK_CONTROL); // still without Ctrl
    tool.viewer.host->MouseMove({200, 150}, MK_CONTROL); // takes the base
    tool.viewer.host->MouseMove({300, 150});             // still with Ctrl: the rise
    tool.viewer.host->MouseMove({250, 150});             // without: the elevation again
    tool.viewer.host->MouseUp({250, 150});
    const std::vector<double> values = tool.ValuesOf(ElevationEvent);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NEAR(values[0], TerrainAt({90, 150}), 0.01);
    EXPECT_NEAR(values[1], TerrainAt({100, 150}), 0.01);
    EXPECT_NEAR(values[2], 0.0, 1e-9);
    EXPECT_NEAR(values[3], 5.0, 0.01);
    EXPECT_NEAR(values[4], TerrainAt({250, 150}), 0.01);
    EXPECT_NEAR(values[5], TerrainAt({250, 150}), 0.01);
}

TEST_F(ElevationToolTest, APressAfterARiseStartsANewMeasurement) {
    LoadSloped();
    tool.SetTool(ElevationTool);
    // A rise dragged and released with Ctrl held, then a plain click elsewhere.
    tool.viewer.host->Drag({90, 150}, {300, 150}, 21, MK_CONTROL);
    ASSERT_EQ(tool.viewer.Control().GetAnnotations().size(), 1u);
    tool.viewer.ClearEvents();
    const POINT click{250, 220};
    tool.viewer.host->Click(click);
    tool.viewer.host->Pump();
    const std::vector<double> values = tool.ValuesOf(ElevationEvent);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(TerrainAt(click), 253.0, 0.01);
    EXPECT_NEAR(values[0], TerrainAt(click), 0.01);
    EXPECT_NEAR(values[1], TerrainAt(click), 0.01);

    // The window shows what a control that only got the click shows: no line from the old
    // base, drawn or annotated.
    ToolInHost fresh;
    sampleimages::SampleRequest spec = tooltest::OrthoSample(L"sloped", 0.5);
    spec.elevation = terrain;
    fresh.Load(spec);
    fresh.SetTool(ElevationTool);
    fresh.viewer.host->Click(click);
    fresh.viewer.host->Pump();
    EXPECT_EQ(fresh.ValuesOf(ElevationEvent), values);
    const platform::WindowPixels expected = fresh.Pixels();
    const platform::WindowPixels actual = tool.Pixels();
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_TRUE(actual.pixels == expected.pixels);
}

TEST_F(ElevationToolTest, WithoutElevationDataOrWithoutAnImageNothingFires) {
    tool.SetTool(ElevationTool);
    tool.viewer.host->Drag({100, 100}, {300, 200}, 2);
    EXPECT_TRUE(tool.viewer.Events().empty()) << ::testing::PrintToString(tool.viewer.Events());

    tool.Load(tooltest::OrthoSample(L"bare", 0.5));
    tool.viewer.host->Advance(1000);
    tool.viewer.host->Drag({100, 100}, {300, 200}, 2, MK_CONTROL);
    EXPECT_TRUE(tool.ValuesOf(ElevationEvent).empty());
    EXPECT_TRUE(tool.ValuesOf(BearingEvent).empty());
    EXPECT_NE(tool.viewer.Control().GetLastErrorString().find(
                  L"Unable to retreive elevation from image."),
              std::wstring::npos);
}

// A model answering a plane rising 1 m per 100 m east of longitude 0, in metres.
class PlaneElevationTool : public QuorvantelInternalUseOnlyTypes::ElevationTool {
public:
    explicit PlaneElevationTool(int mode) : ElevationTool(mode) {}
    bool GetElevationAt(const Location& point, LengthMeasure& elevation) override {
        if (point.x < 0.0)
            return false;
        elevation = LengthMeasure(LengthMetre,
                                  coordSys.Distance({0.0, point.y}, point).Get(LengthMetre) * 0.01);
        return true;
    }
};

TEST(ElevationToolModelTest, ModesGiveRiseSlopeAndAngle) {
    using namespace QuorvantelInternalUseOnlyTypes;
    const Location base(0.001, 0.7);
    const Location east(0.002, 0.7);
    struct Case {
        int mode;
        int kind;
        double value; // of the kind's quantity, for a run r and a rise r / 100
    };
    const Case cases[] = {
        {ElevationRise, ElevationLengthResult, -1.0},
        {ElevationPercentSlope, ElevationPercentResult, 1.0},
        {ElevationRunOverRise, ElevationLengthResult, 100.0},
        {ElevationRiseOverRun, ElevationLengthResult, 0.01},
        {ElevationSlopeAngle, ElevationAngleResult, std::atan(0.01)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PlaneElevationTool tool(c.mode);
        tool.SetCtrlFlag(true);
        tool.StartAt(base);
        EXPECT_TRUE(tool.IsBaseSet());
        tool.MoveTo(east);
        const double run = tool.GetCoordSys().Distance(base, east).Get(LengthMetre);
        EXPECT_EQ(tool.GetResultKind(), c.kind);
        switch (c.kind) {
        case ElevationPercentResult:
            EXPECT_NEAR(tool.GetPercent(), c.value, c.value * 1e-4);
            break;
        case ElevationAngleResult:
            EXPECT_NEAR(tool.GetAngle().Get(AngleRadian, false), c.value, c.value * 1e-4);
            break;
        default:
            const double expected = c.value < 0 ? run / 100.0 : c.value;
            EXPECT_NEAR(tool.GetResult().Get(LengthMetre), expected, expected * 1e-4);
            break;
        }
    }
}

TEST(ElevationToolModelTest, BaseWaitsForDataAndGoesWithoutTheFlag) {
    PlaneElevationTool tool(QuorvantelInternalUseOnlyTypes::ElevationRise);
    tool.SetCtrlFlag(true);
    tool.StartAt({-0.001, 0.7}); // no data: no base, the no-elevation result
    EXPECT_FALSE(tool.IsBaseSet());
    EXPECT_EQ(tool.GetResult().Get(LengthMetre), -9999.0);
    tool.MoveTo({0.001, 0.7});
    EXPECT_TRUE(tool.IsBaseSet());
    tool.MoveTo({-0.002, 0.7}); // no data keeps the base
    EXPECT_TRUE(tool.IsBaseSet());
    tool.EndAt({0.002, 0.7});
    EXPECT_TRUE(tool.IsBaseSet());
    tool.SetCtrlFlag(false);
    tool.MoveTo({0.002, 0.7});
    EXPECT_FALSE(tool.IsBaseSet());
    EXPECT_GT(tool.GetResult().Get(LengthMetre), 50.0); // the elevation itself again
}

} // namespace
