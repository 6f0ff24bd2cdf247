// The footprint of an image (geometry type 22, "Image Polygon"): the four ground corners of
// the image, with the indices of its strictly lowest and highest vertices.
//
// The point test is an even-odd crossing count with a ray to the right; points on the
// boundary are inside.
#pragma once

#include "foundation/shapes/FourPointGeoObject.h"

namespace GeometryObjects {

class ImagePolygonGeoObject : public FourPointGeoObject {
public:
    ImagePolygonGeoObject() = default;
    ImagePolygonGeoObject(const ImagePolygonGeoObject&) = default;
    ~ImagePolygonGeoObject() override = default;

    using GeoObject::operator=;
    ImagePolygonGeoObject& operator=(const ImagePolygonGeoObject& other) {
        Assign(other);
        return *this;
    }

    GeoObjType GetType() const override { return TypeImagePolygon; }
    const std::wstring& GetTypeName() const override { return ImagePolygonTypeName(); }

    // Moves a vertex; the box and the extreme vertices follow.
    void SetVertex(ReturnStatusPoolPtr& status, int index, const Location& location) override;
    // Sets the first count vertices (count at most the vertex count) and leaves the box and
    // the extreme vertices as count calls of SetVertex in turn would, finding them once.
    void SetLeadingVertices(const Location* locations, int count);
    // The four-point copy; the extreme vertices are copied from another footprint and found
    // anew otherwise.
    void Assign(const GeoObject& other) override;
    // A new ImagePolygonGeoObject with the same vertices and extreme vertices.
    std::shared_ptr<GeoObject> Clone() const override;
    bool ContainsPoint(const Location& point, const GeoCoordSys& system) const override;

    // Sets the index of the vertex whose y is strictly below (above) every other vertex's y,
    // or -1 when no vertex is.
    void FindExtremeVertices();
    int GetLowestVertex() const { return lowestVertex; }
    int GetHighestVertex() const { return highestVertex; }

private:
    int lowestVertex = -1;
    int highestVertex = -1;
};

// A new footprint in a shared pointer; empty when it cannot be allocated.
std::shared_ptr<GeoObject> CreateImagePolygonGeoObject();

} // namespace GeometryObjects
