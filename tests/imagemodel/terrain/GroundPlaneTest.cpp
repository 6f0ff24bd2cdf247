/*
 * Tests GroundPlane, a rows × cols mesh of (x, y, z) points whose z is the depth. The tests show
 * the order a usable mesh needs: Initialize, SetPoint for each cell, DeriveBounds, then the
 * complete flags. Normalised image points are scaled by the ratio onto grid cells; they are used
 * to look up heights, find cells and start ray searches over the mesh triangles. Other tests check
 * the failure codes for points off the mesh, incomplete meshes and non-finite input, plus Assign.
 */
#include "imagemodel/terrain/GroundPlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using QuorvantelInternalUseOnlyTypes::GroundPlane;
using Triplet = GroundPlane::Triplet;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// A complete rows x cols mesh over the square [0, size] x [0, size], x growing with the row
// and y with the column, every depth given by depth(x, y).
template <typename Depth>
GroundPlane SquareMesh(std::uint32_t rows, std::uint32_t cols, double size, Depth depth,
                       double ratio = 1.0) {
    GroundPlane plane{GeoCoordSys(1)};
    // Each point is set only after Initialize, and DeriveBounds runs on the finished points before
    // the flags mark the mesh complete.
    EXPECT_TRUE(plane.Initialize(rows, cols, ratio).IsSuccess());
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < cols; ++c) {
            // With 3 rows and size 10, the rows sit at x = 0, 5 and 10.
            const double x = size * r / (rows - 1.0);
            const double y = size * c / (cols - 1.0);
            EXPECT_TRUE(plane.SetPoint(r, c, Triplet(x, y, depth(x, y))).IsSuccess());
        }
    }
    plane.DeriveBounds();
    plane.SetFlags(GroundPlane::CompleteFlags);
    return plane;
}

GroundPlane FlatMesh(std::uint32_t rows, std::uint32_t cols, double depth) {
    // A 10 × 10 square at one constant depth.
    return SquareMesh(rows, cols, 10.0, [depth](double, double) { return depth; });
}

void ExpectTriplet(const Triplet& actual, double x, double y, double z, double tolerance) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

} // namespace

TEST(GroundPlaneTest, NewPlaneIsEmptyWithRatio1) {
    const GroundPlane plane{GeoCoordSys(1)};
    EXPECT_EQ(plane.GetRows(), 0u);
    EXPECT_EQ(plane.GetCols(), 0u);
    // A new plane has ratio 1 and no points or flags.
    EXPECT_EQ(plane.GetRatio(), 1.0);
    EXPECT_EQ(plane.GetFlags(), 0u);
    EXPECT_FALSE(plane.HasPoints());
    EXPECT_FALSE(plane.IsComplete());
    EXPECT_EQ(plane.GetLengthUnit(), 1u);
}

TEST(GroundPlaneTest, InitializeRefusesZeroCountsBadRatiosAndHugeGrids) {
    struct Case {
        std::uint32_t rows;
        std::uint32_t cols;
        double ratio;
    };
    const Case cases[] = {{0, 3, 1.0},  {3, 0, 1.0}, {3, 3, 0.0},
                          {3, 3, -1.0}, {3, 3, NaN}, {0x40000000, 0x40000000, 1.0}};
    for (const Case& c : cases) {
        GroundPlane plane{GeoCoordSys(1)};
        EXPECT_EQ(plane.Initialize(c.rows, c.cols, c.ratio).Code(), 21001);
        // A refused Initialize leaves the plane empty.
        EXPECT_EQ(plane.GetRows(), 0u);
        EXPECT_FALSE(plane.HasPoints());
    }
}

TEST(GroundPlaneTest, InitializeMakesZeroPointsAndKeepsFlagsClear) {
    GroundPlane plane{GeoCoordSys(1)};
    // The flags set before Initialize are cleared by it, and every point starts as (0, 0, 0).
    plane.SetFlags(7);
    ASSERT_TRUE(plane.Initialize(2, 3, 0.5).IsSuccess());
    EXPECT_EQ(plane.GetFlags(), 0u);
    Triplet point(1, 1, 1);
    ASSERT_TRUE(plane.GetPoint(1, 2, point).IsSuccess());
    ExpectTriplet(point, 0, 0, 0, 0);
}

