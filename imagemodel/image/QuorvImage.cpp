/*
 * Fills an oblique image's camera model from its file and writes the model back into trailers
 * before a save. Initialize runs Image::Initialize first. It then reads the image-facts, camera
 * and ground-plane trailers or, in a file without trailers, parses the legacy header or takes the
 * size from the pixels. The free conversion functions map the trailer's orientation word to and
 * from the model's flags and camera mount. Pixel and ground conversions are passed straight to the
 * model.
 */
#include "imagemodel/image/QuorvImage.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imagemodel/legacy/LegacyHeader.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imaging/core/ImagingMessages.h"

#include <algorithm>

namespace QVTImaging {

using namespace QuorvantelInternalUseOnlyTypes;
using TrailerQuorvantelInternalOnly::GroundPlaneTrailer;
using TrailerQuorvantelInternalOnly::ImageTrailer;
using TrailerQuorvantelInternalOnly::QuorvTrailer;
namespace Types = QVTTrailer::Types;

namespace {

// Layout of the orientation word: bits 0-3 hold the model kind, bits 4-7 the upper flags, and bits
// 8-11 the mount code.
constexpr std::uint32_t KindBits = 0x0F;
constexpr std::uint32_t UpperFlagBits = 0xF0;
constexpr std::uint32_t MountBits = 0xF00;

// A pixel count stored as a signed 32-bit field.
std::int32_t TruncatedCount(double value) {
    // Negative values give 0 through std::max.
    return std::max(0, SaturatingCast<std::int32_t>(value));
}

// The mount code in bits 8-11, wherever the model keeps it.
std::uint32_t MountCodeBits(const QuorvImageData& model) {
    const std::uint32_t mount = model.GetCameraMount();
    // For example, with the extended flag, mount 0x3 becomes 0x300; without it, mount 0x345 keeps
    // only 0x300.
    if ((model.GetFlags() & QuorvImageData::ExtendedMountFlag) != 0)
        return (mount & 0xF) << 8;
    return mount & MountBits;
}

} // namespace

void QuorvTrailerToQuorvImageData(const QuorvTrailer& trailer, QuorvImageData& model) {
    model.SetCameraLocation(trailer.location);
    // The trailer holds a bare number; it is given the model's current length unit.
    model.SetAltitude(LengthMeasure(static_cast<int>(model.GetLengthUnit()), trailer.altitude));
    model.SetElevation(trailer.elevation);
    model.SetFocalLength(trailer.focalLength);
    model.SetFocalPlaneSize(trailer.focalPlane);
    model.SetPrincipalPoint(trailer.principalPointOffset);
    model.SetDistortion(trailer.k1, trailer.k2, trailer.k3);
    // Each call passes one angle and null for the other two.
    model.SetAngles(nullptr, nullptr, &trailer.bearing);
    model.SetAngles(nullptr, &trailer.declination, nullptr);
    model.SetAngles(&trailer.roll, nullptr, nullptr);
    // The flags are set in two steps around SetCameraMount: the low four bits first and bits 4-7
    // after. All other flag bits are kept.
    model.SetFlags((model.GetFlags() & ~KindBits) | (trailer.orientation & KindBits));
    model.SetCameraMount(trailer.orientation);
    model.SetFlags((model.GetFlags() & ~UpperFlagBits) | (trailer.orientation & UpperFlagBits));
    // The footprint is recomputed last, once every camera value is in the model.
    model.UpdateFootprint();
}

void QuorvImageDataToQuorvTrailer(const QuorvImageData& model, QuorvTrailer& trailer) {
    trailer.location = model.GetCameraLocation();
    trailer.altitude = model.GetAltitude();
    trailer.elevation = model.GetElevation();
    model.GetAngles(&trailer.roll, &trailer.declination, &trailer.bearing);
    trailer.focalLength = model.GetFocalLength();
    trailer.focalPlane = model.GetFocalPlaneSize();
    const std::uint32_t flags = model.GetFlags();
    // The trailer never carries the ground-plane bit. PrepareTrailersForSave stores that state as
    // whether a ground-plane trailer is present.
    trailer.orientation = (MountCodeBits(model) | (flags & UpperFlagBits) | (flags & KindBits)) &
                          ~static_cast<std::uint32_t>(QuorvImageData::GroundPlaneFlag);
    trailer.originalColumns = TruncatedCount(model.GetWidth());
    trailer.originalRows = TruncatedCount(model.GetHeight());
    trailer.columnOffset = 0;
    trailer.rowOffset = 0;
    trailer.principalPointOffset = model.GetPrincipalPoint();
    model.GetDistortion(trailer.k1, trailer.k2, trailer.k3);
}

QuorvImage::QuorvImage(const GeoCoordSys& system) : quorvImageData(system) {
    AdoptModel(quorvImageData, ImageKindOblique, system);
}

QuorvImage::~QuorvImage() = default;

ReturnStatusPoolPtr QuorvImage::Initialize(QuorIO::QuorIOBase& stream,
                                           GeoCoordSysInterface& coordSysInterface,
                                           std::uint32_t formatOverride, bool& indirect) {
    ReturnStatusPoolPtr result =
        Image::Initialize(stream, coordSysInterface, formatOverride, indirect);
    if (!result.IsSuccess())
        return result;
    // Only the trailer or legacy step is guarded; any exception there gives ExceptionCaught.
    try {
        if (trailers.Count() > 0)
            result = ModelFromTrailers();
        else
            result = ModelWithoutTrailers();
    } catch (...) {
        result = Failure(ExceptionCaught);
    }
    return result;
}

ReturnStatusPoolPtr QuorvImage::ModelFromTrailers() {
    if (auto facts = trailers.FindFirstOf<ImageTrailer>(Types::ImageTrailerIdentity))
        TakeFacts(*facts);
    if (auto camera = trailers.FindFirstOf<QuorvTrailer>(Types::QuorvTrailerIdentity))
        QuorvTrailerToQuorvImageData(*camera, quorvImageData);
    ReturnStatusPoolPtr result = SuccessStatus();
    // A plane that cannot be applied wraps its status in ImageLoadFailed, yet loading goes on to
    // store the resolution. The mesh is built only on success.
    if (auto plane = trailers.FindFirstOf<GroundPlaneTrailer>(Types::GroundPlaneTrailerIdentity)) {
        ReturnStatusPoolPtr applied = plane->ApplyToGroundPlane(quorvImageData.GetGroundPlane());
        if (applied.IsSuccess())
            (void)quorvImageData.BuildGroundPlaneMesh(); // without a mesh the flat ground is used
        else
            result = Failure(ImageLoadFailed, applied);
    }
    // Called for the resolution it stores.
    (void)quorvImageData.GetResolution(quorvImageData.GetWidth());
    // The trailer path always clears worldFile.
    worldFile = false;
    return result;
}

ReturnStatusPoolPtr QuorvImage::ModelWithoutTrailers() {
    ReturnStatusPoolPtr result = SuccessStatus();
    // A header block with length 0 counts as no header; the block is released after one parse.
    if (legacyHeaderBlock && legacyHeaderLength > 0) {
        result =
            ParseLegacyObliqueHeader(legacyHeaderBlock.get(), legacyHeaderLength, quorvImageData);
        legacyHeaderBlock.reset();
    } else {
        // Without a header, the model's size comes from the pixels.
        quorvImageData.SetWidth(GetWidth());
        quorvImageData.SetHeight(GetHeight());
        // Called for the resolution it stores.
        (void)quorvImageData.GetResolution(quorvImageData.GetWidth());
        createdTime = 0;
        modifiedTime = 0;
    }
    // The trailers the file lacked, for a later save; that save checks them again.
    (void)PrepareTrailersForSave(false);
    return result;
}

ReturnStatusPoolPtr QuorvImage::Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) {
    return SaveWithTrailers(stream, indirect, pixelsOnly);
}

