// A ring of vertices with its bounding box (geometry type 10, "Polygon").
//
// A ring is stored closed, its last vertex repeating its first; an open ring is tested as if
// closed. The box is kept up to date with the vertices.
#pragma once

#include "foundation/shapes/GeoObject.h"

#include <vector>

namespace GeometryObjects {

class PolygonGeoObject : public GeoObject {
public:
    PolygonGeoObject() = default;
    PolygonGeoObject(const PolygonGeoObject&) = default;
    ~PolygonGeoObject() override = default;

    using GeoObject::operator=;
    PolygonGeoObject& operator=(const PolygonGeoObject& other) {
        Assign(other);
        return *this;
    }

    GeoObjType GetType() const override { return TypePolygon; }
    int GetDimension() const override { return 2; }
    bool HasBoundingBox() const override { return true; }
    const BoundingBox& GetBoundingBox() const override { return box; }
    int GetVertexCount() const override { return static_cast<int>(vertices.size()); }
    int GetPartCount() const override { return 1; }
    int GetPartStart(int part) const override { return part == 0 ? 0 : -1; }
    int GetPartSize(int part) const override { return part == 0 ? GetVertexCount() : -1; }

    // The vertex, or a location (0, 0) for an index out of range.
    const Location& GetVertexRef(int index) const override;
    void GetVertex(ReturnStatusPoolPtr& status, int index, Location& location) const override;
    // Moves a vertex and recomputes the box.
    void SetVertex(ReturnStatusPoolPtr& status, int index, const Location& location) override;
    // Resizes the ring (new vertices at (0, 0)) and recomputes the box.
    void SetVertexCount(ReturnStatusPoolPtr& status, int count) override;
    void Clear(ReturnStatusPoolPtr& status) override;
    void AppendVertex(ReturnStatusPoolPtr& status, const Location& location, int& index) override;

    void AssignShared(const std::shared_ptr<GeoObject>& other) override;
    void Assign(const GeoObject& other) override;
    // A new PolygonGeoObject with the same vertices.
    std::shared_ptr<GeoObject> Clone() const override;

    const std::wstring& GetTypeName() const override { return PolygonTypeName(); }

    virtual void RecomputeBoundingBox();

protected:
    bool IsVertexIndex(int index) const { return index >= 0 && index < GetVertexCount(); }
    static ReturnStatusPoolPtr VertexOutOfRangeStatus(int index);

    std::vector<Location> vertices;
    BoundingBox box;
};

// A new polygon in a shared pointer; empty when it cannot be allocated.
std::shared_ptr<GeoObject> CreatePolygonGeoObject();

} // namespace GeometryObjects