TEST(GroundPlaneTest, CellAccessorsRefuseIndicesOutsideTheGrid) {
    GroundPlane plane{GeoCoordSys(1)};
    ASSERT_TRUE(plane.Initialize(2, 3, 1.0).IsSuccess());
    double z = 5.0;
    // Valid indices are row < rows and col < cols, so row 2 of 2 rows and column 3 of 3 columns
    // are refused.
    EXPECT_EQ(plane.SetHeight(2, 0, 1.0).Code(), 21001);
    EXPECT_EQ(plane.GetHeight(0, 3, z).Code(), 21001);
    // A failed read leaves the output unchanged.
    EXPECT_EQ(z, 5.0);
    Triplet point;
    EXPECT_EQ(plane.SetPoint(5, 5, point).Code(), 21001);
    EXPECT_EQ(plane.GetPoint(2, 3, point).Code(), 21001);
    ASSERT_TRUE(plane.SetHeight(1, 2, 7.5).IsSuccess());
    ASSERT_TRUE(plane.GetHeight(1, 2, z).IsSuccess());
    EXPECT_EQ(z, 7.5);
}

TEST(GroundPlaneTest, OutlineOfA3By4MeshHas11VerticesEndingOnTheFirst) {
    const GroundPlane plane = FlatMesh(3, 4, 1.0);
    const auto& outline = plane.GetOutline();
    // The perimeter of 3 × 4 points has 2 × 2 + 2 × 3 = 10 points; the first is repeated at the
    // end, making 11.
    ASSERT_EQ(outline.GetVertexCount(), 11);
    const Location first = outline.GetVertexRef(0);
    const Location last = outline.GetVertexRef(10);
    EXPECT_EQ(first.x, last.x);
    EXPECT_EQ(first.y, last.y);
    // Row 0 first, then down the last column.
    EXPECT_EQ(outline.GetVertexRef(3).y, 10.0);
    EXPECT_EQ(outline.GetVertexRef(5).x, 10.0);
    EXPECT_EQ(plane.GetMinX(), 0.0);
    EXPECT_EQ(plane.GetMaxX(), 10.0);
    EXPECT_EQ(plane.GetMinY(), 0.0);
    EXPECT_EQ(plane.GetMaxY(), 10.0);
}

TEST(GroundPlaneTest, VerticalRayThroughTheCentreOfA2By2MeshHasItsDepth) {
    const GroundPlane plane = FlatMesh(2, 2, 10.0);
    Triplet point(5.0, 5.0, 0.0);
    // The point's x and y pick the ground position; the call fills in z from the mesh.
    ASSERT_TRUE(plane.ImagePointToGround({0.0, 0.0}, point).IsSuccess());
    ExpectTriplet(point, 5.0, 5.0, 10.0, 1e-12);
    Triplet hit;
    ASSERT_TRUE(
        plane.IntersectRayMesh({0, 0}, Triplet(5, 5, 0), Triplet(0, 0, 1), hit).IsSuccess());
    ExpectTriplet(hit, 5.0, 5.0, 10.0, 1e-12);
}

