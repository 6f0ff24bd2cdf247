/*
 * Tests the general polygon: a vertex list with one part, and a bounding box kept in step with
 * every vertex change. It also covers status codes for bad indices and unsupported part
 * operations, copying and shared assignment, containment by crossing count with boundary points
 * inside, and intersection with boxes and other polygons. Ring builds each shape with
 * AppendVertex, and a ring may be stored closed, repeating its first vertex, or open.
 */
#include "foundation/shapes/PolygonGeoObject.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/shapes/GeoObjectMessages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using GeometryObjects::GeoObject;
using GeometryObjects::PolygonGeoObject;

// index receives each appended vertex's index and is not read here.
PolygonGeoObject Ring(std::initializer_list<Location> points) {
    PolygonGeoObject polygon;
    ReturnStatusPoolPtr status;
    int index = 0;
    for (const Location& point : points) {
        polygon.AppendVertex(status, point, index);
        EXPECT_TRUE(status.IsSuccess());
    }
    return polygon;
}

// FormatStatusMessage must succeed, and the text comes back with its arguments filled in.
std::wstring Formatted(const ReturnStatusPoolPtr& status) {
    std::wstring text;
    EXPECT_TRUE(FormatStatusMessage(status, text));
    return text;
}

TEST(PolygonGeoObjectTest, NewPolygonHasNoVerticesAndTheEmptyBox) {
    const PolygonGeoObject polygon;
    EXPECT_EQ(polygon.GetType(), GeoObject::TypePolygon);
    EXPECT_EQ(polygon.GetTypeName(), L"Polygon");
    EXPECT_EQ(polygon.GetDimension(), 2);
    EXPECT_TRUE(polygon.HasBoundingBox());
    EXPECT_EQ(polygon.GetVertexCount(), 0);
    EXPECT_TRUE(polygon.GetBoundingBox().IsEmpty());
    // Reading vertex 0 of an empty polygon by reference answers (0, 0) rather than failing.
    EXPECT_EQ(polygon.GetVertexRef(0), Location(0, 0));

    ReturnStatusPoolPtr status;
    Location location(7, 7);
    // A bad index sets VertexOutOfRange with the index as argument1, shows the index in braces in
    // the formatted text, and leaves location untouched.
    polygon.GetVertex(status, 0, location);
    EXPECT_EQ(status.Code(), GeometryObjects::VertexOutOfRange);
    EXPECT_EQ(status->argument1.value, 0);
    EXPECT_EQ(Formatted(status), L"The specified vertex {0} is out of range.");
    EXPECT_EQ(location, Location(7, 7));
    polygon.GetVertex(status, -1, location);
    EXPECT_EQ(status.Code(), GeometryObjects::VertexOutOfRange);
}

TEST(PolygonGeoObjectTest, PartsAndUnsupportedOperations) {
    PolygonGeoObject polygon = Ring({{0, 0}, {1, 0}, {0, 1}, {0, 0}});
    EXPECT_EQ(polygon.GetPartCount(), 1);
    EXPECT_EQ(polygon.GetPartStart(0), 0);
    // Part indices past 0 answer -1 for both start and size.
    EXPECT_EQ(polygon.GetPartStart(1), -1);
    EXPECT_EQ(polygon.GetPartSize(0), 4);
    EXPECT_EQ(polygon.GetPartSize(1), -1);
    // HasParts is false even though GetPartCount reports 1. No z values are kept, and GetZ answers
    // 0.
    EXPECT_FALSE(polygon.HasParts());
    EXPECT_EQ(polygon.GetZValues(), nullptr);
    EXPECT_EQ(polygon.GetZ(0), 0.0);

    ReturnStatusPoolPtr status;
    // The part layout cannot be changed. Each setter reports ActionNotSupported with the type name
    // in the text, yet AddPart succeeds and reports part 0.
    polygon.SetPartCount(status, 2);
    EXPECT_EQ(status.Code(), GeometryObjects::ActionNotSupported);
    EXPECT_EQ(Formatted(status),
              L"The requested action is not supported for the {Polygon} geometry object.");
    polygon.SetPartStart(status, 0, 0);
    EXPECT_EQ(status.Code(), GeometryObjects::ActionNotSupported);
    polygon.SetPartSize(status, 0, 4);
    EXPECT_EQ(status.Code(), GeometryObjects::ActionNotSupported);
    int index = -1;
    polygon.AddPart(status, index);
    EXPECT_TRUE(status.IsSuccess());
    EXPECT_EQ(index, 0);
}

