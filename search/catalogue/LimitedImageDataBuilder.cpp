/*
 * Turns an index record into limited image data for a query location and coordinate system. The
 * image name's extension, compared in upper case, chooses an oblique or an ortho model. The model
 * is built in the record's own coordinate system and filled from the record, with lengths read in
 * that system's length unit. It is then handed to the matching limited image data, and a success
 * is copied into the caller's object.
 */
#include "search/catalogue/LimitedImageDataBuilder.h"

#include "foundation/measures/TypesMessages.h"
#include "foundation/text/PathUtils.h"
#include "foundation/text/StringUtils.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/ortho/OrthoImageData.h"

#include <cmath>

using QuorvantelInternalUseOnlyTypes::CameraModelKind;
using QuorvantelInternalUseOnlyTypes::OrthoImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;

namespace {

// Below this pitch a kind-2 record is taken as looking straight down.
constexpr double NadirPitchLimit = 0.35;

// Kind 2 is decided by the size of its pitch: 0.2 or -0.2 radians gives nadir and 0.5 gives single
// tilt. Kind 4 is always nadir and kind 5 the full model. Any other kind, such as ortho or link,
// keeps the model's current kind.
CameraModelKind CameraKindOf(const ImageCatalogRecord& record, CameraModelKind current) {
    switch (record.GetKind()) {
    case CatalogObliqueRecord: {
        const double pitch = record.pitch_angle.Get(AngleRadian, false);
        return std::abs(pitch) < NadirPitchLimit ? QuorvantelInternalUseOnlyTypes::NadirCamera
                                                 : QuorvantelInternalUseOnlyTypes::SingleTiltCamera;
    }
    case CatalogObliqueRecord4:
        return QuorvantelInternalUseOnlyTypes::NadirCamera;
    case CatalogObliqueRecord5:
        return QuorvantelInternalUseOnlyTypes::FullModelCamera;
    default:
        return current;
    }
}

ReturnStatusPoolPtr BuildOblique(const ImageCatalogRecord& record, const Location& location,
                                 const GeoCoordSys& system,
                                 QVTImaging::LimitedQuorvImageData& data) {
    // The model uses the record's coordinate system, while location and system belong to the query
    // and only reach SetFromImageData.
    QuorvImageData model(record.coordSys);
    FillObliqueModel(record, model);
    return data.SetFromImageData(model, location, system);
}

ReturnStatusPoolPtr BuildOrtho(const ImageCatalogRecord& record, const Location& location,
                               const GeoCoordSys& system, QVTImaging::LimitedOrthoImageData& data) {
    OrthoImageData model(record.coordSys);
    FillOrthoModel(record, model);
    return data.SetFromImageData(model, location, system);
}

} // namespace

// Every length is read in the length unit of the record's coordinate system, so the ortho model's
// numbers match its footprint.
void FillOrthoModel(const ImageCatalogRecord& record, OrthoImageData& model) {
    const int unit = record.coordSys.GetLengthUnit();
    model.SetBearing(record.camera_bearing);
    model.SetHeightOverGround(record.altitude.Get(unit));
    // The box's minimum corner is vertex 0, its maximum vertex 2; the other two follow north up.
    model.SetBoundingCorners(record.bounding_box.min, record.bounding_box.max);
    model.SetGroundPixelHeight(record.ortho_pixel_height.Get(unit));
    model.SetGroundPixelWidth(record.ortho_pixel_width.Get(unit));
    model.SetFootprint(record.shotPolygon);
    model.SetResolution(record.pixel_size.Get(unit));
    model.SetWidth(record.image_width);
    model.SetHeight(record.image_height);
}

void FillObliqueModel(const ImageCatalogRecord& record, QuorvImageData& model) {
    const int unit = record.coordSys.GetLengthUnit();
    model.SetAltitude(LengthMeasure(unit, record.altitude.Get(unit)));
    model.SetElevation(record.elevation.Get(unit));
    model.SetAngles(nullptr, nullptr, &record.camera_bearing);
    model.SetAngles(nullptr, &record.pitch_angle, nullptr);
    model.SetAngles(&record.roll_angle, nullptr, nullptr);
    model.SetFocalLength(record.focal_length);
    model.SetFocalPlaneSize(record.focal_plane);
    model.SetCameraLocation(record.camera_location);
    model.SetFootprint(record.shotPolygon);
    model.SetResolution(record.pixel_size.Get(unit));
    model.SetWidth(record.image_width);
    model.SetHeight(record.image_height);
    const CameraModelKind kind = CameraKindOf(record, model.GetCameraModelKind());
    // Only the camera-kind bits of the flags are replaced; every other flag bit the model held is
    // kept.
    model.SetFlags((model.GetFlags() & ~std::uint32_t{QuorvImageData::CameraKindMask}) | kind);
    // The mount code stays in the second byte: mount code 3 is passed as 0x0300.
    model.SetCameraMount(record.type & 0xFF00);
    // Called last, once every field above is in place.
    model.UpdateFootprint();
}

ReturnStatusPoolPtr BuildLimitedImageData(const ImageCatalogRecord& record,
                                          const Location& location, const GeoCoordSys& system,
                                          QVTImaging::LimitedImageData& out) {
    // Upper-casing lets names ending in "kvq" or "Kvq" take the oblique path too.
    std::wstring extension = PathExtension(record.image_name);
    ToUpper(extension);
    ReturnStatusPoolPtr status;
    if (extension == L"KVQ") {
        QVTImaging::LimitedQuorvImageData data;
        status = BuildOblique(record, location, system, data);
        // On failure the cause is wrapped as a projection failure and out is left unchanged.
        if (!status.IsSuccess())
            return QVTImaging::ProjectionFailure(status);
        out.Assign(data);
        return SuccessStatus();
    }
    if (extension == L"KVO") {
        QVTImaging::LimitedOrthoImageData data;
        status = BuildOrtho(record, location, system, data);
        if (!status.IsSuccess())
            return QVTImaging::ProjectionFailure(status);
        out.Assign(data);
        return SuccessStatus();
    }
    // Any other extension, or none, ends here and out is not touched.
    return QVTImaging::UnknownImageKindFailure();
}
