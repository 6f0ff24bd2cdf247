/*
 * Provides GeoObject's default bodies: vertex and part edits that fail with a not-supported status
 * or change nothing, vertex-wise comparison, cached type names, and planar containment and
 * intersection tests built only on the virtual vertex, part and box accessors. ContainsPoint is
 * the core. It walks each part as a ring or path, answers true on a vertex or an edge, and uses
 * downward ray crossings for areas. ContainsBox, ContainsObject and Intersection build on it and
 * on the optional bounding box. Both intersection methods clear out first and then fill it through
 * Assign, SetVertex or AppendVertex.
 */
#include "foundation/shapes/GeoObject.h"
#include "foundation/shapes/GeoObjectMessages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace GeometryObjects {

// Default-constructed; every object without a box of its own returns a reference to this one
// instance.
const BoundingBox EmptyBoundingBox;

namespace {

// The corners of a box in the order the containment tests try them.
std::vector<Location> BoxCornersInTestOrder(const BoundingBox& box) {
    // One diagonal's corners come first, then the other's; ContainsBox stops at the first corner
    // that fails.
    return {Location(box.min.x, box.min.y), Location(box.max.x, box.max.y),
            Location(box.min.x, box.max.y), Location(box.max.x, box.min.y)};
}

// Crossings of the vertical ray downward from p by the edge from a to b, where before is the
// vertex that precedes a on the ring. Answers true when p lies on the edge.
bool CountDownwardCrossings(const Location& p, const Location& before, const Location& a,
                            const Location& b, int& count) {
    // Vertex a lies on the ray, so each neighbour to the right of p adds one. A neighbour on each
    // side adds 1 and flips parity, while two on the right add 2 and leave it, so a ray grazing a
    // vertex does not count.
    if (a.x == p.x && a.y <= p.y) {
        // With a below p and b above p at the same x, p lies on a vertical edge.
        if (b.x == p.x && p.y <= b.y)
            return true;
        if (b.x > p.x)
            ++count;
        if (before.x > p.x)
            ++count;
    }
    // Strict inequalities leave vertices at p.x to the branch above, so no vertex is counted
    // twice.
    const bool straddles = (a.x < p.x && p.x < b.x) || (b.x < p.x && p.x < a.x);
    if (!straddles)
        return false;
    // u is 0 at b and 1 at a. For a=(0,0), b=(4,4), p=(1,3): u=0.75, y=1, which is below 3, so
    // this edge counts.
    const double u = (p.x - b.x) / (a.x - b.x);
    const double y = (1.0 - u) * b.y + u * a.y;
    if (y == p.y)
        return true;
    if (y < p.y)
        ++count;
    return false;
}

} // namespace

bool PointOnSegment(const Location& point, const Location& a, const Location& b) {
    // The tolerance scales with the largest coordinate: at coordinates near 100 it is 1e-10.
    const double scale = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y),
                                   std::fabs(point.x), std::fabs(point.y)});
    const double tolerance = kOnEdgeTolerance * scale;
    // Cheap rejection outside the segment's box, widened by the tolerance.
    if (point.x < std::min(a.x, b.x) - tolerance || point.x > std::max(a.x, b.x) + tolerance)
        return false;
    if (point.y < std::min(a.y, b.y) - tolerance || point.y > std::max(a.y, b.y) + tolerance)
        return false;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // A zero-length segment reduces to a point-to-point test.
    if (length == 0.0)
        return std::fabs(point.x - a.x) <= tolerance && std::fabs(point.y - a.y) <= tolerance;
    // cross is length times the perpendicular distance, so the test bounds that distance by
    // tolerance. For a=(0,0), b=(2,0), p=(1,1e-11): cross 2e-11 exceeds 2e-12 times 2, so the
    // answer is false.
    const double cross = dx * (point.y - a.y) - dy * (point.x - a.x);
    return std::fabs(cross) <= tolerance * length;
}

namespace {
// TypePolygon (10) reads code 14010.
std::wstring TypeNameText(GeoObject::GeoObjType type) {
    return GetMessageText(static_cast<std::int32_t>(TypeNameBase) +
                          static_cast<std::int32_t>(type));
}
} // namespace

const std::wstring& PolygonTypeName() {
    // Built on the first call and kept for the program's lifetime, so the returned reference stays
    // valid.
    static const std::wstring name = TypeNameText(GeoObject::TypePolygon);
    return name;
}

