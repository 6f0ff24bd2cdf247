// The distance-family model over the sample scene's ground, against GeographicLib's exact
// geodesics on the same ellipsoid (GRS80).
#include "control/tools/distance/DistanceTool.h"
#include "tools/samples/SampleImages.h"
#include "tools/samples/SampleScene.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

using namespace QuorvantelInternalUseOnlyTypes;

namespace {

// Converts the radian coordinates a Location holds into the degrees GeographicLib takes.
double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// This is the reference length: the ellipsoidal distance between two ground points, with y used as
// latitude and x as longitude. The ellipsoid is a function-local static, so it is built on the
// first call and reused after that.
double GeodesicMetres(const Location& p, const Location& q) {
    // 6378137 m is the GRS80 equatorial radius and 1/298.257222101 is its flattening.
    static const GeographicLib::Geodesic grs80{6378137.0, 1.0 / 298.257222101};
    double metres = 0.0;
    // Inverse writes the distance into its last argument. No azimuths are asked for.
    grs80.Inverse(Degrees(p.y), Degrees(p.x), Degrees(q.y), Degrees(q.x), metres);
    return metres;
}

// The model with the two operations a user interface supplies, recording each recompute.
class TestDistanceTool : public DistanceTool {
public:
    using DistanceTool::DistanceTool;
    using DistanceTool::SetEnd;

    // Every point gets the one spacing a test stores. Leaving it at 0 lets the model choose, and
    // the terrain cases show that 0 gives 5 m samples.
    LengthMeasure GetSampleSpacing(const Location&) override { return spacing; }
    // Each query is counted, even one that fails. A value is reported only when a test has
    // installed an elevation function and that function returns a number. Otherwise value is left
    // untouched, and false tells the model there is no elevation there.
    bool GetElevationAt(const Location& point, LengthMeasure& value) override {
        ++elevationQueries;
        const std::optional<double> metres = elevation ? elevation(point) : std::nullopt;
        if (metres)
            value.SetMetres(*metres);
        return metres.has_value();
    }
    // The real recompute runs first, then its result is recorded: the area in area mode, the
    // current length otherwise. Tests use this to count recomputes and to read each value.
    void ComputeSegments(bool commit, bool finish) override {
        DistanceTool::ComputeSegments(commit, finish);
        recomputes.push_back(areaMode ? area.Get(AreaSquareMetre) : currentLength.Get(LengthMetre));
    }

    LengthMeasure spacing{LengthMetre, 0.0};
    // Empty by default, so every elevation query fails until a terrain test installs a function.
    std::function<std::optional<double>(const Location&)> elevation;
    int elevationQueries = 0;
    // Holds one entry per recompute, in call order. Tests clear it so they look only at later
    // calls.
    std::vector<double> recomputes;
};

class DistanceToolTest : public ::testing::Test {
protected:
    // Turns an offset in metres east and north of the scene origin into a ground Location.
    Location At(double east, double north) const { return scene.ToGround({east, north}); }

    // A press as the framework makes it: the model's start, then the end on the start.
    void Press(double east, double north) {
        tool.StartAt(At(east, north));
        // Setting the end to the start makes the new measurement begin as a zero-length segment.
        tool.SetEnd(tool.GetStart());
    }
    void Move(double east, double north) { tool.MoveTo(At(east, north)); }
    void Release(double east, double north) { tool.EndAt(At(east, north)); }
    double Length() const { return tool.GetCurrentLength().Get(LengthMetre); }
    double Area() const { return tool.GetArea().Get(AreaSquareMetre); }
    // Sums the geodesic lengths of consecutive legs of a path given in local metres. A path of
    // fewer than two points sums to 0. Writing i + 1 < size avoids an unsigned wrap on an empty
    // path.
    double Geodesic(const std::vector<std::pair<double, double>>& path) const {
        double sum = 0.0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i)
            sum += GeodesicMetres(At(path[i].first, path[i].second),
                                  At(path[i + 1].first, path[i + 1].second));
        return sum;
    }

    // The scene is declared before the tool, so it is constructed first and its coordinate system
    // exists when the tool is built.
    sampleimages::GroundScene scene{sampleimages::StandardOrigin()};
    TestDistanceTool tool{scene.GetCoordSys()};
};

// A press, a move and a release give a two-point line segment. Its length follows the current end,
// to within a millimetre of the geodesic.
TEST_F(DistanceToolTest, SegmentMeasuresTheGeodesicDistanceToTheRelease) {
    Press(-40, 10);
    Move(0, 0);
    EXPECT_NEAR(Length(), Geodesic({{-40, 10}, {0, 0}}), 1e-3);
    Release(35, -22);
    EXPECT_NEAR(Length(), Geodesic({{-40, 10}, {35, -22}}), 1e-3);
    ASSERT_EQ(tool.GetPoints().size(), 2u);
    EXPECT_EQ(tool.GetSegmentMode(), LineSegment);
}