TEST(GroundPlaneTest, RayTriangleIntersection) {
    const Triplet a(0, 0, 10), b(10, 0, 10), c(0, 10, 10);
    const Triplet down(0, 0, 1);
    Triplet hit;
    // Triangle in the plane z = 10 with its right angle at a; a ray straight down through (2, 3)
    // meets it at depth 10.
    EXPECT_TRUE(GroundPlane::IntersectRayTriangle(Triplet(2, 3, 0), down, a, b, c, hit));
    ExpectTriplet(hit, 2, 3, 10, 1e-12);
    // The line has no sign test: a hit behind the origin counts.
    EXPECT_TRUE(GroundPlane::IntersectRayTriangle(Triplet(2, 3, 20), down, a, b, c, hit));
    // Parallel to the triangle.
    EXPECT_FALSE(
        GroundPlane::IntersectRayTriangle(Triplet(2, 3, 0), Triplet(1, 0, 0), a, b, c, hit));
    // Outside, and exactly on the hypotenuse (counts).
    EXPECT_FALSE(GroundPlane::IntersectRayTriangle(Triplet(6, 6, 0), down, a, b, c, hit));
    EXPECT_TRUE(GroundPlane::IntersectRayTriangle(Triplet(5, 5, 0), down, a, b, c, hit));
    ExpectTriplet(hit, 5, 5, 10, 1e-9);
    // A point on edge ab counts, but moving it 1e-6 past that edge misses.
    EXPECT_TRUE(GroundPlane::IntersectRayTriangle(Triplet(4, 0, 0), down, a, b, c, hit));
    EXPECT_FALSE(GroundPlane::IntersectRayTriangle(Triplet(4, -1e-6, 0), down, a, b, c, hit));
}

TEST(GroundPlaneTest, FindCellOfTheWindowCornerLandsInTheLastCellWith21001) {
    const GroundPlane plane = SquareMesh(
        4, 5, 10.0, [](double, double) { return 1.0; }, 0.5);
    GroundPlane::Cell cell;
    // The numbers fit a grid spanning ±0.5 / ratio, at (n × ratio + 0.5) × (count − 1). Here (1 ×
    // 0.5 + 0.5) × 4 = 4 and × 3 = 3, one past the last cell, so the cell is clamped to row 2,
    // column 3 with fractions 1, and the code is 21001.
    EXPECT_EQ(plane.FindCell({0.5 / 0.5, 0.5 / 0.5}, cell).Code(), 21001);
    EXPECT_EQ(cell.row, 2);
    EXPECT_EQ(cell.col, 3);
    EXPECT_EQ(cell.fx, 1.0);
    EXPECT_EQ(cell.fy, 1.0);
    EXPECT_FALSE(cell.upper);
    // (−3 × 0.5 + 0.5) × 4 = −4 is clamped to cell (0, 0) with fraction 0.
    EXPECT_EQ(plane.FindCell({-3.0, -3.0}, cell).Code(), 21001);
    EXPECT_EQ(cell.row, 0);
    EXPECT_EQ(cell.col, 0);
    EXPECT_EQ(cell.fx, 0.0);
    // Inside: grid position (4 * 0.6 ... ) gives cell and fractions.
    ASSERT_TRUE(plane.FindCell({0.1, -0.2}, cell).IsSuccess());
    EXPECT_EQ(cell.col, 2);
    EXPECT_EQ(cell.row, 1);
    EXPECT_NEAR(cell.fx, 0.2, 1e-12);
    EXPECT_NEAR(cell.fy, 0.2, 1e-12);
}

TEST(GroundPlaneTest, HeightAtImagePointInterpolatesAndClamps) {
    // Normalised x picks the column, and so ground y; normalised y picks the row, and so ground x.
    const GroundPlane plane = SquareMesh(3, 3, 10.0, [](double x, double y) { return x + 2 * y; });
    EXPECT_NEAR(plane.HeightAtImagePoint({0.0, 0.0}), 15.0, 1e-12);
    // (0.25, −0.25) gives column 1.5 and row 0.5, so y = 7.5 and x = 2.5.
    EXPECT_NEAR(plane.HeightAtImagePoint({0.25, -0.25}), 2.5 + 2 * 7.5, 1e-12);
    // Past the window the height is clamped to the far corner, (10, 10) → 30.
    EXPECT_NEAR(plane.HeightAtImagePoint({9.0, 9.0}), 30.0, 1e-12);
    EXPECT_TRUE(std::isnan(plane.HeightAtImagePoint({NaN, 0.0})));
    // A non-finite point or a plane without points gives NaN.
    EXPECT_TRUE(std::isnan(GroundPlane(GeoCoordSys(1)).HeightAtImagePoint({0, 0})));
}

