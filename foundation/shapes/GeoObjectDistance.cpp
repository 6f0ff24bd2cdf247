// The distance tests of GeoObject: the shortest ground distance between an object and a point,
// a box or another object, measured through the coordinate system of the locations.
#include "foundation/shapes/FourPointGeoObject.h"
#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/shapes/GeoObject.h"

#include <limits>
#include <vector>

namespace GeometryObjects {

namespace {

struct Segment {
    Location a;
    Location b;
};

// The edges of an object: none for points, the open path of a line, and for an area the ring
// with its closing edge (unless the ring is stored closed already).
std::vector<Segment> EdgesOf(const GeoObject& object) {
    std::vector<Segment> edges;
    const int count = object.GetVertexCount();
    if (object.GetDimension() < 1 || count < 2)
        return edges;
    for (int i = 1; i < count; ++i)
        edges.push_back({object.GetVertexRef(i - 1), object.GetVertexRef(i)});
    const Location& first = object.GetVertexRef(0);
    const Location& last = object.GetVertexRef(count - 1);
    if (object.GetDimension() >= 2 && last != first)
        edges.push_back({last, first});
    return edges;
}

// The sign of the turn from a->b to a->c: 1 left, -1 right, 0 straight.
int Turn(const Location& a, const Location& b, const Location& c) {
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    return (cross > 0.0) - (cross < 0.0);
}

// Whether two segments meet, touching included.
bool SegmentsMeet(const Segment& s, const Segment& t) {
    const int d1 = Turn(s.a, s.b, t.a);
    const int d2 = Turn(s.a, s.b, t.b);
    const int d3 = Turn(t.a, t.b, s.a);
    const int d4 = Turn(t.a, t.b, s.b);
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && PointOnSegment(t.a, s.a, s.b)) ||
           (d2 == 0 && PointOnSegment(t.b, s.a, s.b)) ||
           (d3 == 0 && PointOnSegment(s.a, t.a, t.b)) || (d4 == 0 && PointOnSegment(s.b, t.a, t.b));
}

// Keeps the shorter of two lengths; a length that is not a number is never shorter.
void KeepShorter(LengthMeasure& best, const LengthMeasure& candidate) {
    if (candidate.Compare(best, 0.0) < 0)
        best = candidate;
}

LengthMeasure NoDistance() {
    return LengthMeasure(LengthNone, std::numeric_limits<double>::max());
}

LengthMeasure ZeroDistance(const GeoCoordSys& system) {
    return LengthMeasure(system.GetLengthUnit(), 0.0);
}

LengthMeasure DistanceToSegment(const Location& point, const Segment& edge,
                                const GeoCoordSys& system) {
    const Location foot = system.ClosestPointOnSegment(point, edge.a, edge.b, true);
    return system.Distance(point, foot);
}

// Whether the two objects share a point: a vertex of one inside the other, or crossing edges.
bool ObjectsMeet(const GeoObject& first, const GeoObject& second, const GeoCoordSys& system) {
    for (int i = 0; i < first.GetVertexCount(); ++i)
        if (second.ContainsPoint(first.GetVertexRef(i), system))
            return true;
    for (int i = 0; i < second.GetVertexCount(); ++i)
        if (first.ContainsPoint(second.GetVertexRef(i), system))
            return true;
    const std::vector<Segment> firstEdges = EdgesOf(first);
    const std::vector<Segment> secondEdges = EdgesOf(second);
    for (const Segment& s : firstEdges)
        for (const Segment& t : secondEdges)
            if (SegmentsMeet(s, t))
                return true;
    return false;
}

// The shortest distance from the vertices of one object to the edges of the other.
void VerticesToEdges(const GeoObject& from, const GeoObject& to, const GeoCoordSys& system,
                     LengthMeasure& best, bool& found) {
    const std::vector<Segment> edges = EdgesOf(to);
    for (int i = 0; i < from.GetVertexCount(); ++i) {
        for (const Segment& edge : edges) {
            KeepShorter(best, DistanceToSegment(from.GetVertexRef(i), edge, system));
            found = true;
        }
    }
}

} // namespace

LengthMeasure GeoObject::MinDistanceToPoint(const Location& point,
                                            const GeoCoordSys& system) const {
    const int count = GetVertexCount();
    if (count == 0)
        return NoDistance();
    if (ContainsPoint(point, system))
        return ZeroDistance(system);
    LengthMeasure best = NoDistance();
    const std::vector<Segment> edges = EdgesOf(*this);
    for (const Segment& edge : edges)
        KeepShorter(best, DistanceToSegment(point, edge, system));
    if (edges.empty())
        for (int i = 0; i < count; ++i)
            KeepShorter(best, system.Distance(point, GetVertexRef(i)));
    return best;
}

LengthMeasure GeoObject::MinDistance(const GeoObject& other, const GeoCoordSys& system) const {
    if (GetVertexCount() == 0 || other.GetVertexCount() == 0 || ContainsObject(other, system))
        return ZeroDistance(system);
    if (other.GetVertexCount() == 1 || other.GetDimension() == 0) {
        LengthMeasure best = NoDistance();
        for (int i = 0; i < other.GetVertexCount(); ++i)
            KeepShorter(best, MinDistanceToPoint(other.GetVertexRef(i), system));
        return best;
    }
    if (ObjectsMeet(*this, other, system))
        return ZeroDistance(system);
    LengthMeasure best = NoDistance();
    bool found = false;
    VerticesToEdges(*this, other, system, best, found);
    VerticesToEdges(other, *this, system, best, found);
    if (EdgesOf(*this).empty())
        for (int i = 0; i < GetVertexCount(); ++i)
            for (int j = 0; j < other.GetVertexCount(); ++j)
                KeepShorter(best, system.Distance(GetVertexRef(i), other.GetVertexRef(j)));
    return found ? best : ZeroDistance(system);
}

LengthMeasure GeoObject::MinDistanceToBox(const BoundingBox& box, const GeoCoordSys& system) const {
    if (ContainsBox(box, system))
        return ZeroDistance(system);
    FourPointGeoObject ring;
    ReturnStatusPoolPtr ignored;
    ring.SetVertex(ignored, 0, Location(box.min.x, box.min.y));
    ring.SetVertex(ignored, 1, Location(box.max.x, box.min.y));
    ring.SetVertex(ignored, 2, Location(box.max.x, box.max.y));
    ring.SetVertex(ignored, 3, Location(box.min.x, box.max.y));
    return MinDistance(ring, system);
}

} // namespace GeometryObjects
