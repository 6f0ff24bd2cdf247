// A ring of exactly four vertices, open (the closing edge from the fourth vertex back to the
// first is implied), with the box-overlap tests of image footprints. It answers type 0 and has
// no creator of its own: its clone is a PolygonGeoObject holding the four vertices.
#pragma once

#include "foundation/shapes/PolygonGeoObject.h"

namespace GeometryObjects {

class FourPointGeoObject : public PolygonGeoObject {
public:
    FourPointGeoObject();
    FourPointGeoObject(const FourPointGeoObject&) = default;
    ~FourPointGeoObject() override = default;

    using GeoObject::operator=;
    FourPointGeoObject& operator=(const FourPointGeoObject& other) {
        Assign(other);
        return *this;
    }

    GeoObjType GetType() const override { return TypeNone; }
    int GetVertexCount() const override { return 4; }
    // Only a count of 4 is accepted.
    void SetVertexCount(ReturnStatusPoolPtr& status, int count) override;
    // Not supported: the ring always has four vertices.
    void Clear(ReturnStatusPoolPtr& status) override;
    void AppendVertex(ReturnStatusPoolPtr& status, const Location& location, int& index) override;
    // Copies the first four vertices of the other object (fewer when it has fewer).
    void Assign(const GeoObject& other) override;

    const std::wstring& GetTypeName() const override { return FourPointPolygonTypeName(); }

    // True when a vertex lies in the box, a box corner lies in the ring, or an edge of the ring
    // crosses the box; an empty box overlaps nothing.
    virtual bool OverlapsBox(const BoundingBox& box, const GeoCoordSys& system) const;
    // The same without the vertex test.
    virtual bool OverlapsBoxCorners(const BoundingBox& box, const GeoCoordSys& system) const;

protected:
    void CopyVerticesFrom(const GeoObject& other);

private:
    bool BoxCornerInside(const BoundingBox& box, const GeoCoordSys& system) const;
    bool EdgeCrossesBox(const BoundingBox& box) const;
};

// Whether the segment from a to b meets the box (borders included).
bool SegmentMeetsBox(const Location& a, const Location& b, const BoundingBox& box);

} // namespace GeometryObjects