Image* QuorvImage::Assign(const Image& other) {
    return AssignWithinClass(*this, other, &QuorvImage::quorvImageData);
}

Location QuorvImage::PixelToGround(const XYPair<double>& pixel) {
    return quorvImageData.PixelToGround(pixel);
}

XYPair<double> QuorvImage::GroundToPixelChecked(const Location& point, bool& notVisible) {
    // The flag is reset first, so a visible point leaves it false.
    notVisible = false;
    const XYPair<double> normalized =
        quorvImageData.GroundToNormalizedFull(point, 0.0, false, &notVisible);
    if (notVisible)
        return XYPair<double>(0.0, 0.0);
    return quorvImageData.NormalizedToPixel(normalized);
}

XYPair<double> QuorvImage::GroundToPixel(const Location& point) {
    return quorvImageData.GroundToPixel(point);
}

// A failure of the base step returns before the camera trailer is touched.
ReturnStatusPoolPtr QuorvImage::PrepareTrailersForSave(bool forSave) {
    if (auto status = Image::PrepareTrailersForSave(forSave); !status.IsSuccess())
        return status;
    // Called for the resolution it stores.
    (void)quorvImageData.GetResolution(quorvImageData.GetWidth());

    // The first existing camera trailer is reused, so repeated calls add no duplicates.
    auto camera = trailers.FindFirstOf<QuorvTrailer>(Types::QuorvTrailerIdentity);
    if (!camera) {
        camera = std::make_shared<QuorvTrailer>();
        trailers.Add(camera);
    }
    QuorvImageDataToQuorvTrailer(quorvImageData, *camera);

    auto plane = trailers.FindFirstOf<GroundPlaneTrailer>(Types::GroundPlaneTrailerIdentity);
    // A ground-plane trailer exists exactly while the flag is set, and SetFromGroundPlane's status
    // becomes the method's result.
    if ((quorvImageData.GetFlags() & QuorvImageData::GroundPlaneFlag) != 0) {
        if (!plane) {
            plane = std::make_shared<GroundPlaneTrailer>();
            trailers.Add(plane);
        }
        return plane->SetFromGroundPlane(quorvImageData.GetGroundPlane());
    }
    if (plane)
        (void)trailers.Remove(plane); // not held is as good as removed
    return SuccessStatus();
}

} // namespace QVTImaging
