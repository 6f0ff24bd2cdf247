// The navigate model over the sample scene's ground: legs walked from the end of the walk,
// stepping along the walk, and cutting it back at a press after stepping back. Lengths against
// GeographicLib's geodesics on GRS80.
#include "control/tools/navigate/NavigateTool.h"
#include "tools/samples/SampleImages.h"
#include "tools/samples/SampleScene.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <numbers>
#include <utility>
#include <vector>

using namespace QuorvantelInternalUseOnlyTypes;

namespace {

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// Location holds angles in radians, with y as latitude and x as longitude; Inverse takes latitude
// before longitude, so each y is passed ahead of its x, and it writes the distance into metres.
double GeodesicMetres(const Location& p, const Location& q) {
    // GRS80's semi-major axis and flattening; static, so the geodesic is built once and shared by
    // every call.
    static const GeographicLib::Geodesic grs80{6378137.0, 1.0 / 298.257222101};
    double metres = 0.0;
    grs80.Inverse(Degrees(p.y), Degrees(p.x), Degrees(q.y), Degrees(q.x), metres);
    return metres;
}

// Gives a zero sample spacing and no elevation anywhere, and records the length after each
// ComputeSegments, so reported lists one value per computation in order.
class TestNavigateTool : public NavigateTool {
public:
    using NavigateTool::NavigateTool;
    using NavigateTool::SetEnd;

    LengthMeasure GetSampleSpacing(const Location&) override { return {LengthMetre, 0.0}; }
    bool GetElevationAt(const Location&, LengthMeasure&) override { return false; }
    void ComputeSegments(bool commit, bool finish) override {
        NavigateTool::ComputeSegments(commit, finish);
        // Read after the base call has updated currentLength, not before.
        reported.push_back(currentLength.Get(LengthMetre));
    }

    std::vector<double> reported;
};

class NavigateToolTest : public ::testing::Test {
protected:
    Location At(double east, double north) const { return scene.ToGround({east, north}); }

    // A drag as the user interface makes it: press, a line move, release.
    void Leg(double east, double north) {
        tool.StartAt(At(east, north));
        tool.SetEnd(tool.GetStart());
        tool.SetLineMode();
        tool.MoveTo(At(east, north));
        tool.EndAt(At(east, north));
    }
    // The i + 1 < size test leaves an empty or one-point path at 0 without unsigned underflow.
    double Walked(const std::vector<std::pair<double, double>>& path) const {
        double sum = 0.0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            sum += GeodesicMetres(At(path[i].first, path[i].second),
                                  At(path[i + 1].first, path[i + 1].second));
        return sum;
    }
    double Length() const { return tool.GetCurrentLength().Get(LengthMetre); }

    // Declared before tool, which is built from the scene's coordinate system; members are
    // initialised in declaration order.
    sampleimages::GroundScene scene{sampleimages::StandardOrigin()};
    TestNavigateTool tool{scene.GetCoordSys()};
};

} // namespace

TEST_F(NavigateToolTest, EveryLegGoesOnFromTheEndOfTheWalk) {
    EXPECT_EQ(tool.GetMeasureCode(), MeasureWalkingMan);
    tool.RestartAt(At(0, 0));
    // A restart computes once, at length 0.
    EXPECT_EQ(tool.reported, std::vector<double>{0.0});
    Leg(30, 40);
    Leg(30, 100);
    EXPECT_NEAR(Length(), Walked({{0, 0}, {30, 40}, {30, 100}}), 1e-3);
    // The origin plus one point per leg.
    ASSERT_EQ(tool.GetPoints().size(), 3u);
    EXPECT_EQ(tool.GetPosition(), At(30, 100));
    EXPECT_EQ(tool.GetStepIndex(), 2u);
    // The heading runs from the walk's origin to the end point the release found.
    EXPECT_NEAR(tool.GetHeading().Get(AngleDegree, true), Degrees(std::atan2(30.0, 100.0)), 0.01);
    EXPECT_FALSE(tool.GetHeadingMode());
}

TEST_F(NavigateToolTest, StepsMoveAlongTheWalkAndAPressCutsItBack) {
    tool.RestartAt(At(0, 0));
    Leg(10, 0);
    Leg(20, 0);
    Leg(30, 0);
    // At the last point, stepping forward or to the last fails and moves nothing.
    EXPECT_FALSE(tool.StepForward());
    EXPECT_FALSE(tool.StepToLast());
    EXPECT_TRUE(tool.StepBack());
    EXPECT_EQ(tool.GetPosition(), At(20, 0));
    EXPECT_TRUE(tool.StepBack());
    EXPECT_EQ(tool.GetPosition(), At(10, 0));
    EXPECT_TRUE(tool.StepForward());
    EXPECT_EQ(tool.GetPosition(), At(20, 0));
    EXPECT_TRUE(tool.StepToLast());
    EXPECT_EQ(tool.GetPosition(), At(30, 0));
    EXPECT_TRUE(tool.StepToFirst());
    EXPECT_EQ(tool.GetPosition(), At(0, 0));
    EXPECT_FALSE(tool.StepToFirst());
    EXPECT_FALSE(tool.StepBack());
    // Two points forward, then a new leg from there: the later points are gone.
    EXPECT_TRUE(tool.StepForward());
    // One step from (0, 0) stands at (10, 0); this leg drops (20, 0) and (30, 0), so the walk is
    // (0, 0), (10, 0), (10, 50).
    Leg(10, 50);
    ASSERT_EQ(tool.GetPoints().size(), 3u);
    EXPECT_NEAR(Length(), Walked({{0, 0}, {10, 0}, {10, 50}}), 1e-3);
}

TEST_F(NavigateToolTest, ARestartAndAResetStartFromZero) {
    tool.RestartAt(At(0, 0));
    Leg(0, 80);
    tool.reported.clear();
    tool.Reset();
    // Reset computes once more at 0 and keeps only the last point, (0, 80), as the new start.
    EXPECT_EQ(tool.reported, std::vector<double>{0.0});
    ASSERT_EQ(tool.GetPoints().size(), 1u);
    EXPECT_EQ(tool.GetPoints()[0], At(0, 80));
    Leg(0, 90);
    EXPECT_NEAR(Length(), Walked({{0, 80}, {0, 90}}), 1e-3);
}

TEST_F(NavigateToolTest, AWalkWithoutAPlaceStartsAtThePressedPoint) {
    // With no walk, the first leg has no place to go on from; the next press fixes both origins at
    // its point.
    tool.ClearWalk();
    Leg(50, 50);
    tool.StartAt(At(50, 50));
    EXPECT_EQ(tool.GetPathOrigin(), At(50, 50));
    EXPECT_EQ(tool.GetWalkOrigin(), At(50, 50));
    tool.SetEnd(tool.GetStart());
    tool.SetLineMode();
    tool.MoveTo(At(50, 70));
    tool.EndAt(At(50, 70));
    // One leg of 20 m north from the pressed point.
    EXPECT_NEAR(Length(), Walked({{50, 50}, {50, 70}}), 1e-3);
}