TEST(GroundPlaneTest, SpiralSearchFindsAHitFarFromTheStartCell) {
    // Nine points over 80 give a spacing of 10, so (75, 78) lies in the far corner cell.
    const GroundPlane plane =
        SquareMesh(9, 9, 80.0, [](double x, double y) { return 100.0 + x * 0.1 + y * 0.2; });
    // Start at the top-left cell; the ray comes down at the far corner.
    Triplet hit;
    ASSERT_TRUE(plane.IntersectRayMesh({-0.5, -0.5}, Triplet(75, 78, 0), Triplet(0, 0, 1), hit)
                    .IsSuccess());
    // 100 + 0.1 × 75 + 0.2 × 78 = 123.1.
    ExpectTriplet(hit, 75, 78, 100 + 7.5 + 15.6, 1e-9);
    // The reverse: start in the far corner and find the ray in the first cell.
    ASSERT_TRUE(
        plane.IntersectRayMesh({0.5, 0.5}, Triplet(1, 2, 0), Triplet(0, 0, 1), hit).IsSuccess());
    ExpectTriplet(hit, 1, 2, 100 + 0.1 + 0.4, 1e-9);
}

TEST(GroundPlaneTest, RayQueriesFailAsStated) {
    const GroundPlane plane = FlatMesh(3, 3, 10.0);
    Triplet hit(1, 2, 3);
    // A ray at (50, 50) misses the whole 10 × 10 square.
    EXPECT_EQ(plane.IntersectRayMesh({0, 0}, Triplet(50, 50, 0), Triplet(0, 0, 1), hit).Code(),
              21011);
    Triplet outside(11.0, 5.0, 0.0);
    EXPECT_EQ(plane.ImagePointToGround({0, 0}, outside).Code(), 21005);
    // With ratio 1, 0.6 lies past the window's 0.5 edge.
    EXPECT_EQ(plane.IntersectViewRay({0.6, 0.0}, Triplet(0, 0, 1), hit).Code(), 21005);
    // A view ray from the camera's origin that misses the square.
    EXPECT_EQ(plane.IntersectViewRay({0.0, 0.0}, Triplet(-1, -1, 1), hit).Code(), 21006);
    // None of the failed queries above changed the hit.
    ExpectTriplet(hit, 1, 2, 3, 0);
    ASSERT_TRUE(plane.IntersectViewRay({0.0, 0.0}, Triplet(1, 1, 2), hit).IsSuccess());
    // From the origin along (1, 1, 2), depth 10 is reached at (5, 5).
    ExpectTriplet(hit, 5, 5, 10, 1e-12);
}

TEST(GroundPlaneTest, OffsetOutsideTheWindowMustLieInTheOutline) {
    const GroundPlane plane = FlatMesh(3, 3, 10.0);
    Triplet inside(4.0, 6.0, 0.0);
    // The normalised point lies outside the window, but (4, 6) is inside the outline, so the depth
    // is found.
    ASSERT_TRUE(plane.ImagePointToGround({0.7, 0.0}, inside).IsSuccess());
    EXPECT_EQ(inside.z, 10.0);
    Triplet copy(4.0, 6.0, -1.0);
    // DepthAtOffset keeps x and y and fills z from the mesh.
    ASSERT_TRUE(plane.DepthAtOffset({0.0, 0.0}, copy).IsSuccess());
    ExpectTriplet(copy, 4.0, 6.0, 10.0, 1e-12);
}

