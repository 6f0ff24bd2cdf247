// The abstract base of the vector shapes: vertices in parts, an optional bounding box, and
// the containment, overlap and distance tests that the search and the image model ask of
// image footprints.
//
// The interface follows a shapefile-like model (parts, heights, measures); only the plain
// vertex operations have bodies of substance. Height and measure operations do nothing, and
// the Z and M vertex forms act as their plain forms. Failures are statuses of the geometry
// module (GeoObjectMessages.h).
#pragma once

#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <memory>
#include <string>

class GeoCoordSys;
class LengthMeasure;

namespace GeometryObjects {

// The empty box answered by objects without a box of their own.
extern const BoundingBox EmptyBoundingBox;

class GeoObject {
public:
    // The shape kinds; each value v has the display name of message code 14000 + v.
    enum GeoObjType : std::int32_t {
        TypeNone = 0,
        TypePoint = 1,
        TypePointZ = 2,
        TypePointM = 3,
        TypeMultiPoint = 4,
        TypeMultiPointZ = 5,
        TypeMultiPointM = 6,
        TypePolyLine = 7,
        TypePolyLineZ = 8,
        TypePolyLineM = 9,
        TypePolygon = 10,
        TypePolygonZ = 11,
        TypePolygonM = 12,
        TypeMultiPolygon = 13,
        TypeMultiPolygonZ = 14,
        TypeMultiPolygonM = 15,
        TypeMultiPatch = 16,
        TypeCircle = 17,
        TypeEllipse = 18,
        TypeArc = 19,
        TypeCurve = 20,
        TypeSplineCurve = 21,
        TypeImagePolygon = 22,
        TypeTextBox = 23,
        TypeIconBox = 24,
        TypeFourPointPolygon = 26,
    };

    GeoObject() = default;
    GeoObject(const GeoObject&) = default;
    virtual ~GeoObject() = default;

    virtual GeoObjType GetType() const = 0;
    // 0 point, 1 line, 2 area.
    virtual int GetDimension() const { return 0; }
    virtual bool HasBoundingBox() const { return false; }
    virtual const BoundingBox& GetBoundingBox() const { return EmptyBoundingBox; }
    virtual bool HasParts() const { return false; }
    virtual bool HasZ() const { return false; }
    virtual bool HasM() const { return false; }
    virtual int GetVertexCount() const { return 0; }
    virtual int GetPartCount() const { return 1; }
    virtual int GetPartStart(int) const { return -1; }
    virtual int GetPartSize(int) const { return -1; }

    virtual const Location& GetVertexRef(int index) const = 0;
    virtual void GetVertex(ReturnStatusPoolPtr& status, int index, Location& location) const = 0;
    virtual void SetVertexZ(ReturnStatusPoolPtr& status, int index, const LocationZ& location) {
        SetVertexM(status, index, location);
    }
    virtual void SetVertexM(ReturnStatusPoolPtr& status, int index, const LocationM& location) {
        SetVertex(status, index, location);
    }
    virtual void SetVertex(ReturnStatusPoolPtr& status, int index, const Location& location) = 0;
    virtual void SetVertexCount(ReturnStatusPoolPtr& status, int count);
    virtual void SetPartCount(ReturnStatusPoolPtr& status, int count);
    virtual void SetPartStart(ReturnStatusPoolPtr& status, int part, int start);
    virtual void SetPartSize(ReturnStatusPoolPtr& status, int part, int size);
    virtual void Clear(ReturnStatusPoolPtr& status) { status = SuccessStatus(); }
    virtual void AddPart(ReturnStatusPoolPtr& status, int& index);
    virtual void AppendVertexZ(ReturnStatusPoolPtr& status, const LocationZ& location, int& index) {
        AppendVertexM(status, location, index);
    }
    virtual void AppendVertexM(ReturnStatusPoolPtr& status, const LocationM& location, int& index) {
        AppendVertex(status, location, index);
    }
    virtual void AppendVertex(ReturnStatusPoolPtr& status, const Location& location, int& index);

    virtual const double* GetZValues() const { return nullptr; }
    virtual const double* GetMValues() const { return nullptr; }
    virtual double GetZ(int) const { return 0.0; }
    virtual double GetM(int) const { return 0.0; }
    virtual void ResizeZ(int) {}
    virtual void ResizeM(int) {}
    virtual void SetZ(int, double) {}
    virtual void SetM(int, double) {}
    virtual void FillZ(double) {}
    virtual void FillM(double) {}

    virtual void AssignShared(const std::shared_ptr<GeoObject>& other) = 0;
    virtual void Assign(const GeoObject& other) = 0;
    virtual std::shared_ptr<GeoObject> Clone() const = 0;

    virtual bool ContainsObject(const GeoObject& other, const GeoCoordSys& system) const;
    virtual bool ContainsBox(const BoundingBox& box, const GeoCoordSys& system) const;
    virtual bool ContainsPoint(const Location& point, const GeoCoordSys& system) const;
    virtual bool IsInsideObject(const GeoObject& other, const GeoCoordSys& system) const;
    virtual bool IsInsideBox(const BoundingBox& box, const GeoCoordSys& system) const;
    // True only when one object lies wholly inside the other; out receives the inner one.
    virtual bool Intersection(const GeoObject& other, const GeoCoordSys& system,
                              GeoObject& out) const;
    virtual bool IntersectionWithBox(const BoundingBox& box, const GeoCoordSys& system,
                                     GeoObject& out) const;
    virtual LengthMeasure MinDistance(const GeoObject& other, const GeoCoordSys& system) const;
    virtual LengthMeasure MinDistanceToBox(const BoundingBox& box, const GeoCoordSys& system) const;
    virtual LengthMeasure MinDistanceToPoint(const Location& point,
                                             const GeoCoordSys& system) const;

    virtual const std::wstring& GetTypeName() const = 0;

    GeoObject& operator=(const GeoObject& other) {
        Assign(other);
        return *this;
    }
    // True when the vertex counts differ or any vertex differs.
    bool operator!=(const GeoObject& other) const;

protected:
    // The failure 14031 for an operation this kind of object does not support.
    ReturnStatusPoolPtr NotSupported() const;
    // True when every vertex lies in the box (true for an object without vertices).
    bool AllVerticesInBox(const BoundingBox& box) const;
    // True when every vertex of this object lies in the other object.
    bool AllVerticesInObject(const GeoObject& other, const GeoCoordSys& system) const;
};

// The display names of the three classes, built on first use from the message table.
const std::wstring& PolygonTypeName();
const std::wstring& FourPointPolygonTypeName();
const std::wstring& ImagePolygonTypeName();

// Relative tolerance of the on-edge test: well below any distance that matters on the ground,
// well above the rounding of a point computed on the edge.
inline constexpr double kOnEdgeTolerance = 1e-12;

// Whether a point lies on the segment from a to b, within kOnEdgeTolerance times the largest
// coordinate of the three.
bool PointOnSegment(const Location& point, const Location& a, const Location& b);

} // namespace GeometryObjects