const std::wstring& FourPointPolygonTypeName() {
    static const std::wstring name = TypeNameText(GeoObject::TypeFourPointPolygon);
    return name;
}

const std::wstring& ImagePolygonTypeName() {
    static const std::wstring name = TypeNameText(GeoObject::TypeImagePolygon);
    return name;
}

ReturnStatusPoolPtr GeoObject::NotSupported() const {
    // The type's display name fills the argument of message 14031.
    return Failure(ActionNotSupported, GetTypeName().c_str());
}

void GeoObject::SetVertexCount(ReturnStatusPoolPtr& status, int) {
    status = NotSupported();
}

void GeoObject::SetPartCount(ReturnStatusPoolPtr& status, int) {
    status = NotSupported();
}

void GeoObject::SetPartStart(ReturnStatusPoolPtr& status, int, int) {
    status = NotSupported();
}

void GeoObject::SetPartSize(ReturnStatusPoolPtr& status, int, int) {
    status = NotSupported();
}

// Reports success and index 0 without storing anything unless a subclass overrides it.
void GeoObject::AddPart(ReturnStatusPoolPtr& status, int& index) {
    index = 0;
    status = SuccessStatus();
}

void GeoObject::AppendVertex(ReturnStatusPoolPtr& status, const Location&, int& index) {
    index = 0;
    status = SuccessStatus();
}

// Only vertex positions are compared; type, parts, Z and M values are not.
bool GeoObject::operator!=(const GeoObject& other) const {
    const int count = GetVertexCount();
    if (count != other.GetVertexCount())
        return true;
    for (int i = 0; i < count; ++i)
        if (GetVertexRef(i) != other.GetVertexRef(i))
            return true;
    return false;
}

bool GeoObject::AllVerticesInBox(const BoundingBox& box) const {
    const int count = GetVertexCount();
    for (int i = 0; i < count; ++i)
        if (!box.ContainsPoint(GetVertexRef(i)))
            return false;
    return true;
}

bool GeoObject::AllVerticesInObject(const GeoObject& other, const GeoCoordSys& system) const {
    const int count = GetVertexCount();
    for (int i = 0; i < count; ++i)
        if (!other.ContainsPoint(GetVertexRef(i), system))
            return false;
    return true;
}

bool GeoObject::ContainsObject(const GeoObject& other, const GeoCoordSys& system) const {
    // Only boxes are compared here. Containing the other's box stands for containing the other;
    // without one, the other's vertices must lie in this object's box. With no box on either side
    // the answer is false.
    if (other.HasBoundingBox())
        return ContainsBox(other.GetBoundingBox(), system);
    if (HasBoundingBox())
        return other.IsInsideBox(GetBoundingBox(), system);
    return false;
}

bool GeoObject::ContainsBox(const BoundingBox& box, const GeoCoordSys& system) const {
    // Points and lines contain no box.
    if (GetDimension() < 2)
        return false;
    if (HasBoundingBox() && !GetBoundingBox().ContainsBox(box))
        return false;
    // Only the corners are tested, not the edges between them.
    for (const Location& corner : BoxCornersInTestOrder(box))
        if (!ContainsPoint(corner, system))
            return false;
    return true;
}