TEST_F(DistanceToolTest, PressAndReleaseInPlaceGiveTwoEqualPointsAndZero) {
    Press(3, 4);
    Release(3, 4);
    ASSERT_EQ(tool.GetPoints().size(), 2u);
    EXPECT_EQ(tool.GetPoints()[0], tool.GetPoints()[1]);
    // Equal points must give exactly 0, not merely a small number.
    EXPECT_EQ(Length(), 0.0);
}

// The previous measurement's end is far away; the recompute at a fresh press still reads 0.
TEST_F(DistanceToolTest, FreshPressRecomputesZeroWhateverThePreviousEnd) {
    // StartAt is called alone here so that the single recompute it triggers is checked before
    // SetEnd runs.
    tool.StartAt(At(0, 0));
    ASSERT_EQ(tool.recomputes.size(), 1u);
    EXPECT_EQ(tool.recomputes[0], 0.0);
    tool.SetEnd(tool.GetStart());
    // The first measurement ends 300 m east, so the next press has a distant previous end.
    Move(300, 0);
    Release(300, 0);
    // Only the recomputes caused by the second press are examined.
    tool.recomputes.clear();
    tool.StartAt(At(-200, 50));
    ASSERT_EQ(tool.recomputes.size(), 1u);
    EXPECT_EQ(tool.recomputes[0], 0.0);
}

// With keep-result set, a press triggers no recompute and the model holds only the start point.
TEST_F(DistanceToolTest, KeepResultPressDoesNotRecompute) {
    tool.SetKeepResult(true);
    Press(0, 0);
    EXPECT_TRUE(tool.recomputes.empty());
    EXPECT_EQ(tool.GetPoints().size(), 1u);
}

TEST_F(DistanceToolTest, AddPointRequestMakesOneVertexPerRequest) {
    Press(0, 0);
    Move(20, 0);
    tool.SetAddPointRequest(true);
    Move(20, 15); // the end before this move becomes a vertex
    Move(20, 30); // the latch holds: no second vertex
    tool.SetAddPointRequest(false);
    Move(20, 40);
    Release(50, 40);
    const std::vector<Location>& points = tool.GetPoints();
    ASSERT_EQ(points.size(), 3u);
    // The vertex is (20, 0), the end before the requested move, not (20, 15). The ends at (20, 30)
    // and (20, 40) never become vertices.
    EXPECT_EQ(points[1], At(20, 0));
    EXPECT_NEAR(Length(), Geodesic({{0, 0}, {20, 0}, {50, 40}}), 1e-3);
    // After the release the committed length equals the whole path, to 1e-9.
    EXPECT_NEAR(tool.GetCommittedLength().Get(LengthMetre), Length(), 1e-9);
}

TEST_F(DistanceToolTest, CloseRequestAddsTheClosingSegment) {
    Press(0, 0);
    Move(30, 0);
    tool.SetAddPointRequest(true);
    // This move makes (30, 0) a vertex. The close request then appends the start again at the
    // release, giving start, vertex, end, start.
    Move(30, 20);
    tool.SetCloseRequest(true);
    Release(30, 20);
    const std::vector<Location>& points = tool.GetPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points.back(), points.front());
    EXPECT_NEAR(Length(), Geodesic({{0, 0}, {30, 0}, {30, 20}, {0, 0}}), 1e-3);
}

// In trace mode every move adds a point: the start plus three moves makes 4, and the release adds
// the fifth.
TEST_F(DistanceToolTest, TraceAddsEveryMoveAndCommitsItsLength) {
    Press(0, 0);
    tool.SetTraceMode();
    Move(5, 0);
    Move(10, 5);
    Move(10, 15);
    EXPECT_EQ(tool.GetPoints().size(), 4u);
    Release(12, 15);
    EXPECT_EQ(tool.GetPoints().size(), 5u);
    EXPECT_NEAR(Length(), Geodesic({{0, 0}, {5, 0}, {10, 5}, {10, 15}, {12, 15}}), 1e-3);
}

TEST_F(DistanceToolTest, ContinuedPressExtendsThePreviousPathFromItsEnd) {
    Press(0, 0);
    Move(40, 0);
    Release(40, 0);
    tool.SetContinuePath(true);
    Press(100, 100); // continues from (40, 0), not from the pressed point
    // A continued press switches the model to trace segments.
    EXPECT_EQ(tool.GetSegmentMode(), TraceSegment);
    EXPECT_EQ(tool.GetStart(), At(40, 0));
    Move(40, 30);
    Release(40, 30);
    // The path origin stays at the first measurement's start. The length sums both legs: 40 m
    // east, then 30 m north.
    EXPECT_EQ(tool.GetPathOrigin(), At(0, 0));
    EXPECT_NEAR(Length(), Geodesic({{0, 0}, {40, 0}, {40, 30}}), 1e-3);
}

