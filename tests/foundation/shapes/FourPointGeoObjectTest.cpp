/*
 * Tests FourPointGeoObject, a polygon fixed at four vertices. Resizing to another count, clearing
 * and appending are refused with status codes, and the vertices stay as they were. Clone yields a
 * plain polygon, and assigning from another geometry copies at most four vertices. Containment and
 * overlap treat the shape as closed and its boundary as inside, and empty boxes never overlap. The
 * free function SegmentMeetsBox is checked as well. Quad builds a shape from four points and
 * expects each SetVertex to succeed.
 */
#include "foundation/shapes/FourPointGeoObject.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/shapes/GeoObjectMessages.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using GeometryObjects::FourPointGeoObject;
using GeometryObjects::GeoObject;
using GeometryObjects::PolygonGeoObject;

FourPointGeoObject Quad(const std::array<Location, 4>& points) {
    FourPointGeoObject quad;
    ReturnStatusPoolPtr status;
    for (int i = 0; i < 4; ++i) {
        quad.SetVertex(status, i, points[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(status.IsSuccess());
    }
    return quad;
}

// Arguments are min x, min y, max x, max y.
BoundingBox Box(double minX, double minY, double maxX, double maxY) {
    return BoundingBox(Location(minX, minY), Location(maxX, maxY));
}

// A new shape has no type, holds four vertices at the origin, and accepts only four as its vertex
// count.
TEST(FourPointGeoObjectTest, AlwaysHoldsFourVertices) {
    FourPointGeoObject quad;
    EXPECT_EQ(quad.GetType(), GeoObject::TypeNone);
    EXPECT_EQ(quad.GetTypeName(), L"Four Point Polygon");
    EXPECT_EQ(quad.GetVertexCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(quad.GetVertexRef(i), Location(0, 0));

    ReturnStatusPoolPtr status;
    quad.SetVertexCount(status, 5);
    EXPECT_EQ(status.Code(), GeometryObjects::InvalidVertexCount);
    EXPECT_EQ(status->argument1.value, 5);
    quad.SetVertexCount(status, 4);
    EXPECT_TRUE(status.IsSuccess());

    quad.Clear(status);
    EXPECT_EQ(status.Code(), GeometryObjects::ActionNotSupported);
    std::wstring text;
    // The formatted text inserts the type name in braces.
    ASSERT_TRUE(FormatStatusMessage(status, text));
    EXPECT_EQ(text, L"The requested action is not supported for the {Four Point Polygon} geometry "
                    L"object.");
    int index = -1;
    quad.AppendVertex(status, Location(1, 1), index);
    EXPECT_EQ(status.Code(), GeometryObjects::ActionNotSupported);
    EXPECT_EQ(quad.GetVertexCount(), 4);

    Location location;
    quad.GetVertex(status, 4, location);
    EXPECT_EQ(status.Code(), GeometryObjects::VertexOutOfRange);
    EXPECT_EQ(status->argument1.value, 4);
    // GetVertexRef answers the origin for an index out of range instead of failing.
    EXPECT_EQ(quad.GetVertexRef(4), Location(0, 0));
}

// The clone reports itself as a plain polygon, yet compares equal to the original.
TEST(FourPointGeoObjectTest, CloneIsAPolygonAndAssignCopiesAtMostFourVertices) {
    const FourPointGeoObject quad = Quad({{{0, 0}, {4, 0}, {4, 3}, {0, 3}}});
    const std::shared_ptr<GeoObject> clone = quad.Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetType(), GeoObject::TypePolygon);
    EXPECT_FALSE(*clone != quad);

    PolygonGeoObject triangle;
    ReturnStatusPoolPtr status;
    int index = 0;
    triangle.AppendVertex(status, Location(9, 9), index);
    triangle.AppendVertex(status, Location(8, 8), index);
    triangle.AppendVertex(status, Location(7, 7), index);
    FourPointGeoObject copy = quad;
    // The triangle replaces vertices 0 to 2, and vertex 3 keeps (0, 3). The box is then recomputed
    // over (9, 9), (8, 8), (7, 7) and (0, 3), giving (0, 3)-(9, 9).
    copy = static_cast<const GeoObject&>(triangle);
    EXPECT_EQ(copy.GetVertexRef(0), Location(9, 9));
    EXPECT_EQ(copy.GetVertexRef(2), Location(7, 7));
    EXPECT_EQ(copy.GetVertexRef(3), Location(0, 3));
    EXPECT_EQ(copy.GetBoundingBox(), Box(0, 3, 9, 9));
}

// The fourth vertex joins the first through the implied closing edge.
TEST(FourPointGeoObjectTest, ContainmentUsesTheClosingEdge) {
    const FourPointGeoObject quad = Quad({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    const GeoCoordSys system;
    // (0, 5) lies on the edge from (0, 10) back to (0, 0), and (10, 10) is a corner, so boundary
    // points count as inside.
    EXPECT_TRUE(quad.ContainsPoint(Location(0, 5), system));
    EXPECT_TRUE(quad.ContainsPoint(Location(0.5, 5), system));
    EXPECT_TRUE(quad.ContainsPoint(Location(5, 5), system));
    EXPECT_TRUE(quad.ContainsPoint(Location(10, 10), system));
    EXPECT_FALSE(quad.ContainsPoint(Location(-0.5, 5), system));
    EXPECT_FALSE(quad.ContainsPoint(Location(5, 10.5), system));
    EXPECT_TRUE(quad.ContainsBox(Box(0, 0, 10, 10), system));
    EXPECT_FALSE(quad.ContainsBox(Box(-1, 0, 10, 10), system));
}

TEST(FourPointGeoObjectTest, OverlapsBox) {
    // A diamond around (10, 10).
    const FourPointGeoObject diamond = Quad({{{10, 0}, {20, 10}, {10, 20}, {0, 10}}});
    const GeoCoordSys system;
    struct Case {
        BoundingBox box;
        bool overlaps;
        bool cornersOverlap;
    };
    const Case cases[] = {
        {Box(8, -2, 12, 2), true, true},     // holds a vertex, one corner inside
        {Box(9, 9, 11, 11), true, true},     // wholly inside
        {Box(-5, -5, 25, 25), true, true},   // holds the whole diamond
        {Box(4, -5, 6, 25), true, true},     // a band across: no vertex or corner inside
        {Box(0, 0, 3, 3), false, false},     // in the corner outside the diamond
        {Box(30, 30, 40, 40), false, false}, // far away
        {Box(15, 15, 20, 20), true, true},   // touches the edge at (15, 15)
    };
    // Both functions must agree on every case, including the band, which meets the diamond only
    // where edges cross.
    for (const Case& c : cases) {
        EXPECT_EQ(diamond.OverlapsBox(c.box, system), c.overlaps)
            << c.box.min.x << "," << c.box.min.y << " - " << c.box.max.x << "," << c.box.max.y;
        EXPECT_EQ(diamond.OverlapsBoxCorners(c.box, system), c.cornersOverlap)
            << c.box.min.x << "," << c.box.min.y << " - " << c.box.max.x << "," << c.box.max.y;
    }
}

TEST(FourPointGeoObjectTest, EmptyBoxOverlapsNothing) {
    // The square holds both corners of the canonical empty box (1, 1)-(0, 0).
    const FourPointGeoObject square = Quad({{{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}});
    const GeoCoordSys system;
    // Every box here is empty, with min above max on one or both axes. Overlap must still be
    // refused even though the square holds their corner points.
    for (const BoundingBox& empty : {BoundingBox(), Box(1, 0, 0, 1), Box(0, 1, 1, 0)}) {
        EXPECT_FALSE(square.OverlapsBox(empty, system));
        EXPECT_FALSE(square.OverlapsBoxCorners(empty, system));
    }
}

TEST(FourPointGeoObjectTest, SegmentMeetsBox) {
    const BoundingBox box = Box(0, 0, 10, 10);
    // A segment that only touches the box corner (0, 10) counts as meeting it. A segment that
    // passes beside the box does not, and neither does any segment against an empty box.
    EXPECT_TRUE(GeometryObjects::SegmentMeetsBox(Location(-5, 5), Location(15, 5), box));
    EXPECT_TRUE(GeometryObjects::SegmentMeetsBox(Location(2, 2), Location(3, 3), box));
    EXPECT_TRUE(GeometryObjects::SegmentMeetsBox(Location(-5, 5), Location(0, 10), box));
    EXPECT_FALSE(GeometryObjects::SegmentMeetsBox(Location(-5, 11), Location(0, 16), box));
    EXPECT_FALSE(GeometryObjects::SegmentMeetsBox(Location(-5, -5), Location(-1, 20), box));
    EXPECT_FALSE(GeometryObjects::SegmentMeetsBox(Location(0, 0), Location(1, 1), BoundingBox()));
}

} // namespace
