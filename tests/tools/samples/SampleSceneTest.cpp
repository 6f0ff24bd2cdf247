/*
 * Tests GroundScene, a local east/north frame in metres tied to a ground origin: grid crossings
 * and line points checked against the coordinate system's own geodesic distance, the round trip
 * between local points and ground locations, the ground corners of a box footprint, the colouring
 * of grid lines, ground and north arrow, and the clearance of every feature from the lines through
 * (5, 5). Each test gets a fresh fixture built at StandardOrigin, so changes such as SetLineWidth
 * never leak between tests.
 */
#include "tools/samples/SampleScene.h"
#include "tools/samples/SampleImages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sampleimages;

namespace {

class SampleSceneTest : public ::testing::Test {
protected:
    // Measures with the coordinate system's geodesic distance rather than the local frame, so the
    // checks test the frame against the geodesy.
    double Metres(const Location& a, const Location& b) const {
        return scene.GetCoordSys().Distance(a, b).Get(LengthMetre);
    }

    GroundScene scene{StandardOrigin()};
};

TEST_F(SampleSceneTest, GridCrossingsLieTheirSpacingApartByTheGeodesy) {
    // Reference: the spacing itself; the frame is the tangent plane, good to 1 cm in 500 m.
    EXPECT_NEAR(Metres(scene.GridCrossing(0, 0), scene.GridCrossing(1, 0)), 10.0, 1e-3);
    EXPECT_NEAR(Metres(scene.GridCrossing(0, 0), scene.GridCrossing(0, 1)), 10.0, 1e-3);
    // Tolerances grow with the span: crossings seven apart at 10 m spacing give 70 m, and crossing
    // (30, 40) lies 300 m east and 400 m north, so 500 m away.
    EXPECT_NEAR(Metres(scene.GridCrossing(-3, 2), scene.GridCrossing(4, 2)), 70.0, 1e-2);
    EXPECT_NEAR(Metres(scene.GridCrossing(0, 0), scene.GridCrossing(30, 40)), 500.0, 2e-2);
    EXPECT_NEAR(Metres(scene.NorthSouthLinePoint(2, -7.0), scene.NorthSouthLinePoint(5, -7.0)),
                30.0, 1e-2);
    EXPECT_NEAR(Metres(scene.EastWestLinePoint(-1, 3.0), scene.EastWestLinePoint(1, 3.0)), 20.0,
                1e-2);
}

TEST_F(SampleSceneTest, LocalFrameAgreesWithTheGeodesicOffsets) {
    for (const LocalPoint point : {LocalPoint{120.0, -80.0}, LocalPoint{-300.0, 250.0}}) {
        LengthMeasure east;
        LengthMeasure north;
        // The geodesic offsets only need to agree within 2 cm, while the ToGround and ToLocal
        // round trip must return the point within a micrometre.
        scene.GetCoordSys().GetOffsets(scene.GetOrigin(), scene.ToGround(point), east, north,
                                       false);
        EXPECT_NEAR(east.Get(LengthMetre), point.east, 0.02);
        EXPECT_NEAR(north.Get(LengthMetre), point.north, 0.02);
        const LocalPoint back = scene.ToLocal(scene.ToGround(point));
        EXPECT_NEAR(back.east, point.east, 1e-6);
        EXPECT_NEAR(back.north, point.north, 1e-6);
    }
}

TEST_F(SampleSceneTest, BoxCornersAreTheFootprintInGroundLocations) {
    // at() throws if the scene has fewer than two boxes, so the test fails loudly instead of
    // reading past the end.
    const SceneBox& box = scene.GetBoxes().at(1);
    const auto corners = scene.BoxCorners(1);
    // Corners run west to east first, then south to north, so corner 2 is the north-east corner.
    EXPECT_NEAR(Metres(corners[0], corners[1]), box.east - box.west, 1e-3);
    EXPECT_NEAR(Metres(corners[1], corners[2]), box.north - box.south, 1e-3);
    const LocalPoint northEast = scene.ToLocal(corners[2]);
    EXPECT_NEAR(northEast.east, box.east, 1e-6);
    EXPECT_NEAR(northEast.north, box.north, 1e-6);
    // An index equal to the box count is rejected with std::out_of_range.
    EXPECT_THROW(scene.BoxCorners(scene.GetBoxes().size()), std::out_of_range);
}

TEST_F(SampleSceneTest, GroundColourTellsLinesArrowAndGround) {
    scene.SetLineWidth(2.0);
    struct Case {
        LocalPoint point;
        bool line;
    };
    // With a width of 2 m the cases put the edge between 0.99 and 1.01 m from a multiple of 10 m:
    // 10.9 and -29.1 are on a line, 1.01 and -21.2 are not.
    const Case cases[] = {
        {{0.0, 5.0}, true},  {{10.9, 5.0}, true},  {{-21.2, 5.0}, false}, {{5.0, -29.1}, true},
        {{5.0, 5.0}, false}, {{1.01, 4.0}, false}, {{-45.0, 1.2}, false}, {{-45.0, 0.99}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scene.IsOnGridLine(c.point), c.line) << c.point.east << ", " << c.point.north;
        const Bgr colour = scene.GroundColour(c.point);
        // Only the red channel is compared, enough to tell line colour from ground colour.
        EXPECT_EQ(colour.red, c.line ? GroundScene::LineDark.red : GroundScene::GroundLight.red);
    }
    const NorthArrow& arrow = scene.GetArrow();
    // The arrow points north, so its tip is half its length north of the centre.
    const double tip = arrow.centre.north + arrow.length * 0.5;
    EXPECT_TRUE(scene.IsOnArrow({arrow.centre.east, tip - 0.1}));
    EXPECT_FALSE(scene.IsOnArrow({arrow.centre.east, tip + 0.1}));
    // The head is wider than the shaft.
    EXPECT_TRUE(scene.IsOnArrow({arrow.centre.east + 3.0, tip - arrow.headLength + 0.2}));
    EXPECT_FALSE(scene.IsOnArrow({arrow.centre.east + 3.0, arrow.centre.north}));
    EXPECT_EQ(scene.GroundColour({arrow.centre.east, arrow.centre.north}).red, arrow.colour.red);
}

TEST_F(SampleSceneTest, FeaturesStayClearOfTheScanLinesThroughTheViewCentre) {
    // A box leans by up to its height in a 45 degree view; the arrow lies flat.
    for (const SceneBox& box : scene.GetBoxes()) {
        // A 45 degree view displaces a box top by its height, plus 5 m of room, so each box must
        // lie wholly on one side of east 5 and of north 5 by that margin.
        const double margin = box.height + 5.0;
        EXPECT_TRUE(box.west - margin > 5.0 || box.east + margin < 5.0);
        EXPECT_TRUE(box.south - margin > 5.0 || box.north + margin < 5.0);
    }
    const NorthArrow& arrow = scene.GetArrow();
    EXPECT_GT(std::fabs(arrow.centre.east - 5.0), arrow.headWidth);
    EXPECT_GT(std::fabs(arrow.centre.north - 5.0), arrow.length);
}

} // namespace