// With no earlier path to extend, the continue flag leaves the start at the pressed point, and the
// recompute reads 0.
TEST_F(DistanceToolTest, FirstContinuedPressStartsAtThePressedPoint) {
    tool.SetContinuePath(true);
    tool.StartAt(At(7, 7));
    EXPECT_EQ(tool.GetStart(), At(7, 7));
    EXPECT_EQ(tool.recomputes.back(), 0.0);
}

TEST_F(DistanceToolTest, BoxInDistanceModeMeasuresThePerimeter) {
    Press(0, 0);
    Move(10, 0);
    tool.SetBoxRequest(true);
    Move(30, 0); // the corner: the first side runs from the path's origin
    Move(30, 25);
    Release(30, 25);
    EXPECT_EQ(tool.GetSegmentMode(), BoxSegment);
    // The perimeter is twice the side from the origin (0, 0) to the corner (30, 0) plus the side
    // from there to (30, 25). On the flat that is 2 × (30 + 25) = 110 m.
    EXPECT_NEAR(Length(), 2.0 * Geodesic({{0, 0}, {30, 0}, {30, 25}}), 1e-3);
    const std::vector<Location>& points = tool.GetPoints();
    // Five points: four corners, with the first repeated to close the ring.
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points.front(), points.back());
    // No pointer position supplied (0, 25), so it is checked by distance to within 1 cm rather
    // than for equality.
    EXPECT_NEAR(GeodesicMetres(points[1], At(0, 25)), 0.0, 0.01);
}

struct AreaCase {
    const char* name;
    // True drives box requests and false drives add-point requests.
    bool box;
    std::vector<std::pair<double, double>> moves; // Shift-vertex path or box gesture
    double expected;                              // square metres
};

// Runs each AreaCase on a fresh fixture.
class DistanceToolAreaTest : public DistanceToolTest,
                             public ::testing::WithParamInterface<AreaCase> {};

TEST_P(DistanceToolAreaTest, AreaOfKnownFiguresWithinAPercentOfAThousand) {
    const AreaCase& c = GetParam();
    tool.SetAreaMode(true);
    // Both area mode and the area measure code are set before the press.
    tool.SetMeasureCode(MeasureArea);
    Press(0, 0);
    for (const auto& [east, north] : c.moves) {
        // Each move first reaches the corner, then a request turns it into a vertex or box.
        Move(east, north);
        tool.SetBoxRequest(c.box);
        tool.SetAddPointRequest(!c.box);
        Move(east, north);
        // Both requests are cleared after each corner, so the next move adds nothing of its own.
        tool.SetAddPointRequest(false);
        tool.SetBoxRequest(false);
    }
    Release(c.moves.back().first, c.moves.back().second);
    // The tolerance is 0.1 % plus 0.01 m², so the zero-area cases get a small absolute margin. For
    // example, 1000 m² allows ±1.01.
    EXPECT_NEAR(Area(), c.expected, c.expected * 1e-3 + 0.01);
    // In area mode no length is committed.
    EXPECT_EQ(tool.GetCommittedLength().Get(LengthMetre), 0.0);
}

