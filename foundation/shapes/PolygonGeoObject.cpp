/*
 * Implements the polygon ring stored in a vector of vertices with a cached bounding box. Every
 * accessor checks the index first and reports VertexOutOfRange through the status handle instead
 * of touching the vector. Every change to the vertices refreshes the box: most changes recompute
 * it from all vertices, while an append only widens it. Assign copies through the source's
 * GetVertex, so any GeoObject can be copied from, and Clone builds a new polygon and then assigns
 * into it.
 */
#include "foundation/shapes/PolygonGeoObject.h"
#include "foundation/shapes/GeoObjectMessages.h"

#include <exception>
#include <new>

namespace GeometryObjects {

namespace {
// GetVertexRef returns a reference to this location for an index out of range, so it must outlive
// every call.
const Location kOrigin;
} // namespace

std::shared_ptr<GeoObject> CreatePolygonGeoObject() {
    try {
        // An allocation failure is caught and answered as an empty pointer, which callers such as
        // Clone test before use.
        return std::make_shared<PolygonGeoObject>();
    } catch (const std::exception&) {
        return nullptr;
    }
}

ReturnStatusPoolPtr PolygonGeoObject::VertexOutOfRangeStatus(int index) {
    return Failure(VertexOutOfRange, index);
}

const Location& PolygonGeoObject::GetVertexRef(int index) const {
    return IsVertexIndex(index) ? vertices[static_cast<std::size_t>(index)] : kOrigin;
}

void PolygonGeoObject::GetVertex(ReturnStatusPoolPtr& status, int index, Location& location) const {
    if (!IsVertexIndex(index)) {
        status = VertexOutOfRangeStatus(index);
        return;
    }
    const Location& vertex = vertices[static_cast<std::size_t>(index)];
    location.x = vertex.x;
    location.y = vertex.y;
    status = SuccessStatus();
}

void PolygonGeoObject::SetVertex(ReturnStatusPoolPtr& status, int index, const Location& location) {
    if (!IsVertexIndex(index)) {
        status = VertexOutOfRangeStatus(index);
        return;
    }
    vertices[static_cast<std::size_t>(index)] = Location(location.x, location.y);
    // The box is rebuilt from scratch because moving a vertex can shrink it, and IncludePoint can
    // only grow a box.
    RecomputeBoundingBox();
    status = SuccessStatus();
}

void PolygonGeoObject::SetVertexCount(ReturnStatusPoolPtr& status, int count) {
    if (count < 0) {
        status = Failure(InvalidVertexCount, count);
        return;
    }
    try {
        // Growing the ring default-constructs the new vertices. A throw from resize answers
        // VertexResizeFailed and leaves the box untouched.
        vertices.resize(static_cast<std::size_t>(count));
    } catch (const std::exception&) {
        status = Failure(VertexResizeFailed);
        return;
    }
    RecomputeBoundingBox();
    status = SuccessStatus();
}

void PolygonGeoObject::Clear(ReturnStatusPoolPtr& status) {
    vertices.clear();
    RecomputeBoundingBox();
    status = SuccessStatus();
}

void PolygonGeoObject::AppendVertex(ReturnStatusPoolPtr& status, const Location& location,
                                    int& index) {
    try {
        vertices.emplace_back(location.x, location.y);
    } catch (const std::exception&) {
        status = Failure(OutOfMemory);
        return;
    }
    // The index and box are set only after the append has succeeded. An append can only enlarge
    // the box, so including the one new point is enough.
    index = GetVertexCount() - 1;
    box.IncludePoint(vertices.back());
    status = SuccessStatus();
}

void PolygonGeoObject::AssignShared(const std::shared_ptr<GeoObject>& other) {
    if (other)
        Assign(*other);
}

void PolygonGeoObject::Assign(const GeoObject& other) {
    // An object assigned to itself is left as it is.
    if (&other == this)
        return;
    ReturnStatusPoolPtr status;
    // If the resize fails, the status is a failure and the loop below never runs. Otherwise, for
    // example, a source of 5 vertices into a ring of 3 resizes to 5 and copies indices 0 to 4,
    // stopping at the first failing GetVertex.
    SetVertexCount(status, other.GetVertexCount());
    const int count = GetVertexCount();
    for (int i = 0; i < count && status.IsSuccess(); ++i)
        other.GetVertex(status, i, vertices[static_cast<std::size_t>(i)]);
    // GetVertex writes straight into the vector and bypasses SetVertex, so the box must be rebuilt
    // here.
    RecomputeBoundingBox();
}

std::shared_ptr<GeoObject> PolygonGeoObject::Clone() const {
    // The copy is empty when allocation fails, and it is returned empty in that case.
    std::shared_ptr<GeoObject> copy = CreatePolygonGeoObject();
    if (copy)
        copy->Assign(*this);
    return copy;
}

void PolygonGeoObject::RecomputeBoundingBox() {
    // The box is reset before the vertices are included, so dropped vertices no longer count. An
    // empty ring keeps a default box.
    box = BoundingBox();
    for (const Location& vertex : vertices)
        box.IncludePoint(vertex);
}

} // namespace GeometryObjects
