// LimitedImageData: the few facts a search hit needs from a georeferencing model, without the
// model: the shot azimuth, the footprint, where the searched location falls in the image (pixel
// and fraction of width and height) and how far it lies from the footprint's four edges.
//
// SetFromImageData projects the location through a model it is given; the oblique form takes
// the fraction from the normalised position and clamps the edge distances to the edge
// segments, the ortho form takes the fraction between footprint vertices 0 and 2 and measures
// to the edges' lines.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/measures/AngleMeasure.h"
#include "foundation/measures/LengthMeasure.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"

namespace QVTImaging {

class LimitedImageData {
public:
    LimitedImageData() = default;
    LimitedImageData(const LimitedImageData&) = delete;
    LimitedImageData& operator=(const LimitedImageData&) = delete;

    // Every value through the other's get and this object's set operations.
    LimitedImageData& Assign(LimitedImageData& other);

    virtual AngleMeasure& GetShotAzimuth() { return shotAzimuth; }
    virtual void SetShotAzimuth(double radians) { shotAzimuth.Set(AngleRadian, radians); }
    virtual GeoCoordSys& GetCoordSys() { return coordSys; }
    virtual void SetCoordSys(const GeoCoordSys& system);
    virtual GeometryObjects::ImagePolygonGeoObject& GetFootprint() { return footprint; }
    virtual void SetFootprint(const GeometryObjects::GeoObject& polygon) {
        footprint.Assign(polygon);
    }
    virtual XYPair<double>& GetImageSize() { return imageSize; }
    virtual void SetImageSize(const XYPair<double>& value) { imageSize = value; }
    virtual XYPair<double>& GetLocationPixel() { return locationPixel; }
    virtual void SetLocationPixel(const XYPair<double>& value) { locationPixel = value; }
    virtual XYPair<double>& GetLocationFraction() { return locationFraction; }
    virtual void SetLocationFraction(const XYPair<double>& value) { locationFraction = value; }
    virtual XYPair<double>& GetReferencePixel() { return referencePixel; }
    virtual void SetReferencePixel(const XYPair<double>& value) { referencePixel = value; }
    virtual LengthMeasure GetResolution() { return resolution; }
    virtual void SetResolution(const LengthMeasure& value) { SetLength(resolution, value); }
    virtual LengthMeasure& GetEdgeDistance0() { return edgeDistance[0]; }
    virtual void SetEdgeDistance0(const LengthMeasure& value) { SetLength(edgeDistance[0], value); }
    virtual LengthMeasure& GetEdgeDistance1() { return edgeDistance[1]; }
    virtual void SetEdgeDistance1(const LengthMeasure& value) { SetLength(edgeDistance[1], value); }
    virtual LengthMeasure& GetEdgeDistance2() { return edgeDistance[2]; }
    virtual void SetEdgeDistance2(const LengthMeasure& value) { SetLength(edgeDistance[2], value); }
    virtual LengthMeasure& GetEdgeDistance3() { return edgeDistance[3]; }
    virtual void SetEdgeDistance3(const LengthMeasure& value) { SetLength(edgeDistance[3], value); }

protected:
    // Fills every value from a model and a location in the source system: the fraction from
    // the normalised position (plus one half) or from the footprint, the reference pixel at
    // (0.5, referenceRow) of the size, the edge distances to the clamped segments or the lines.
    // A location that cannot be converted into the model's system is its failure.
    ReturnStatusPoolPtr FillFromModel(const QuorvantelInternalUseOnlyTypes::ImageData& model,
                                      const Location& location, const GeoCoordSys& source,
                                      bool oblique);

private:
    static void SetLength(LengthMeasure& target, const LengthMeasure& value) {
        target.Set(value.GetUnit(), value.Get(value.GetUnit()));
    }

    GeoCoordSys coordSys;
    AngleMeasure shotAzimuth;
    GeometryObjects::ImagePolygonGeoObject footprint;
    XYPair<double> imageSize{0.0, 0.0};
    XYPair<double> locationPixel{0.0, 0.0};
    XYPair<double> locationFraction{0.0, 0.0};
    XYPair<double> referencePixel{0.0, 0.0};
    LengthMeasure resolution;
    LengthMeasure edgeDistance[4];
};

// The light data of an oblique image, taken from its camera model.
class LimitedQuorvImageData : public LimitedImageData {
public:
    // Fails as the conversion of the location into the model's system fails.
    ReturnStatusPoolPtr SetFromImageData(const QuorvantelInternalUseOnlyTypes::ImageData& model,
                                         const Location& location, const GeoCoordSys& source);
};

// The light data of an ortho image, taken from its georeference.
class LimitedOrthoImageData : public LimitedImageData {
public:
    // Fails as the conversion of the location into the model's system fails.
    ReturnStatusPoolPtr SetFromImageData(const QuorvantelInternalUseOnlyTypes::ImageData& model,
                                         const Location& location, const GeoCoordSys& source);
};

// 22003: a record whose image name names no image kind the light data knows.
ReturnStatusPoolPtr UnknownImageKindFailure();
// 22005 around a failed projection step.
ReturnStatusPoolPtr ProjectionFailure(ReturnStatusPoolPtr& inner);

} // namespace QVTImaging
