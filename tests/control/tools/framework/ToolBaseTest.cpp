/*
 * Tests the ToolBase model over a sample ground scene, writing every point as local east and north
 * offsets that the scene turns into ground Locations. They cover the start and end points a
 * gesture sets, the corners of boxes and parallelograms, the codes and texts of the two annotation
 * failures, the table from measure codes to length and area events, and the codes the plain tool
 * models carry.
 */
#include "control/tools/framework/ToolBase.h"
#include "control/tools/framework/MeasureCode.h"
#include "tools/samples/SampleImages.h"
#include "tools/samples/SampleScene.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>

using namespace QuorvantelInternalUseOnlyTypes;

namespace {

// The tool is built from the scene's coordinate system. Because members start in declaration
// order, the scene must stay declared before the tool.
class ToolBaseTest : public ::testing::Test {
protected:
    Location At(double east, double north) const { return scene.ToGround({east, north}); }
    // Compares in the scene's local frame, not as raw Locations, so the 0.01 tolerance applies to
    // east and north offsets.
    void ExpectNear(const Location& actual, const Location& expected) const {
        EXPECT_NEAR(scene.ToLocal(actual).east, scene.ToLocal(expected).east, 0.01);
        EXPECT_NEAR(scene.ToLocal(actual).north, scene.ToLocal(expected).north, 0.01);
    }

    sampleimages::GroundScene scene{sampleimages::StandardOrigin()};
    ToolBase tool{scene.GetCoordSys(), MeasureDistance};
};

TEST_F(ToolBaseTest, PointsMoveWithTheGestureAndResetForgetsTheEnd) {
    EXPECT_FALSE(tool.HasEnd());
    tool.StartAt(At(1, 2));
    // StartAt alone leaves the tool without an end; only the first MoveTo gives it one.
    EXPECT_FALSE(tool.HasEnd());
    tool.MoveTo(At(3, 4));
    EXPECT_TRUE(tool.HasEnd());
    tool.EndAt(At(5, 6));
    EXPECT_EQ(tool.GetStart(), At(1, 2));
    EXPECT_EQ(tool.GetEnd(), At(5, 6));
    tool.Reset();
    EXPECT_FALSE(tool.HasEnd());
    // Reset clears the start as well as the end, back to a default Location.
    EXPECT_EQ(tool.GetStart(), Location());
    EXPECT_EQ(tool.GetEnd(), Location());
}

// Angles whose sine or cosine vanishes give the axis-aligned box, as no angle does.
TEST_F(ToolBaseTest, BoxCornersAlongTheAxesWithoutATurn) {
    const Location a = At(30, -10);
    const Location b = At(-20, 15);
    // The expected corners come from the minimum and maximum of each axis, whichever point holds
    // them: east -20 to 30 and north -10 to 15, listed west-south, west-north, east-north,
    // east-south.
    const ToolBase::Corners expected = {At(-20, -10), At(-20, 15), At(30, 15), At(30, -10)};
    // The empty optional and each quarter turn from 0 to 3π/2 must all give the same axis-aligned
    // box.
    for (const std::optional<AngleMeasure>& angle :
         {std::optional<AngleMeasure>(), std::optional(AngleMeasure(0.0)),
          std::optional(AngleMeasure(std::numbers::pi / 2)),
          std::optional(AngleMeasure(std::numbers::pi)),
          std::optional(AngleMeasure(3 * std::numbers::pi / 2))}) {
        const ToolBase::Corners corners = tool.BoxCorners(a, b, angle);
        for (int i = 0; i < 4; ++i)
            ExpectNear(corners[i], expected[i]);
    }
}

TEST_F(ToolBaseTest, ParallelogramCornersCarryTheSecondSideToTheFirstCorner) {
    // The missing corner is the first point plus the third minus the second: (0,0) + (50−40, 20−0)
    // = (10,20). The corners come back as first, that new corner, third, second.
    const ToolBase::Corners corners = tool.ParallelogramCorners(At(0, 0), At(40, 0), At(50, 20));
    ExpectNear(corners[0], At(0, 0));
    ExpectNear(corners[1], At(10, 20));
    ExpectNear(corners[2], At(50, 20));
    ExpectNear(corners[3], At(40, 0));
}

TEST_F(ToolBaseTest, AnnotationFailuresCarryTheTypesCodesAndTexts) {
    const ReturnStatusPoolPtr memory = ToolBase::NotEnoughMemory();
    EXPECT_EQ(memory.Code(), 21002);
    EXPECT_EQ(memory.Message(), L"Not enough memory to satisfy the request.");
    const ReturnStatusPoolPtr caught = ToolBase::ExceptionCaught();
    EXPECT_EQ(caught.Code(), 21034);
    EXPECT_EQ(caught.Message(), L"An exception was caught.");
}

// Only MeasureHeight and MeasureArea give an area event, and it equals their length event. Codes
// not in the table, such as 0 and -1, give NoEvent for both.
TEST(MeasureCodeTest, EachCodeSelectsItsEvents) {
    namespace Event = ControlEvents::EventId;
    using ControlEvents::NoEvent;
    struct Row {
        int code;
        DISPID length;
        DISPID area;
    };
    const Row rows[] = {
        {MeasureDistance, Event::Distance, NoEvent},
        {MeasureHeight, Event::Height, Event::Height},
        {MeasureElevation, Event::Elevation, NoEvent},
        {MeasureArea, Event::Area, Event::Area},
        {MeasureWalkingMan, Event::WalkingMan, NoEvent},
        {MeasureMosaic, NoEvent, NoEvent},
        {MeasurePan, NoEvent, NoEvent},
        {MeasureZoom, NoEvent, NoEvent},
        {MeasureBearing, NoEvent, NoEvent},
        {MeasureExtract, NoEvent, NoEvent},
        {0, NoEvent, NoEvent},
        {-1, NoEvent, NoEvent},
    };
    for (const Row& row : rows) {
        // Streaming the code names the failing row in the message.
        EXPECT_EQ(LengthEventOf(row.code), row.length) << row.code;
        EXPECT_EQ(AreaEventOf(row.code), row.area) << row.code;
    }
}

TEST(PlainToolModelsTest, CarryTheirMeasureCodes) {
    EXPECT_EQ(MosaicTool().GetMeasureCode(), 5);
    EXPECT_EQ(PanTool().GetMeasureCode(), 6);
    EXPECT_EQ(ZoomTool().GetMeasureCode(), 7);
    EXPECT_EQ(ExtractTool().GetMeasureCode(), 25);
}

} // namespace
