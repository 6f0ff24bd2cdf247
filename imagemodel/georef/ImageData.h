// ImageData: the measurement geometry of one image, the base of the oblique camera model and
// the ortho georeference.
//
// It holds the image size in pixels, the ground footprint, the coordinate system of every
// Location it takes or returns, and the length unit of the lengths it computes. Normalised
// image coordinates put the image centre at (0, 0) and the edges at -0.5 and +0.5, y growing
// downwards like pixel rows; pixel positions count from the top-left corner of the full image.
// The base answers every geometric question with a neutral value (ground (0, 0), the image
// centre, the stored resolution, no elevation); the subclasses supply the models. The
// conversions never fail: a zero image size normalises every pixel to the centre.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/measures/AngleMeasure.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/status/ReturnStatus.h"

namespace QuorvantelInternalUseOnlyTypes {

// The ground-referenced elevation grid handed to the terrain conversions.
class ElevationSource;

class ImageData {
public:
    // Footprint vertices: the ground points of the normalised corners.
    enum FootprintCorner : int {
        UpperLeftCorner = 0,
        UpperRightCorner = 1,
        LowerRightCorner = 2,
        LowerLeftCorner = 3,
    };

    // Copies the coordinate system (a failure is dropped) and takes its length unit.
    explicit ImageData(const GeoCoordSys& system);
    ImageData(const ImageData& other);
    ImageData& operator=(const ImageData& other) { return Assign(other); }
    virtual ~ImageData();

    // Azimuth of the image's up direction on the ground.
    virtual AngleMeasure GetBearing() const;
    // The ground point the image stands for.
    virtual Location GetShotLocation() const;
    // Recomputes the footprint from the model.
    virtual void UpdateFootprint();
    // Ground size of one pixel along the image row through a ground point, for an image width
    // pixels wide (0: the stored width).
    virtual double GetResolutionAt(double width, const Location& point);
    virtual double GetResolutionAtRow(double width, double pixelRow);
    virtual double GetResolution(double width);
    virtual bool IsBoxPartlyBehindCamera(const Location& a, const Location& b) const;
    virtual bool IsBehindCamera(const Location& point) const;
    virtual bool IsAboveHorizon(const XYPair<double>& pixel) const;
    // 21031 in the base: no elevations.
    virtual ReturnStatusPoolPtr GetElevationAt(const Location& point, double& elevation);
    virtual Location NormalizedToGround(const XYPair<double>& normalized) const;
    virtual XYPair<double> GroundToNormalized(const Location& point) const;
    virtual Location PixelToGroundAtElevation(const XYPair<double>& pixel, double elevation) const;
    virtual Location PixelToGroundOverTerrain(const XYPair<double>& pixel,
                                              const ElevationSource& source, bool iterate) const;
    virtual XYPair<double> GroundToPixelAtElevation(const Location& point, double elevation) const;
    virtual XYPair<double> GroundToPixelOverTerrain(const Location& point,
                                                    const ElevationSource& source) const;

    // Copies coordinate system, length unit, footprint, resolution, size and record options;
    // nothing on self-assignment.
    ImageData& Assign(const ImageData& other);

    // (x / width - 0.5, y / height - 0.5); (0, 0) when the width or height is 0.
    XYPair<double> PixelToNormalized(const XYPair<double>& pixel) const;
    // (x * width + width / 2, y * height + height / 2).
    XYPair<double> NormalizedToPixel(const XYPair<double>& normalized) const;
    Location PixelToGround(const XYPair<double>& pixel) const;
    XYPair<double> GroundToPixel(const Location& point) const;
    // Where a point lies between footprint vertices 0 and 2, as fractions on each axis; an
    // axis on which the two vertices agree gives 0.
    XYPair<double> GroundToFootprintFraction(const Location& point) const;

    // Footprint vertices 0 to 3; a failure of the polygon is dropped.
    void SetUpperLeftCorner(const Location& point);
    void SetUpperRightCorner(const Location& point);
    void SetLowerRightCorner(const Location& point);
    void SetLowerLeftCorner(const Location& point);

    const GeoCoordSys& GetCoordSys() const { return coordSys; }
    unsigned GetLengthUnit() const { return lengthUnit; }
    const GeometryObjects::ImagePolygonGeoObject& GetFootprint() const { return footprint; }
    GeometryObjects::ImagePolygonGeoObject& GetFootprint() { return footprint; }
    void SetFootprint(const GeometryObjects::GeoObject& polygon) { footprint.Assign(polygon); }
    // The stored ground size of one pixel; 0 until set or computed.
    double GetStoredResolution() const { return resolution; }
    void SetResolution(double value) { resolution = value; }
    const XYPair<double>& GetImageSize() const { return imageSize; }
    void SetImageSize(const XYPair<double>& size) { imageSize = size; }
    double GetWidth() const { return imageSize.x; }
    double GetHeight() const { return imageSize.y; }
    void SetWidth(double width) { imageSize.x = width; }
    void SetHeight(double height) { imageSize.y = height; }
    // Options of the legacy image-data record reader.
    bool GetTakeResolutionFromRecord() const { return takeResolutionFromRecord; }
    void SetTakeResolutionFromRecord(bool value) { takeResolutionFromRecord = value; }
    bool GetTakeGeometryFromRecord() const { return takeGeometryFromRecord; }
    void SetTakeGeometryFromRecord(bool value) { takeGeometryFromRecord = value; }

protected:
    void SetFootprintCorner(FootprintCorner corner, const Location& point);

    GeoCoordSys coordSys;
    unsigned lengthUnit = 0;
    GeometryObjects::ImagePolygonGeoObject footprint;
    double resolution = 0.0;
    XYPair<double> imageSize{0.0, 0.0};
    bool takeResolutionFromRecord = true;
    bool takeGeometryFromRecord = true;
};

} // namespace QuorvantelInternalUseOnlyTypes
