/*
 * Implements the image footprint: a four-point polygon that also records the indices of its
 * strictly lowest and highest vertices by y. SetVertex, SetLeadingVertices and Assign each
 * recompute or copy those indices after the vertices change. ContainsPoint replaces the base ring
 * walk with an edge test and then an even-odd ray cast over the ring, closed implicitly.
 */
#include "foundation/shapes/ImagePolygonGeoObject.h"

#include <exception>

namespace GeometryObjects {

std::shared_ptr<GeoObject> CreateImagePolygonGeoObject() {
    try {
        // A throwing allocation yields null instead of an exception, so callers must check the
        // result.
        return std::make_shared<ImagePolygonGeoObject>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ImagePolygonGeoObject::SetVertex(ReturnStatusPoolPtr& status, int index,
                                      const Location& location) {
    FourPointGeoObject::SetVertex(status, index, location);
    // The indices are refreshed only when the vertex was actually stored.
    if (status.IsSuccess())
        FindExtremeVertices();
}

void ImagePolygonGeoObject::SetLeadingVertices(const Location* locations, int count) {
    // Count must not exceed the vertex storage. The writes bypass SetVertex, so the box and
    // indices are rebuilt once at the end.
    if (count <= 0)
        return;
    for (int i = 0; i < count; ++i)
        vertices[static_cast<std::size_t>(i)] = Location(locations[i].x, locations[i].y);
    RecomputeBoundingBox();
    FindExtremeVertices();
}

void ImagePolygonGeoObject::Assign(const GeoObject& other) {
    if (&other == this)
        return;
    CopyVerticesFrom(other);
    // Another footprint's indices are copied; any other kind of object has them recomputed from
    // the copied vertices.
    const auto* footprint = dynamic_cast<const ImagePolygonGeoObject*>(&other);
    if (other.GetType() == TypeImagePolygon && footprint != nullptr) {
        lowestVertex = footprint->lowestVertex;
        highestVertex = footprint->highestVertex;
        return;
    }
    FindExtremeVertices();
}

std::shared_ptr<GeoObject> ImagePolygonGeoObject::Clone() const {
    std::shared_ptr<GeoObject> copy = CreateImagePolygonGeoObject();
    if (copy)
        copy->Assign(*this);
    return copy;
}

bool ImagePolygonGeoObject::ContainsPoint(const Location& point, const GeoCoordSys&) const {
    const int count = GetVertexCount();
    // Any edge, including the closing one from the last vertex to the first, counts as inside.
    // With no vertices, the result is false.
    for (int i = 0; i < count; ++i)
        if (PointOnSegment(point, GetVertexRef(i), GetVertexRef((i + 1) % count)))
            return true;
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        const Location& a = GetVertexRef(i);
        const Location& b = GetVertexRef((i + 1) % count);
        // An edge counts only if exactly one end lies strictly above the point. This skips
        // horizontal edges, so the division below never divides by zero.
        if ((a.y > point.y) == (b.y > point.y))
            continue;
        // For a=(0,0), b=(2,4), p=(1,1): x=0.5 lies left of p, so no crossing is counted. The ray
        // runs toward +x.
        const double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x >= point.x)
            ++crossings;
    }
    return crossings % 2 == 1;
}

void ImagePolygonGeoObject::FindExtremeVertices() {
    // A tie for the extreme stays -1. Heights 0, 0, 5, 3 give lowest -1 and highest 2.
    lowestVertex = -1;
    highestVertex = -1;
    const int count = GetVertexCount();
    // The heights of a small polygon are taken once.
    constexpr int HeldCount = 8;
    // Up to eight heights are copied once, so the pairwise loop does not re-read each vertex.
    double held[HeldCount];
    const bool isHeld = count <= HeldCount;
    for (int i = 0; isHeld && i < count; ++i)
        held[i] = GetVertexRef(i).y;
    auto height = [&](int i) { return isHeld ? held[i] : GetVertexRef(i).y; };
    for (int i = 0; i < count; ++i) {
        bool lowest = true;
        bool highest = true;
        const double y = height(i);
        for (int j = 0; j < count; ++j) {
            if (j == i)
                continue;
            const double other = height(j);
            lowest = lowest && y < other;
            highest = highest && y > other;
        }
        if (lowest)
            lowestVertex = i;
        if (highest)
            highestVertex = i;
    }
}

} // namespace GeometryObjects
