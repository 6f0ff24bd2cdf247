/*
 * Fills the light hit data from an image's georeferencing model, and copies it from one object to
 * another. FillFromModel serves both the oblique and the ortho setters. It first copies the
 * model's system, bearing, footprint and size, then converts the searched location into the
 * model's system. From that converted point it derives the pixel, the fraction, the reference
 * pixel, the resolution and the four edge distances. EdgeDistance measures one edge at a time and
 * finds the edge's vertices through the two index tables. The last two functions wrap status codes
 * for the callers' failures.
 */
#include "imagemodel/hits/LimitedImageData.h"

#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imaging/core/ImagingMessages.h"

namespace QVTImaging {

using QuorvantelInternalUseOnlyTypes::ImageData;

namespace {

// The footprint vertices that start and end edge i: left, top, right, bottom.
constexpr int EdgeStart[4] = {3, 0, 1, 2};
// With corners 0 to 3 as upper left, upper right, lower right and lower left, edge 0 runs 3 to 0,
// edge 1 runs 0 to 1, edge 2 runs 1 to 2 and edge 3 runs 2 to 3.
constexpr int EdgeEnd[4] = {0, 1, 2, 3};

// Measures from the point to its closest point on the edge. The edge index must be 0 to 3, since
// it indexes the tables unchecked; clamp selects the segment rather than its line.
LengthMeasure EdgeDistance(const GeoCoordSys& system,
                           const GeometryObjects::ImagePolygonGeoObject& footprint,
                           const Location& point, int edge, bool clamp) {
    const Location& start = footprint.GetVertexRef(EdgeStart[edge]);
    const Location& end = footprint.GetVertexRef(EdgeEnd[edge]);
    return system.Distance(point, system.ClosestPointOnSegment(point, start, end, clamp));
}

} // namespace

void LimitedImageData::SetCoordSys(const GeoCoordSys& system) {
    // A failed copy leaves no functions; the measures say so.
    (void)coordSys.CopyCoordSystem(system);
}

// Every value goes through the virtual get and set operations, so subclasses that override them
// take part on both sides; other is non-const because the getters are.
LimitedImageData& LimitedImageData::Assign(LimitedImageData& other) {
    if (&other == this)
        return *this;
    SetShotAzimuth(other.GetShotAzimuth().Get(AngleRadian, false));
    SetCoordSys(other.GetCoordSys());
    SetFootprint(other.GetFootprint());
    SetImageSize(other.GetImageSize());
    SetLocationPixel(other.GetLocationPixel());
    SetLocationFraction(other.GetLocationFraction());
    SetReferencePixel(other.GetReferencePixel());
    SetResolution(other.GetResolution());
    SetEdgeDistance0(other.GetEdgeDistance0());
    SetEdgeDistance1(other.GetEdgeDistance1());
    SetEdgeDistance2(other.GetEdgeDistance2());
    SetEdgeDistance3(other.GetEdgeDistance3());
    return *this;
}

ReturnStatusPoolPtr LimitedImageData::FillFromModel(const ImageData& model,
                                                    const Location& location,
                                                    const GeoCoordSys& source, bool oblique) {
    SetCoordSys(model.GetCoordSys());
    SetShotAzimuth(model.GetBearing().Get(AngleRadian, false));
    SetFootprint(model.GetFootprint());
    SetImageSize(model.GetImageSize());
    // The location in the image's system.
    Location point = location;
    // If the conversion fails, the early return leaves the system, azimuth, footprint and size
    // already replaced, while the pixel, fraction, resolution and distances keep their old values.
    ReturnStatusPoolPtr converted =
        ConvertCoordSysLocation(source.GetCode(), location, model.GetCoordSys().GetCode(), point);
    if (!converted.IsSuccess())
        return converted;
    SetLocationPixel(model.GroundToPixel(point));
    if (oblique) {
        const XYPair<double> normalized = model.GroundToNormalized(point);
        // Shifting by one half maps the normalised range -0.5..0.5 onto 0..1, for example (-0.5,
        // 0.25) becomes (0, 0.75).
        SetLocationFraction(XYPair<double>(normalized.x + 0.5, normalized.y + 0.5));
    } else {
        SetLocationFraction(model.GroundToFootprintFraction(point));
    }
    // The reference pixel sits at the horizontal centre, three quarters down for oblique and half
    // way for ortho; a 4000 by 3000 oblique image gives (2000, 2250).
    const double referenceRow = oblique ? 0.75 : 0.5;
    SetReferencePixel(XYPair<double>(0.5 * model.GetWidth(), referenceRow * model.GetHeight()));
    const GeoCoordSys& system = model.GetCoordSys();
    // The model's stored value is tagged with the system's length unit; it is 0 when the model
    // never set or computed one.
    SetResolution(LengthMeasure(system.GetLengthUnit(), model.GetStoredResolution()));
    const auto& corners = model.GetFootprint();
    // Each distance is set on its own, so the order of these four calls does not matter.
    SetEdgeDistance0(EdgeDistance(system, corners, point, 0, oblique));
    SetEdgeDistance3(EdgeDistance(system, corners, point, 3, oblique));
    SetEdgeDistance2(EdgeDistance(system, corners, point, 2, oblique));
    SetEdgeDistance1(EdgeDistance(system, corners, point, 1, oblique));
    return SuccessStatus();
}

ReturnStatusPoolPtr LimitedQuorvImageData::SetFromImageData(const ImageData& model,
                                                            const Location& location,
                                                            const GeoCoordSys& source) {
    return FillFromModel(model, location, source, true);
}

ReturnStatusPoolPtr LimitedOrthoImageData::SetFromImageData(const ImageData& model,
                                                            const Location& location,
                                                            const GeoCoordSys& source) {
    return FillFromModel(model, location, source, false);
}

ReturnStatusPoolPtr UnknownImageKindFailure() {
    return Failure(InvalidParameter);
}

// Keeps the inner status as the cause under the projection failure code.
ReturnStatusPoolPtr ProjectionFailure(ReturnStatusPoolPtr& inner) {
    return Failure(ImageLoadFailed, inner);
}

} // namespace QVTImaging