bool GeoObject::ContainsPoint(const Location& point, const GeoCoordSys&) const {
    if (HasBoundingBox() && !GetBoundingBox().ContainsPoint(point))
        return false;
    const int vertexCount = GetVertexCount();
    const int dimension = GetDimension();
    // An object without parts is read as a single part holding every vertex.
    const int partCount = HasParts() ? GetPartCount() : 1;
    for (int part = 0; part < partCount; ++part) {
        int start = 0;
        int end = vertexCount;
        if (HasParts()) {
            start = GetPartStart(part);
            const int size = GetPartSize(part);
            // A part with an invalid start or size is skipped. The sum is widened to 64 bits so
            // start+size cannot overflow.
            if (start < 0 || size <= 0 || std::int64_t{start} + size > vertexCount)
                continue;
            end = start + size;
        }
        if (end <= start)
            continue;
        // The edge loop checks only each edge's end vertex, so an open path's first vertex needs
        // this test.
        if (point == GetVertexRef(start))
            return true;
        // An area ring may be stored closed (last vertex repeating the first) or open; an open
        // ring of an area gets its closing edge.
        const bool closed = end - start > 1 && GetVertexRef(end - 1) == GetVertexRef(start);
        const bool addClosingEdge = dimension >= 2 && !closed;
        // A closed 5-vertex square gives ringSize 4 and 4 edges. An open 4-vertex area gives 4
        // edges with the closing one. A 4-vertex line gives 3 edges.
        const int ringSize = closed ? end - start - 1 : end - start;
        const int edgeCount = addClosingEdge ? ringSize : end - start - 1;
        int crossings = 0;
        for (int i = 0; i < edgeCount; ++i) {
            const Location& a = GetVertexRef(start + i);
            // The modulo wraps the last edge of a ring back to its first vertex.
            const Location& b = GetVertexRef(start + (i + 1) % ringSize);
            if (point == b)
                return true;
            if (dimension >= 1 && PointOnSegment(point, a, b))
                return true;
            if (dimension < 2)
                continue;
            // The vertex before a, wrapping at the ring start, lets a vertex on the ray be judged
            // from both neighbours.
            const Location& before = GetVertexRef(start + (i + ringSize - 1) % ringSize);
            if (CountDownwardCrossings(point, before, a, b, crossings))
                return true;
        }
        // A point with odd crossings in any one part is inside, whatever the other parts hold.
        if (dimension >= 2 && crossings % 2 == 1)
            return true;
    }
    return false;
}

bool GeoObject::IsInsideObject(const GeoObject& other, const GeoCoordSys& system) const {
    return other.ContainsObject(*this, system);
}

bool GeoObject::IsInsideBox(const BoundingBox& box, const GeoCoordSys&) const {
    // With a box of its own the object's box must fit; otherwise each vertex is tested.
    if (HasBoundingBox())
        return box.ContainsBox(GetBoundingBox());
    return AllVerticesInBox(box);
}

bool GeoObject::Intersection(const GeoObject& other, const GeoCoordSys& system,
                             GeoObject& out) const {
    ReturnStatusPoolPtr ignored;
    // Out is cleared first, so a false result leaves it cleared.
    out.Clear(ignored);
    if (GetVertexCount() == 0 || other.GetVertexCount() == 0)
        return false;
    // The boxes must nest one way or the other before any vertex is tested.
    if (other.HasBoundingBox()) {
        const BoundingBox& box = other.GetBoundingBox();
        if (!ContainsBox(box, system) && !IsInsideBox(box, system))
            return false;
    }
    if (HasBoundingBox()) {
        const BoundingBox& box = GetBoundingBox();
        if (!other.IsInsideBox(box, system) && !other.ContainsBox(box, system))
            return false;
    }
    // If this object's first vertex lies in other, this must be the inner object; otherwise other
    // must be. Only vertices are tested, not edges.
    if (other.ContainsPoint(GetVertexRef(0), system)) {
        if (!AllVerticesInObject(other, system))
            return false;
        out.Assign(*this);
        return true;
    }
    if (!other.AllVerticesInObject(*this, system))
        return false;
    out.Assign(other);
    return true;
}

bool GeoObject::IntersectionWithBox(const BoundingBox& box, const GeoCoordSys& system,
                                    GeoObject& out) const {
    ReturnStatusPoolPtr ignored;
    out.Clear(ignored);
    if (GetVertexCount() == 0)
        return false;
    // When the box is not inside this object, the result is this object if it lies within the box,
    // else nothing.
    if (!ContainsBox(box, system)) {
        if (AllVerticesInBox(box) || (HasBoundingBox() && box.ContainsBox(GetBoundingBox()))) {
            out.Assign(*this);
            return true;
        }
        return false;
    }
    // The box becomes a ring starting at its min corner and turning counter-clockwise in y-up
    // axes.
    const Location corners[4] = {Location(box.min.x, box.min.y), Location(box.max.x, box.min.y),
                                 Location(box.max.x, box.max.y), Location(box.min.x, box.max.y)};
    for (int i = 0; i < 4; ++i) {
        // Slots that out still has are overwritten and the rest appended; every status is ignored.
        if (i < out.GetVertexCount()) {
            out.SetVertex(ignored, i, corners[i]);
        } else {
            int index = 0;
            out.AppendVertex(ignored, corners[i], index);
        }
    }
    return true;
}

} // namespace GeometryObjects
