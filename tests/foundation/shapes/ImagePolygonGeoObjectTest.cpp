/*
 * Tests the four-vertex image footprint: its type, the lowest and highest vertex indices it
 * tracks, containment with boundary points inside, copying and cloning, clipping to a box, and
 * geodesic distances. Footprint places all four vertices before calling FindExtremeVertices, and
 * the extreme-index expectations depend on that order. The distance tests use radians, with x as
 * longitude and y as latitude, and compare against GeographicLib geodesics on GRS80.
 */
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/shapes/GeoObjectMessages.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numbers>

namespace {

using GeometryObjects::FourPointGeoObject;
using GeometryObjects::GeoObject;
using GeometryObjects::ImagePolygonGeoObject;
using GeometryObjects::PolygonGeoObject;

// Every SetVertex must succeed. FindExtremeVertices runs only after the last vertex is placed, so
// the indices describe the final shape.
ImagePolygonGeoObject Footprint(const std::array<Location, 4>& points) {
    ImagePolygonGeoObject footprint;
    ReturnStatusPoolPtr status;
    for (int i = 0; i < 4; ++i) {
        footprint.SetVertex(status, i, points[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(status.IsSuccess());
    }
    footprint.FindExtremeVertices();
    return footprint;
}

// The square has two vertices tied at the lowest y and two at the highest, and the tests expect -1
// for both extremes. The diamond has a single lowest vertex (index 0, y 0) and a single highest
// (index 2, y 10).
const std::array<Location, 4> kSquare = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
const std::array<Location, 4> kDiamond = {{{5, 0}, {10, 5}, {5, 10}, {0, 5}}};

struct PointCase {
    Location point;
    bool inside;
};

// A default GeoCoordSys is used, and each mismatch prints its point.
void ExpectContainment(const ImagePolygonGeoObject& footprint,
                       std::initializer_list<PointCase> cases) {
    const GeoCoordSys system;
    for (const PointCase& c : cases)
        EXPECT_EQ(footprint.ContainsPoint(c.point, system), c.inside)
            << "(" << c.point.x << ", " << c.point.y << ")";
}

TEST(ImagePolygonGeoObjectTest, TypeAndExtremeVertices) {
    ImagePolygonGeoObject fresh;
    EXPECT_EQ(fresh.GetType(), GeoObject::TypeImagePolygon);
    EXPECT_EQ(fresh.GetTypeName(), L"Image Polygon");
    EXPECT_EQ(fresh.GetVertexCount(), 4);
    EXPECT_EQ(fresh.GetLowestVertex(), -1);
    EXPECT_EQ(fresh.GetHighestVertex(), -1);

    const ImagePolygonGeoObject square = Footprint(kSquare);
    // Tied extremes also read -1, the same as a fresh footprint.
    EXPECT_EQ(square.GetLowestVertex(), -1);
    EXPECT_EQ(square.GetHighestVertex(), -1);
    const ImagePolygonGeoObject diamond = Footprint(kDiamond);
    EXPECT_EQ(diamond.GetLowestVertex(), 0);
    EXPECT_EQ(diamond.GetHighestVertex(), 2);
}

TEST(ImagePolygonGeoObjectTest, ExtremeVerticesFollowVertexChanges) {
    ImagePolygonGeoObject footprint = Footprint(kDiamond);
    ReturnStatusPoolPtr status;
    // Moving vertex 1 to y -1 makes it the unique lowest, and the index changes without another
    // FindExtremeVertices call. The bounding box also grows down to y -1.
    footprint.SetVertex(status, 1, Location(10, -1));
    EXPECT_EQ(footprint.GetLowestVertex(), 1);
    EXPECT_EQ(footprint.GetHighestVertex(), 2);
    EXPECT_EQ(footprint.GetBoundingBox(), BoundingBox(Location(0, -1), Location(10, 10)));
}

TEST(ImagePolygonGeoObjectTest, ContainsPointOfSquareAndDiamond) {
    // (5, 0) on the bottom edge counts inside, while (5, -0.001) just below it does not.
    ExpectContainment(Footprint(kSquare), {
                                              {{5, 5}, true},
                                              {{5, 0}, true},
                                              {{11, 0}, false},
                                              {{5, 11}, false},
                                              {{-1, 5}, false},
                                              {{5, -0.001}, false},
                                          });
    // At y 1 the diamond spans x 4 to 6 (edges x = 5 - y and x = 5 + y), so (0.5, 1) is outside.
    // (3, 0) is level with the bottom vertex but left of it, so it is outside too.
    ExpectContainment(Footprint(kDiamond), {
                                               {{5, 0}, true},
                                               {{5, 5}, true},
                                               {{3, 0}, false},
                                               {{5, 10.5}, false},
                                               {{9, 5}, true},
                                               {{0.5, 1}, false},
                                               {{-1, 5}, false},
                                               {{11, 5}, false},
                                           });
}

// Every point of the boundary is inside, the left edge and the closing edge included.
TEST(ImagePolygonGeoObjectTest, BoundaryPointsAreInside) {
    ExpectContainment(Footprint(kSquare), {
                                              {{0, 0}, true},
                                              {{10, 0}, true},
                                              {{10, 10}, true},
                                              {{0, 10}, true},
                                              {{5, 0}, true},
                                              {{10, 5}, true},
                                              {{5, 10}, true},
                                              {{0, 5}, true},
                                          });
    // These are midpoints of three edges. (2.5, 2.5) lies on the closing edge from (0, 5) back to
    // (5, 0).
    ExpectContainment(Footprint(kDiamond), {
                                               {{2.5, 2.5}, true},
                                               {{7.5, 7.5}, true},
                                               {{2.5, 7.5}, true},
                                               {{0, 5}, true},
                                           });
}

// An arrowhead: the row through the notch vertex (5, 3) must not count that vertex once.
TEST(ImagePolygonGeoObjectTest, ContainsPointOfConcaveFootprint) {
    // At y 3 the outer edges give x 3.5 and 6.5, and the notch vertex touches the row at x 5 from
    // above, so 3.5..6.5 is inside. At y 5 the notch edges split the row into 2.5..3.57 and
    // 6.43..7.5. This leaves (5, 5) out and (3, 5) in.
    ExpectContainment(Footprint({{{0, 10}, {5, 3}, {10, 10}, {5, 0}}}), {
                                                                            {{0, 3}, false},
                                                                            {{9, 3}, false},
                                                                            {{4, 3}, true},
                                                                            {{5, 3}, true},
                                                                            {{5, 5}, false},
                                                                            {{3, 5}, true},
                                                                            {{5, 1}, true},
                                                                        });
}

TEST(ImagePolygonGeoObjectTest, CopiesCompareAndClone) {
    const ImagePolygonGeoObject diamond = Footprint(kDiamond);
    ImagePolygonGeoObject copy;
    copy = diamond;
    // Copy assignment carries the extreme indices together with the vertices.
    EXPECT_FALSE(copy != diamond);
    EXPECT_EQ(copy.GetLowestVertex(), 0);
    EXPECT_EQ(copy.GetHighestVertex(), 2);

    ReturnStatusPoolPtr status;
    // Only the copy changes, so the two now compare unequal.
    copy.SetVertex(status, 3, Location(0, 6));
    EXPECT_TRUE(copy != diamond);

    const std::shared_ptr<GeoObject> clone = diamond.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetType(), GeoObject::TypeImagePolygon);
    // The clone is a full ImagePolygonGeoObject with its extreme indices, not a plain polygon.
    const auto* footprint = dynamic_cast<const ImagePolygonGeoObject*>(clone.get());
    ASSERT_NE(footprint, nullptr);
    EXPECT_EQ(footprint->GetLowestVertex(), 0);
    EXPECT_EQ(footprint->GetHighestVertex(), 2);
    EXPECT_FALSE(*clone != diamond);

    // From a four-point object the extreme vertices are found anew.
    FourPointGeoObject quad;
    for (int i = 0; i < 4; ++i)
        quad.SetVertex(status, i, kDiamond[static_cast<std::size_t>(i)]);
    ImagePolygonGeoObject fromQuad;
    // The cast selects the assignment overload taking a GeoObject reference.
    fromQuad = static_cast<const GeoObject&>(quad);
    EXPECT_EQ(fromQuad.GetLowestVertex(), 0);
    EXPECT_EQ(fromQuad.GetHighestVertex(), 2);
}

TEST(ImagePolygonGeoObjectTest, IntersectionWithBox) {
    const ImagePolygonGeoObject square = Footprint(kSquare);
    const GeoCoordSys system;
    PolygonGeoObject out;
    // A box wholly inside comes back as four vertices in this order: the min corner, (max x, min
    // y), the max corner, then (min x, max y).
    ASSERT_TRUE(
        square.IntersectionWithBox(BoundingBox(Location(1, 2), Location(3, 4)), system, out));
    ASSERT_EQ(out.GetVertexCount(), 4);
    EXPECT_EQ(out.GetVertexRef(0), Location(1, 2));
    EXPECT_EQ(out.GetVertexRef(1), Location(3, 2));
    EXPECT_EQ(out.GetVertexRef(2), Location(3, 4));
    EXPECT_EQ(out.GetVertexRef(3), Location(1, 4));

    ImagePolygonGeoObject copy;
    // A box enclosing the footprint returns the footprint itself. The output may also be an
    // ImagePolygonGeoObject. A box missing it answers false.
    ASSERT_TRUE(
        square.IntersectionWithBox(BoundingBox(Location(-1, -1), Location(20, 20)), system, copy));
    EXPECT_FALSE(copy != square);
    EXPECT_FALSE(
        square.IntersectionWithBox(BoundingBox(Location(-5, -5), Location(-1, -1)), system, copy));
}

// ---- Distances, on the GRS80 ellipsoid -----------------------------------------------------

constexpr double kDegree = std::numbers::pi / 180.0;

// The geodesic length in metres between two locations in radians, from GeographicLib.
double ReferenceDistance(const Location& p, const Location& q) {
    // The arguments are the GRS80 semi-major axis in metres and its flattening. Inverse takes
    // latitude before longitude in degrees, so y goes first.
    const GeographicLib::Geodesic grs80(6378137.0, 1.0 / 298.257222101);
    double metres = 0.0;
    grs80.Inverse(p.y / kDegree, p.x / kDegree, q.y / kDegree, q.x / kDegree, metres);
    return metres;
}

class FootprintDistanceTest : public ::testing::Test {
protected:
    // About 6.4 km east-west by 11 km north-south near 40 degrees north.
    const std::array<Location, 4> corners = {
        {{0.2, 0.7}, {0.201, 0.7}, {0.201, 0.7017}, {0.2, 0.7017}}};
    const ImagePolygonGeoObject footprint = Footprint(corners);
    // Built with 1, and the distances below are read with Get(1) and expected to carry unit 1.
    const GeoCoordSys system{1};
};

TEST_F(FootprintDistanceTest, PointInsideIsAtZero) {
    const LengthMeasure distance = footprint.MinDistanceToPoint(Location(0.2005, 0.7005), system);
    // Points inside, and the corner itself, give exactly zero rather than a small value.
    EXPECT_EQ(distance.Get(1), 0.0);
    EXPECT_EQ(footprint.MinDistanceToPoint(corners[2], system).Get(1), 0.0);
}

TEST_F(FootprintDistanceTest, PointOutsideIsMeasuredToTheNearestBoundaryPoint) {
    // Beyond a corner: the nearest point is the vertex.
    const Location beyondCorner(0.1999, 0.6999);
    const LengthMeasure toCorner = footprint.MinDistanceToPoint(beyondCorner, system);
    EXPECT_EQ(toCorner.GetUnit(), 1);
    // The distance is checked against the system's own Distance to the corner within 1e-6, and
    // against the GRS80 geodesic within 1 metre.
    EXPECT_NEAR(toCorner.Get(1), system.Distance(beyondCorner, corners[0]).Get(1), 1e-6);
    EXPECT_NEAR(toCorner.Get(1), ReferenceDistance(beyondCorner, corners[0]), 1.0);

    // South of the middle of the southern edge: the nearest point lies on the edge, far from
    // any vertex.
    const Location south(0.2005, 0.6999);
    const Location foot(0.2005, 0.7);
    const double metres = footprint.MinDistanceToPoint(south, system).Get(1);
    EXPECT_NEAR(metres, ReferenceDistance(south, foot), 0.5);
    // The result must be well under the distance to a corner. This shows that the nearest point on
    // the edge is used, not a vertex.
    EXPECT_LT(metres, 0.3 * ReferenceDistance(south, corners[0]));
}

// A nearly east-west edge: its latitude changes by 1e-10 rad over 4.9 km. A point 0.83 m south
// of a point of the edge (placed with GeographicLib) is 0.83 m from the footprint.
TEST_F(FootprintDistanceTest, PointBesideANearlyEastWestEdgeIsMeasuredToTheEdge) {
    const std::array<Location, 4> tilted = {
        {{2.5, 0.7}, {2.501, 0.7 + 1e-10}, {2.501, 0.7017}, {2.5, 0.7017}}};
    const ImagePolygonGeoObject edged = Footprint(tilted);
    const GeographicLib::Geodesic grs80(6378137.0, 1.0 / 298.257222101);
    // At each fraction along the edge, Direct moves 0.83 m due south (azimuth 180) from the edge
    // point.
    for (double fraction : {0.1, 0.25, 0.37, 0.5, 0.63, 0.8, 0.95}) {
        const Location onEdge(2.5 + 0.001 * fraction, 0.7 + 1e-10 * fraction);
        double lat = 0.0, lon = 0.0;
        grs80.Direct(onEdge.y / kDegree, onEdge.x / kDegree, 180.0, 0.83, lat, lon);
        const Location south(lon * kDegree, lat * kDegree);
        // This guards the set-up itself: the reference distance back to the edge point must be
        // 0.83 m before the footprint is measured to within 1 mm.
        ASSERT_NEAR(ReferenceDistance(south, onEdge), 0.83, 1e-9);
        EXPECT_NEAR(edged.MinDistanceToPoint(south, system).Get(1), 0.83, 0.001) << fraction;
    }
}

TEST_F(FootprintDistanceTest, EmptyObjectAnswersTheLargestDistance) {
    const PolygonGeoObject empty;
    // An empty polygon answers the largest double in unit 0, not in the fixture's unit 1.
    const LengthMeasure distance = empty.MinDistanceToPoint(Location(0.2, 0.7), system);
    EXPECT_EQ(distance.GetUnit(), 0);
    EXPECT_EQ(distance.Get(0), std::numeric_limits<double>::max());
}

TEST_F(FootprintDistanceTest, DistanceToObjectsAndBoxes) {
    // A second footprint 0.0002 rad north of the first, overlapping it in longitude.
    const ImagePolygonGeoObject north =
        Footprint({{{0.2004, 0.7019}, {0.2006, 0.7019}, {0.2006, 0.703}, {0.2004, 0.703}}});
    // gap is the geodesic along the meridian x 0.2005. It runs from the first footprint's north
    // edge (y 0.7017) to the second's south edge (y 0.7019).
    const double gap = ReferenceDistance(Location(0.2005, 0.7017), Location(0.2005, 0.7019));
    EXPECT_NEAR(footprint.MinDistance(north, system).Get(1), gap, 0.5);
    // The distance must be the same whichever object is asked.
    EXPECT_NEAR(north.MinDistance(footprint, system).Get(1), gap, 0.5);

    // Overlapping or contained objects are at zero.
    const ImagePolygonGeoObject overlapping =
        Footprint({{{0.2009, 0.7005}, {0.202, 0.7005}, {0.202, 0.701}, {0.2009, 0.701}}});
    // overlapping crosses the east edge at x 0.201, so the edges intersect and the distance is
    // zero.
    EXPECT_EQ(footprint.MinDistance(overlapping, system).Get(1), 0.0);
    const ImagePolygonGeoObject inner =
        Footprint({{{0.2004, 0.7004}, {0.2006, 0.7004}, {0.2006, 0.7006}, {0.2004, 0.7006}}});
    // inner has no edge crossing, so the zero must come from containment, in both directions.
    EXPECT_EQ(footprint.MinDistance(inner, system).Get(1), 0.0);
    EXPECT_EQ(inner.MinDistance(footprint, system).Get(1), 0.0);

    const BoundingBox northBox(Location(0.2004, 0.7019), Location(0.2006, 0.703));
    // The boxes repeat the north and inner footprints as BoundingBoxes and must give the same
    // answers.
    EXPECT_NEAR(footprint.MinDistanceToBox(northBox, system).Get(1), gap, 0.5);
    const BoundingBox innerBox(Location(0.2004, 0.7004), Location(0.2006, 0.7006));
    EXPECT_EQ(footprint.MinDistanceToBox(innerBox, system).Get(1), 0.0);
}

} // namespace