TEST(GroundPlaneTest, IncompleteMeshAnswersEveryQueryWith21003) {
    GroundPlane plane = FlatMesh(3, 3, 10.0);
    // Flags without completeness make every query fail before any geometry is tried.
    plane.SetFlags(GroundPlane::OffsetsBuiltFlags); // depths not loaded
    Triplet point(5, 5, 0);
    EXPECT_EQ(plane.IntersectRayMesh({0, 0}, point, Triplet(0, 0, 1), point).Code(), 21003);
    EXPECT_EQ(plane.ImagePointToGround({0, 0}, point).Code(), 21003);
    EXPECT_EQ(plane.DepthAtOffset({0, 0}, point).Code(), 21003);
    EXPECT_EQ(plane.IntersectViewRay({0, 0}, Triplet(0, 0, 1), point).Code(), 21003);
}

TEST(GroundPlaneTest, MeshWithOneRowOrColumnIsUnusable) {
    for (const auto& [rows, cols] : {std::pair{1u, 4u}, std::pair{4u, 1u}}) {
        GroundPlane plane{GeoCoordSys(1)};
        ASSERT_TRUE(plane.Initialize(rows, cols, 1.0).IsSuccess());
        plane.SetFlags(GroundPlane::CompleteFlags);
        plane.DeriveBounds();
        // The complete flags alone are not enough: one row or column leaves no triangles.
        EXPECT_FALSE(plane.IsComplete());
        Triplet point(0, 0, 0);
        EXPECT_EQ(plane.ImagePointToGround({0, 0}, point).Code(), 21003);
        EXPECT_EQ(plane.IntersectViewRay({0, 0}, Triplet(0, 0, 1), point).Code(), 21003);
    }
}

TEST(GroundPlaneTest, NonFiniteNormalisedPointsAreOutOfRange) {
    const GroundPlane plane = FlatMesh(3, 3, 10.0);
    for (const XYPair<double>& n : {XYPair<double>(NaN, 0.0), XYPair<double>(0.0, Infinity),
                                    XYPair<double>(-Infinity, NaN)}) {
        GroundPlane::Cell cell;
        EXPECT_EQ(plane.FindCell(n, cell).Code(), 21001);
        // A non-finite point leaves the cell at row 0, column 0.
        EXPECT_EQ(cell.row, 0);
        EXPECT_EQ(cell.col, 0);
        Triplet point(5, 5, 0);
        EXPECT_EQ(plane.IntersectRayMesh(n, point, Triplet(0, 0, 1), point).Code(), 21001);
        EXPECT_EQ(plane.ImagePointToGround(n, point).Code(), 21001);
        EXPECT_EQ(plane.IntersectViewRay(n, Triplet(1, 1, 2), point).Code(), 21001);
    }
}

TEST(GroundPlaneTest, AssignCopiesGridPointsAndFlags) {
    const GroundPlane source = SquareMesh(3, 4, 10.0, [](double x, double y) { return x * y; });
    GroundPlane copy{GeoCoordSys(1)};
    // Assign copies the points, size, flags and outline.
    copy.Assign(source);
    EXPECT_EQ(copy.GetRows(), 3u);
    EXPECT_EQ(copy.GetCols(), 4u);
    EXPECT_EQ(copy.GetFlags(), GroundPlane::CompleteFlags);
    EXPECT_TRUE(copy.IsComplete());
    Triplet a, b;
    ASSERT_TRUE(source.GetPoint(2, 3, a).IsSuccess());
    ASSERT_TRUE(copy.GetPoint(2, 3, b).IsSuccess());
    ExpectTriplet(b, a.x, a.y, a.z, 0);
    EXPECT_EQ(copy.GetOutline().GetVertexCount(), source.GetOutline().GetVertexCount());
    // Independent points.
    ASSERT_TRUE(copy.SetHeight(2, 3, -1).IsSuccess());
    ASSERT_TRUE(source.GetPoint(2, 3, a).IsSuccess());
    // The copy's points are its own, so changing the copy leaves the source as it was.
    EXPECT_NE(a.z, -1.0);
    // Copying an empty plane leaves it empty with no flags.
    copy.Assign(GroundPlane(GeoCoordSys(1)));
    EXPECT_EQ(copy.GetRows(), 0u);
    // Assigning an empty plane clears both the points and the flags.
    EXPECT_EQ(copy.GetFlags(), 0u);
}
