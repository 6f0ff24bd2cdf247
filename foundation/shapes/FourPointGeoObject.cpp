/*
 * Implements a ring of exactly four vertices and the box tests built on it. OverlapsBox first
 * looks for a ring vertex inside the box. Then OverlapsBoxCorners looks for a box corner inside
 * the ring or an edge crossing the box, and finally asks IntersectionWithBox. Clear and
 * AppendVertex are refused, and SetVertexCount accepts only four.
 */
#include "foundation/shapes/FourPointGeoObject.h"
#include "foundation/shapes/GeoObjectMessages.h"

#include <algorithm>

namespace GeometryObjects {

namespace {
constexpr int kFourPoints = 4;

// Narrows the parameter range [t0, t1] of a segment to the side of one box border where
// p * t <= q holds; false when nothing is left.
bool ClipToBorder(double p, double q, double& t0, double& t1) {
    // A zero p means the segment runs parallel to this border; it keeps its whole range when its
    // start lies on the inner side (q >= 0) and misses otherwise.
    if (p == 0.0)
        return q >= 0.0;
    // For negative p the segment enters the inner side at t, so the start of the range rises;
    // otherwise it leaves there and the end falls.
    const double t = q / p;
    if (p < 0.0)
        t0 = std::max(t0, t);
    else
        t1 = std::min(t1, t);
    return t0 <= t1;
}
} // namespace

bool SegmentMeetsBox(const Location& a, const Location& b, const BoundingBox& box) {
    if (box.IsEmpty())
        return false;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double t0 = 0.0;
    double t1 = 1.0;
    // Clips t from [0, 1] against the four borders in turn. Example: a=(0,0), b=(2,0), box
    // (1,-1)-(3,1): the left border lifts t0 to 0.5, the right gives 1.5 and leaves t1 at 1, and
    // both y borders are parallel with q=1, so 0.5 <= 1 and the segment meets the box.
    return ClipToBorder(-dx, a.x - box.min.x, t0, t1) &&
           ClipToBorder(dx, box.max.x - a.x, t0, t1) &&
           ClipToBorder(-dy, a.y - box.min.y, t0, t1) && ClipToBorder(dy, box.max.y - a.y, t0, t1);
}

FourPointGeoObject::FourPointGeoObject() {
    // Four default vertices, with the box computed to match them.
    vertices.resize(kFourPoints);
    RecomputeBoundingBox();
}

void FourPointGeoObject::SetVertexCount(ReturnStatusPoolPtr& status, int count) {
    if (count != kFourPoints) {
        status = Failure(InvalidVertexCount, count);
        return;
    }
    PolygonGeoObject::SetVertexCount(status, kFourPoints);
}

void FourPointGeoObject::Clear(ReturnStatusPoolPtr& status) {
    status = NotSupported();
}

void FourPointGeoObject::AppendVertex(ReturnStatusPoolPtr& status, const Location&, int&) {
    status = NotSupported();
}

void FourPointGeoObject::CopyVerticesFrom(const GeoObject& other) {
    // A source with fewer vertices copies only those, and the rest keep their old values. The loop
    // stops at the first vertex the source fails to give, and the box is recomputed either way.
    const int count = std::min(kFourPoints, other.GetVertexCount());
    ReturnStatusPoolPtr status;
    for (int i = 0; i < count && status.IsSuccess(); ++i)
        other.GetVertex(status, i, vertices[static_cast<std::size_t>(i)]);
    RecomputeBoundingBox();
}

void FourPointGeoObject::Assign(const GeoObject& other) {
    if (&other != this)
        CopyVerticesFrom(other);
}

bool FourPointGeoObject::BoxCornerInside(const BoundingBox& box, const GeoCoordSys& system) const {
    const Location corners[4] = {Location(box.min.x, box.min.y), Location(box.max.x, box.max.y),
                                 Location(box.min.x, box.max.y), Location(box.max.x, box.min.y)};
    for (const Location& corner : corners)
        if (ContainsPoint(corner, system))
            return true;
    return false;
}

bool FourPointGeoObject::EdgeCrossesBox(const BoundingBox& box) const {
    for (int i = 0; i < kFourPoints; ++i)
        if (SegmentMeetsBox(GetVertexRef(i), GetVertexRef((i + 1) % kFourPoints), box))
            return true;
    return false;
}

bool FourPointGeoObject::OverlapsBox(const BoundingBox& box, const GeoCoordSys& system) const {
    if (box.IsEmpty())
        return false;
    for (int i = 0; i < kFourPoints; ++i)
        if (box.ContainsPoint(GetVertexRef(i)))
            return true;
    // Qualified so that a derived override of OverlapsBoxCorners is not called here.
    return FourPointGeoObject::OverlapsBoxCorners(box, system);
}

bool FourPointGeoObject::OverlapsBoxCorners(const BoundingBox& box,
                                            const GeoCoordSys& system) const {
    // An empty box holds no point, though its corners may lie inside this object.
    if (box.IsEmpty())
        return false;
    if (BoxCornerInside(box, system) || EdgeCrossesBox(box))
        return true;
    // Neither test found an overlap, so the result of IntersectionWithBox into a scratch ring
    // decides.
    FourPointGeoObject inner;
    return IntersectionWithBox(box, system, inner);
}

} // namespace GeometryObjects
