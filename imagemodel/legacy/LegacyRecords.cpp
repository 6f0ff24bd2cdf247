// The legacy image-data records: the common image-data part, the oblique record laid out by
// the camera model's legacy options, and the ortho record. Each reads every field into locals
// first and changes the image data only when the whole record was read.
#include "foundation/records/RecordSerialization.h"
#include "imagemodel/legacy/LegacyHeader.h"
#include "imagemodel/terrain/TypesFailure.h"
#include "imagemodel/trailers/TrailerIO.h"

namespace QVTImaging {

using namespace QuorvantelInternalUseOnlyTypes;
using GeometryObjects::ImagePolygonGeoObject;

namespace {

// Legacy option indices of the camera model (options 1 to 7 of the record layout).
enum ObliqueRecordOption : int {
    // Option 0 gates the common image-data part in ReadQuorvImageDataRecord, and options 1 to 6
    // gate fields in both ReadObliqueFields and ApplyObliqueFields. Both functions must test the
    // same index for the same field, or the stream position and the applied fields fall out of
    // step.
    WithImageDataPart = 0,
    WithFlagsWord = 1,
    WithModelByte = 2,
    WithElevation = 3,
    WithInnerFootprint = 4,
    WithLensModel = 5,
    WithFootprintByte = 6,
};

// Wraps the failing read as ImageDataReadFailed and keeps the cause inside.
ReturnStatusPoolPtr ReadImageDataFailure(ReturnStatusPoolPtr& inner) {
    return TypesFailure(QVTTypes::ImageDataReadFailed, inner);
}

// Builds a fresh RecordReader on the stream for each double, so no reader state carries from one
// field to the next.
ReturnStatusPoolPtr ReadDoubleValue(QuorIO::QuorIOBase& stream, double& value) {
    RecordReader reader(&stream);
    return ReadDouble(reader, value);
}

// ReadValue takes the count by reference, so it needs a local rather than a literal.
ReturnStatusPoolPtr ReadByteValue(QuorIO::QuorIOBase& stream, std::uint8_t& value) {
    std::uint32_t count = 1;
    return stream.ReadValue(&value, count);
}

// The fields of the oblique record after the common part, as read.
struct ObliqueRecord {
    // A field whose option is off keeps its default here. ApplyObliqueFields tests the same option
    // before applying each such field, so these defaults never reach the model.
    std::uint32_t flags = 0;
    std::uint8_t modelByte = 0;
    Location cameraLocation;
    double altitude = 0.0;
    double elevation = 0.0;
    AngleMeasure tilt;
    AngleMeasure bearing;
    AngleMeasure roll;
    XYPair<double> focalPlaneSize{0.0, 0.0};
    ImagePolygonGeoObject footprint;
    double focalLength = 0.0;
    XYPair<double> principalPoint{0.0, 0.0};
    // The three radial distortion coefficients, handed to SetDistortion as k1, k2 and k3 in this
    // order.
    double k[3] = {0.0, 0.0, 0.0};
    std::uint8_t footprintByte = 0;
};

// The fields after the common part in file order; the first failure as it came.
ReturnStatusPoolPtr ReadObliqueFields(QuorIO::QuorIOBase& stream, const QuorvImageData& data,
                                      ObliqueRecord& record) {
    // The flags word and the model byte return at once on failure. The later fields chain through
    // status, so the first failing read skips every read after it and is returned as it came.
    ReturnStatusPoolPtr status;
    if (data.GetLegacyOption(WithFlagsWord)) {
        status = TrailerQuorvantelInternalOnly::ReadUInt32(stream, record.flags);
        if (!status.IsSuccess())
            return status;
    }
    if (data.GetLegacyOption(WithModelByte)) {
        status = ReadByteValue(stream, record.modelByte);
        if (!status.IsSuccess())
            return status;
    }
    status = ReadLocation(stream, record.cameraLocation);
    if (status.IsSuccess())
        status = ReadDoubleValue(stream, record.altitude);
    if (status.IsSuccess() && data.GetLegacyOption(WithElevation))
        status = ReadDoubleValue(stream, record.elevation);
    if (status.IsSuccess())
        status = ReadAngle(stream, record.tilt);
    if (status.IsSuccess())
        status = ReadAngle(stream, record.bearing);
    if (status.IsSuccess())
        status = ReadAngle(stream, record.roll);
    if (status.IsSuccess())
        status = ReadXYPair(stream, record.focalPlaneSize);
    if (status.IsSuccess() && data.GetLegacyOption(WithInnerFootprint))
        status = ReadPolygon(stream, record.footprint);
    if (status.IsSuccess())
        status = ReadDoubleValue(stream, record.focalLength);
    if (status.IsSuccess() && data.GetLegacyOption(WithLensModel)) {
        status = ReadXYPair(stream, record.principalPoint);
        // Each coefficient checks status first, so a failed principal point read also skips all
        // three coefficients.
        for (double& coefficient : record.k) {
            if (status.IsSuccess())
                status = ReadDoubleValue(stream, coefficient);
        }
    }
    if (status.IsSuccess() && data.GetLegacyOption(WithFootprintByte))
        status = ReadByteValue(stream, record.footprintByte);
    return status;
}

void ApplyObliqueFields(const ObliqueRecord& record, QuorvImageData& data) {
    if (data.GetLegacyOption(WithFlagsWord))
        data.SetFlags(record.flags);
    if (data.GetLegacyOption(WithModelByte)) {
        // A nonzero byte selects the nadir kind and zero selects the single-tilt kind. Only the
        // camera-kind bits are replaced, and this runs after SetFlags(record.flags), so with both
        // options on the byte overrides the kind bits of the word.
        const std::uint32_t kind = record.modelByte != 0 ? NadirCamera : SingleTiltCamera;
        data.SetFlags((data.GetFlags() & ~QuorvImageData::CameraKindMask) | kind);
    }
    data.SetCameraLocation(record.cameraLocation);
    // The raw double is tagged with the model's own length unit, the unit SetAltitude converts
    // into, so it is stored in the unit it was read in.
    data.SetAltitude(LengthMeasure(static_cast<int>(data.GetLengthUnit()), record.altitude));
    if (data.GetLegacyOption(WithElevation))
        data.SetElevation(record.elevation);
    // SetAngles takes roll, tilt and bearing in that order, while the file holds tilt, bearing and
    // roll; SetAngles also rebuilds the rotation matrix.
    data.SetAngles(&record.roll, &record.tilt, &record.bearing);
    data.SetFocalPlaneSize(record.focalPlaneSize);
    if (data.GetLegacyOption(WithInnerFootprint))
        data.SetFootprint(record.footprint);
    data.SetFocalLength(record.focalLength);
    if (data.GetLegacyOption(WithLensModel)) {
        data.SetPrincipalPoint(record.principalPoint);
        data.SetDistortion(record.k[0], record.k[1], record.k[2]);
    }
    // A zero footprint byte recomputes the corners by projecting the image corners through the
    // camera just set. That projection replaces both the common part's footprint and the inner
    // footprint, so this step must stay after every camera field.
    if (data.GetLegacyOption(WithFootprintByte) && record.footprintByte == 0)
        data.UpdateFootprint();
    data.UpdateRotationMatrix();
}

} // namespace

// The footprint always comes first. Resolution and image size follow only when the image data
// takes them from the record, and the same two getters decide again below what is applied.
ReturnStatusPoolPtr ReadImageDataRecord(QuorIO::QuorIOBase& stream, ImageData& data) {
    ImagePolygonGeoObject footprint;
    ReturnStatusPoolPtr status = ReadPolygon(stream, footprint);
    double resolution = 0.0;
    if (status.IsSuccess() && data.GetTakeResolutionFromRecord())
        status = ReadDoubleValue(stream, resolution);
    XYPair<double> size{0.0, 0.0};
    if (status.IsSuccess() && data.GetTakeGeometryFromRecord())
        status = ReadXYPair(stream, size);
    // On failure nothing has been applied, so the image data is left as it was.
    if (!status.IsSuccess())
        return ReadImageDataFailure(status);
    data.SetFootprint(footprint);
    if (data.GetTakeResolutionFromRecord())
        data.SetResolution(resolution);
    if (data.GetTakeGeometryFromRecord())
        data.SetImageSize(size);
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadQuorvImageDataRecord(QuorIO::QuorIOBase& stream, QuorvImageData& data) {
    // Reads the common part into an ImageData copy of the model's base. A failure in the oblique
    // fields therefore leaves the model untouched, while a failure of the common part is returned
    // without another wrap.
    ImageData imageData(data);
    if (data.GetLegacyOption(WithImageDataPart)) {
        ReturnStatusPoolPtr status = ReadImageDataRecord(stream, imageData);
        if (!status.IsSuccess())
            return status;
    }
    ObliqueRecord record;
    // The options are taken from the model itself, because they belong to the camera model rather
    // than to the base copy.
    ReturnStatusPoolPtr status = ReadObliqueFields(stream, data, record);
    if (!status.IsSuccess())
        return ReadImageDataFailure(status);
    // The base is assigned before the oblique fields are applied, so a footprint recomputed in
    // ApplyObliqueFields replaces the record's footprint rather than being overwritten by it.
    if (data.GetLegacyOption(WithImageDataPart))
        data.ImageData::Assign(imageData);
    ApplyObliqueFields(record, data);
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadOrthoImageDataRecord(QuorIO::QuorIOBase& stream, OrthoImageData& data) {
    // Read into a copy as in the oblique record, so a failure in the bounds leaves the
    // georeference unchanged.
    ImageData imageData(data);
    ReturnStatusPoolPtr status = ReadImageDataRecord(stream, imageData);
    if (!status.IsSuccess())
        return status;
    // Any nonzero legacy record option means a bounding polygon and a height over ground follow
    // the common part.
    const bool withBounds = data.GetLegacyRecordOption() != 0;
    ImagePolygonGeoObject bounds;
    double heightOverGround = 0.0;
    if (withBounds) {
        status = ReadPolygon(stream, bounds);
        if (status.IsSuccess())
            status = ReadDoubleValue(stream, heightOverGround);
        if (!status.IsSuccess())
            return ReadImageDataFailure(status);
    }
    data.ImageData::Assign(imageData);
    if (withBounds) {
        data.SetBoundingPolygon(bounds);
        data.SetHeightOverGround(heightOverGround);
        // Runs only after the bounding polygon and height over ground are stored in the model.
        OrthoImageData::DecodeProjectionPolygon(bounds, data);
    } else {
        // Without bounds in the record, the footprint just assigned from the common part serves as
        // the bounding polygon.
        data.SetBoundingPolygon(data.GetFootprint());
    }
    // The georeference is rebuilt last and its status becomes the result, so a record that was
    // read in full can still end in failure here.
    return data.UpdateGeoreference();
}

} // namespace QVTImaging