// Expected areas. Rectangle: 40 × 25 = 1000. Triangle: (0,0), (40,0), (0,30) gives ½ × 40 × 30 =
// 600. The box runs from the origin to (40, 0) and then to the release. BoxParallelogram's second
// side (10, 20) gives base 40 × height 20 = 800. Collinear sides and a two-point ring enclose 0.
INSTANTIATE_TEST_SUITE_P(
    Figures, DistanceToolAreaTest,
    ::testing::Values(AreaCase{"Rectangle", false, {{40, 0}, {40, 25}, {0, 25}}, 1000.0},
                      AreaCase{"Triangle", false, {{40, 0}, {0, 30}}, 600.0},
                      AreaCase{"BoxRectangle", true, {{40, 0}, {40, 25}}, 1000.0},
                      AreaCase{"BoxParallelogram", true, {{40, 0}, {50, 20}}, 800.0},
                      AreaCase{"BoxCollinear", true, {{40, 0}, {60, 0}}, 0.0},
                      AreaCase{"TwoPointRing", false, {{40, 0}}, 0.0}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

TEST_F(DistanceToolTest, AreaModeReportsTheFixedVerticesWhileDraggingAndClosesAtTheRelease) {
    tool.SetAreaMode(true);
    Press(0, 0);
    Move(40, 0);
    EXPECT_EQ(Area(), 0.0); // no vertex yet
    EXPECT_NEAR(Length(), Geodesic({{0, 0}, {40, 0}}), 1e-3);
    tool.SetAddPointRequest(true);
    Move(40, 25);
    tool.SetAddPointRequest(false);
    Move(0, 25);
    EXPECT_EQ(Area(), 0.0); // the ring holds (0, 0) and (40, 0) only
    // While dragging, the length is the open leg from the last fixed vertex (40, 0) to the
    // pointer.
    EXPECT_NEAR(Length(), Geodesic({{40, 0}, {0, 25}}), 1e-3);
    Release(0, 25);
    // The release makes (0, 25) a vertex and closes the ring (0,0), (40,0), (0,25). Its area is ½
    // × 40 × 25 = 500 m². The position (40, 25) never became a vertex.
    EXPECT_NEAR(Area(), 500.0, 0.5);
    const std::vector<Location>& points = tool.GetPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points.back(), points.front());
}

TEST_F(DistanceToolTest, ContinuedAreaDropsThePreviousClosingPoint) {
    tool.SetAreaMode(true);
    Press(0, 0);
    Move(40, 0);
    tool.SetAddPointRequest(true);
    Move(40, 30);
    tool.SetAddPointRequest(false);
    Release(40, 30); // (0,0) (40,0) (40,30) (0,0)
    tool.SetContinuePath(true);
    Press(0, 0);
    // Continuing drops the ring's closing copy of (0, 0), leaving 3 points.
    EXPECT_EQ(tool.GetPoints().size(), 3u);
    Move(0, 30);
    Release(0, 30);
    // The release adds (0, 30), which gives a 40 × 30 = 1200 m² rectangle, checked to 0.1 %.
    EXPECT_NEAR(Area(), 1200.0, 1.2);
}

// Once a vertex has been added in area mode, a box request no longer switches to box segments.
TEST_F(DistanceToolTest, NoBoxOnceTheRingHasStarted) {
    tool.SetAreaMode(true);
    Press(0, 0);
    Move(40, 0);
    tool.SetAddPointRequest(true);
    Move(40, 10);
    tool.SetBoxRequest(true);
    Move(40, 20);
    EXPECT_NE(tool.GetSegmentMode(), BoxSegment);
}

struct TerrainCase {
    const char* name;
    double spacing; // metres; 0 selects 5 m
    double east;    // segment end, metres east of the start
    double slope;   // elevation rise per metre east; NaN: no elevation anywhere
    int samples;    // elevation queries for the commit
};

class DistanceToolTerrainTest : public DistanceToolTest,
                                public ::testing::WithParamInterface<TerrainCase> {};

TEST_P(DistanceToolTerrainTest, FollowsTheElevationAtEachSample) {
    const TerrainCase& c = GetParam();
    tool.SetFollowTerrain(true);
    tool.spacing.SetMetres(c.spacing);
    tool.elevation = [&](const Location& p) -> std::optional<double> {
        if (std::isnan(c.slope))
            return std::nullopt;
        return scene.ToLocal(p).east * c.slope;
    };
    Press(0, 0);
    // The count is reset after the press, so only the release's queries are counted.
    tool.elevationQueries = 0;
    Release(c.east, 0);
    // The counts fit one query per spacing step from the start plus one at the end. At 5 m over 21
    // m that is 0, 5, 10, 15, 20 and 21, so 6. At 2 m it is 11 + 1 = 12, at 4 m 6 + 1 = 7, and
    // zero length gives 2.
    EXPECT_EQ(tool.elevationQueries, c.samples);
    const double flat = Geodesic({{0, 0}, {c.east, 0}});
    const double rise = std::isnan(c.slope) ? 0.0 : c.slope;
    // Elevation rises linearly with the east offset, so the path is the flat distance times sqrt(1
    // + slope²). With no elevation the flat distance stands.
    EXPECT_NEAR(Length(), flat * std::sqrt(1.0 + rise * rise), 5e-3);
}

// Lengths of 21 m, so that no sample falls on the end by rounding.
INSTANTIATE_TEST_SUITE_P(Samples, DistanceToolTerrainTest,
                         ::testing::Values(TerrainCase{"DefaultSpacing", 0.0, 21.0, 0.5, 6},
                                           TerrainCase{"GivenSpacing", 2.0, 21.0, 0.5, 12},
                                           TerrainCase{"ShortLastStep", 4.0, 21.0, 0.25, 7},
                                           TerrainCase{"NoElevation", 0.0, 21.0, std::nan(""), 6},
                                           TerrainCase{"ZeroLength", 0.0, 0.0, 0.5, 2}),
                         [](const ::testing::TestParamInfo<TerrainCase>& info) {
                             return info.param.name;
                         });

} // namespace