TEST(PolygonGeoObjectTest, BoxFollowsEveryVertexChange) {
    PolygonGeoObject polygon = Ring({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(polygon.GetBoundingBox(), BoundingBox(Location(0, 0), Location(10, 10)));

    // Moving a vertex inward shrinks the box, so containment never uses a stale box.
    ReturnStatusPoolPtr status;
    polygon.SetVertex(status, 2, Location(10, 4));
    ASSERT_TRUE(status.IsSuccess());
    EXPECT_EQ(polygon.GetBoundingBox(), BoundingBox(Location(0, 0), Location(10, 4)));
    // Index 3 is past the last of three vertices. SetVertex does not append.
    polygon.SetVertex(status, 3, Location(1, 1));
    EXPECT_EQ(status.Code(), GeometryObjects::VertexOutOfRange);
    EXPECT_EQ(status->argument1.value, 3);

    // Growing the count to 5 adds vertices, and the new vertex 4 reads (0, 0).
    polygon.SetVertexCount(status, 5);
    ASSERT_TRUE(status.IsSuccess());
    EXPECT_EQ(polygon.GetVertexCount(), 5);
    EXPECT_EQ(polygon.GetVertexRef(4), Location(0, 0));
    // A negative count fails with InvalidVertexCount and keeps all five vertices.
    polygon.SetVertexCount(status, -1);
    EXPECT_EQ(status.Code(), GeometryObjects::InvalidVertexCount);
    EXPECT_EQ(polygon.GetVertexCount(), 5);

    // Clear empties both the vertices and the box.
    polygon.Clear(status);
    ASSERT_TRUE(status.IsSuccess());
    EXPECT_EQ(polygon.GetVertexCount(), 0);
    EXPECT_TRUE(polygon.GetBoundingBox().IsEmpty());

    int index = -1;
    polygon.AppendVertex(status, Location(-3, 2), index);
    EXPECT_EQ(index, 0);
    // After Clear, indices start again from 0, and the box is rebuilt from the new vertices alone.
    polygon.AppendVertex(status, Location(4, -1), index);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(polygon.GetBoundingBox(), BoundingBox(Location(-3, -1), Location(4, 2)));
}

TEST(PolygonGeoObjectTest, AssignmentCloneAndInequality) {
    const PolygonGeoObject square = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    PolygonGeoObject copy;
    copy = square;
    EXPECT_FALSE(copy != square);
    EXPECT_EQ(copy.GetBoundingBox(), square.GetBoundingBox());

    ReturnStatusPoolPtr status;
    copy.SetVertex(status, 2, Location(10, 11));
    EXPECT_TRUE(copy != square);
    copy.SetVertexCount(status, 4);
    EXPECT_TRUE(copy != square);

    GeoObject& base = copy;
    // Assigning through the GeoObject base reference still copies every vertex, which restores
    // equality.
    base = square;
    EXPECT_FALSE(copy != square);

    const std::shared_ptr<GeoObject> clone = square.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetType(), GeoObject::TypePolygon);
    EXPECT_FALSE(*clone != square);

    PolygonGeoObject shared;
    // The clone's vertices are copied. Passing null afterwards leaves the polygon as it was.
    shared.AssignShared(clone);
    EXPECT_FALSE(shared != square);
    shared.AssignShared(nullptr);
    EXPECT_FALSE(shared != square);
}

struct PointCase {
    Location point;
    bool inside;
};

// An L-shaped closed ring: the notch at the top right is outside.
TEST(PolygonGeoObjectTest, ContainsPointInsideOutsideAndOnTheBoundary) {
    const PolygonGeoObject shape =
        Ring({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}, {0, 0}});
    const GeoCoordSys system;
    // (8, 8) is in the missing top-right square, and (7, 5.5) and (5.5, 7) lie just inside that
    // notch. Points on any edge or vertex, including the inner corner (5, 5), are inside.
    const PointCase cases[] = {
        {{2, 2}, true},    {{8, 2}, true},    {{2, 8}, true},    {{8, 8}, false},
        {{11, 2}, false},  {{-1, 5}, false},  {{5, 12}, false},  {{0, 0}, true},
        {{5, 5}, true},    {{10, 2.5}, true}, {{7.5, 5}, true},  {{5, 7.5}, true},
        {{0, 3}, true},    {{3, 0}, true},    {{5, 2}, true},    {{10, 7}, false},
        {{7, 5.5}, false}, {{5.5, 7}, false}, {{2.5, 10}, true}, {{2.5, 10.5}, false},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(shape.ContainsPoint(c.point, system), c.inside)
            << "(" << c.point.x << ", " << c.point.y << ")";
}

// A vertical ray through vertices and along vertical edges must count each crossing once.
TEST(PolygonGeoObjectTest, RayThroughVerticesCountsCrossingsOnce) {
    // A diamond with a vertex straight below the test points, and a ring with a vertical edge.
    const PolygonGeoObject diamond = Ring({{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}});
    const PolygonGeoObject steps =
        Ring({{0, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const GeoCoordSys system;
    // The vertical line through (5, 5) and (5, 11) meets the diamond at its vertices (5, 0) and
    // (5, 10). The line x 0 through (0, 6) touches only the vertex (0, 5).
    EXPECT_TRUE(diamond.ContainsPoint(Location(5, 5), system));
    EXPECT_FALSE(diamond.ContainsPoint(Location(5, 11), system));
    EXPECT_FALSE(diamond.ContainsPoint(Location(0, 6), system));
    // Points at x 4 and x 6 sit above the notch's vertical edges, so a vertical ray runs along
    // them. (5, 1) lies inside the notch and is outside, while (5, 2) is on its top edge.
    EXPECT_TRUE(steps.ContainsPoint(Location(4, 5), system));
    EXPECT_TRUE(steps.ContainsPoint(Location(5, 5), system));
    EXPECT_TRUE(steps.ContainsPoint(Location(6, 5), system));
    EXPECT_FALSE(steps.ContainsPoint(Location(5, 1), system));
    EXPECT_TRUE(steps.ContainsPoint(Location(5, 2), system));
}

// A ring stored open is tested with its closing edge.
TEST(PolygonGeoObjectTest, OpenRingIncludesTheClosingEdge) {
    const PolygonGeoObject open = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const GeoCoordSys system;
    // (0, 5) lies on the closing edge from (0, 10) back to (0, 0).
    EXPECT_TRUE(open.ContainsPoint(Location(0, 5), system));
    EXPECT_TRUE(open.ContainsPoint(Location(5, 5), system));
    EXPECT_TRUE(open.ContainsPoint(Location(1, 9), system));
    EXPECT_FALSE(open.ContainsPoint(Location(-0.5, 5), system));
}

TEST(PolygonGeoObjectTest, BoxAndObjectContainment) {
    const PolygonGeoObject square = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const PolygonGeoObject inner = Ring({{2, 2}, {4, 2}, {4, 4}, {2, 2}});
    const PolygonGeoObject crossing = Ring({{8, 8}, {12, 8}, {12, 12}, {8, 8}});
    const GeoCoordSys system;

    // Boxes touching the boundary count as contained. A box reaching x 11 does not.
    EXPECT_TRUE(square.ContainsBox(BoundingBox(Location(1, 1), Location(9, 9)), system));
    EXPECT_TRUE(square.ContainsBox(BoundingBox(Location(0, 0), Location(10, 10)), system));
    EXPECT_FALSE(square.ContainsBox(BoundingBox(Location(5, 5), Location(11, 9)), system));
    EXPECT_TRUE(inner.IsInsideBox(BoundingBox(Location(0, 0), Location(5, 5)), system));
    // crossing reaches 12, past the box, so it is not inside.
    EXPECT_FALSE(crossing.IsInsideBox(BoundingBox(Location(0, 0), Location(10, 10)), system));

    EXPECT_TRUE(square.ContainsObject(inner, system));
    EXPECT_TRUE(inner.IsInsideObject(square, system));
    EXPECT_FALSE(square.ContainsObject(crossing, system));
    EXPECT_FALSE(inner.ContainsObject(square, system));
}

TEST(PolygonGeoObjectTest, IntersectionAnswersTheInnerObject) {
    const PolygonGeoObject square = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const PolygonGeoObject inner = Ring({{2, 2}, {4, 2}, {4, 4}, {2, 2}});
    const PolygonGeoObject crossing = Ring({{8, 8}, {12, 8}, {12, 12}, {8, 8}});
    const GeoCoordSys system;
    PolygonGeoObject out;

    // When one polygon contains the other, the intersection is the inner polygon, whichever of the
    // two is asked.
    EXPECT_TRUE(square.Intersection(inner, system, out));
    EXPECT_FALSE(out != inner);
    EXPECT_TRUE(inner.Intersection(square, system, out));
    EXPECT_FALSE(out != inner);
    // A partial overlap answers false and leaves out with no vertices. An empty polygon also
    // answers false.
    EXPECT_FALSE(square.Intersection(crossing, system, out));
    EXPECT_EQ(out.GetVertexCount(), 0);
    EXPECT_FALSE(square.Intersection(PolygonGeoObject(), system, out));
}

TEST(PolygonGeoObjectTest, IntersectionWithBox) {
    const PolygonGeoObject square = Ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    const GeoCoordSys system;
    // out starts with one vertex, which shows that the result replaces it.
    PolygonGeoObject out = Ring({{50, 50}});

    const BoundingBox inside(Location(2, 3), Location(4, 6));
    // The corners come in the same order as the footprint's: min, (max x, min y), max, then (min
    // x, max y).
    ASSERT_TRUE(square.IntersectionWithBox(inside, system, out));
    ASSERT_EQ(out.GetVertexCount(), 4);
    EXPECT_EQ(out.GetVertexRef(0), Location(2, 3));
    EXPECT_EQ(out.GetVertexRef(1), Location(4, 3));
    EXPECT_EQ(out.GetVertexRef(2), Location(4, 6));
    EXPECT_EQ(out.GetVertexRef(3), Location(2, 6));

    // A box enclosing the square returns the square, closing vertex included.
    ASSERT_TRUE(
        square.IntersectionWithBox(BoundingBox(Location(-1, -1), Location(11, 11)), system, out));
    EXPECT_FALSE(out != square);

    // A box that only partly overlaps answers false, and so does an empty polygon.
    EXPECT_FALSE(
        square.IntersectionWithBox(BoundingBox(Location(5, 5), Location(15, 15)), system, out));
    EXPECT_FALSE(PolygonGeoObject().IntersectionWithBox(inside, system, out));
}

} // namespace
