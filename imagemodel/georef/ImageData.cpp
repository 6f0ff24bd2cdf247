/*
 * Holds the geometry of one image: a copy of its coordinate system and the unit read from it, a
 * footprint, a resolution and the image's pixel size. Pixel positions become ground points by way
 * of normalized coordinates centred on the image, and ground points come back the same way. The
 * versions here give one fixed resolution for any place, treat no point as behind the camera or
 * above the horizon, map every normalized point to the origin, and answer elevation requests as
 * not supported. The four corner setters all write the footprint through SetFootprintCorner.
 */
#include "imagemodel/georef/ImageData.h"
#include "foundation/measures/TypesMessages.h"

namespace QuorvantelInternalUseOnlyTypes {

ImageData::ImageData(const GeoCoordSys& system) {
    // A failed copy leaves no functions; the measures say so.
    (void)coordSys.CopyCoordSystem(system);
    // Read from the copy just made, so the unit matches coordSys.
    lengthUnit = static_cast<unsigned>(coordSys.GetLengthUnit());
}

ImageData::ImageData(const ImageData& other) {
    // Members that Assign does not set keep their defaults.
    Assign(other);
}

ImageData::~ImageData() = default;

AngleMeasure ImageData::GetBearing() const {
    return AngleMeasure(0.0);
}

Location ImageData::GetShotLocation() const {
    return Location(0.0, 0.0);
}

void ImageData::UpdateFootprint() {}

double ImageData::GetResolutionAt(double, const Location&) {
    return resolution;
}

double ImageData::GetResolutionAtRow(double, double) {
    return resolution;
}

double ImageData::GetResolution(double) {
    return resolution;
}

bool ImageData::IsBoxPartlyBehindCamera(const Location&, const Location&) const {
    return false;
}

bool ImageData::IsBehindCamera(const Location&) const {
    return false;
}

bool ImageData::IsAboveHorizon(const XYPair<double>&) const {
    return false;
}

// The standard message for NotSupported goes with the status; the elevation argument is left as it
// was.
ReturnStatusPoolPtr ImageData::GetElevationAt(const Location&, double&) {
    return MakeStatus(QVTTypes::NotSupported, QVTTypes::GetMessageText(QVTTypes::NotSupported));
}

Location ImageData::NormalizedToGround(const XYPair<double>&) const {
    return Location(0.0, 0.0);
}

XYPair<double> ImageData::GroundToNormalized(const Location&) const {
    return XYPair<double>(0.0, 0.0);
}

Location ImageData::PixelToGroundAtElevation(const XYPair<double>& pixel, double) const {
    return PixelToGround(pixel);
}

// The terrain and the flag are ignored; the result equals PixelToGround.
Location ImageData::PixelToGroundOverTerrain(const XYPair<double>& pixel, const ElevationSource&,
                                             bool) const {
    return NormalizedToGround(PixelToNormalized(pixel));
}

XYPair<double> ImageData::GroundToPixelAtElevation(const Location& point, double) const {
    return GroundToPixel(point);
}

XYPair<double> ImageData::GroundToPixelOverTerrain(const Location& point,
                                                   const ElevationSource&) const {
    return GroundToPixel(point);
}

ImageData& ImageData::Assign(const ImageData& other) {
    // Self-assignment returns at once.
    if (this == &other)
        return *this;
    coordSys = other.coordSys;
    lengthUnit = other.lengthUnit;
    footprint.Assign(other.footprint);
    resolution = other.resolution;
    imageSize = other.imageSize;
    takeResolutionFromRecord = other.takeResolutionFromRecord;
    takeGeometryFromRecord = other.takeGeometryFromRecord;
    return *this;
}

XYPair<double> ImageData::PixelToNormalized(const XYPair<double>& pixel) const {
    // A zero width or height would divide by zero, so the image centre (0, 0) is answered.
    if (imageSize.x == 0.0 || imageSize.y == 0.0)
        return XYPair<double>(0.0, 0.0);
    // Points inside the image fall in -0.5 to 0.5; for a 1000 by 800 image, pixel (250, 400) gives
    // (-0.25, 0.0).
    return XYPair<double>(pixel.x / imageSize.x - 0.5, pixel.y / imageSize.y - 0.5);
}

XYPair<double> ImageData::NormalizedToPixel(const XYPair<double>& normalized) const {
    // The inverse of PixelToNormalized: (-0.25, 0.0) on a 1000 by 800 image gives (250, 400).
    return XYPair<double>(normalized.x * imageSize.x + imageSize.x * 0.5,
                          normalized.y * imageSize.y + imageSize.y * 0.5);
}

Location ImageData::PixelToGround(const XYPair<double>& pixel) const {
    return NormalizedToGround(PixelToNormalized(pixel));
}

XYPair<double> ImageData::GroundToPixel(const Location& point) const {
    return NormalizedToPixel(GroundToNormalized(point));
}

// Measured from the upper-left to the lower-right corner: with x at 100 and 300, a point at x 150
// gives 0.25; a zero span gives 0.
XYPair<double> ImageData::GroundToFootprintFraction(const Location& point) const {
    const Location& a = footprint.GetVertexRef(UpperLeftCorner);
    const Location& c = footprint.GetVertexRef(LowerRightCorner);
    const double spanX = c.x - a.x;
    const double spanY = c.y - a.y;
    return XYPair<double>(spanX != 0.0 ? (point.x - a.x) / spanX : 0.0,
                          spanY != 0.0 ? (point.y - a.y) / spanY : 0.0);
}

void ImageData::SetUpperLeftCorner(const Location& point) {
    SetFootprintCorner(UpperLeftCorner, point);
}

void ImageData::SetUpperRightCorner(const Location& point) {
    SetFootprintCorner(UpperRightCorner, point);
}

void ImageData::SetLowerRightCorner(const Location& point) {
    SetFootprintCorner(LowerRightCorner, point);
}

void ImageData::SetLowerLeftCorner(const Location& point) {
    SetFootprintCorner(LowerLeftCorner, point);
}

void ImageData::SetFootprintCorner(FootprintCorner corner, const Location& point) {
    // The status SetVertex reports is dropped, so the corner setters report no failure.
    ReturnStatusPoolPtr dropped;
    footprint.SetVertex(dropped, corner, point);
}

} // namespace QuorvantelInternalUseOnlyTypes
