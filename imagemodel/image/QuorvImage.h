// QuorvImage: an oblique photograph. It owns its camera model and converts pixels to ground and
// back through it. Initialize fills the model from the trailers (image facts, camera model,
// ground-plane mesh) or, in a legacy file, from the legacy header; a file with neither takes
// its size from the pixels and gets the trailers it lacks built in memory.
#pragma once

#include "imagemodel/image/Image.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/trailers/QuorvTrailer.h"

namespace QVTImaging {

// Camera-model trailer into the model: location, altitude, elevation, focal length and plane,
// principal point, distortion, the three angles (bearing, tilt, roll, one call each), the
// model kind, the mount code and flag bits 4-7; then the footprint is recomputed.
void QuorvTrailerToQuorvImageData(const TrailerQuorvantelInternalOnly::QuorvTrailer& trailer,
                                  QuorvantelInternalUseOnlyTypes::QuorvImageData& model);
// The model into the camera-model trailer, as saving writes it: the orientation is the mount
// code (bits 8-11) with flag bits 0-7, the ground-plane bit (0x20) cleared; the original size
// is the model's (truncated), the offsets 0.
void QuorvImageDataToQuorvTrailer(const QuorvantelInternalUseOnlyTypes::QuorvImageData& model,
                                  TrailerQuorvantelInternalOnly::QuorvTrailer& trailer);

class QuorvImage : public Image {
public:
    // The model on the system; kind 101; the image's coordinate system is a copy of it.
    explicit QuorvImage(const GeoCoordSys& system);
    ~QuorvImage() override;

    // Image::Initialize, then the model from the trailers or the legacy header. 22005 around
    // a ground-plane trailer that cannot be applied; a legacy header's parser code. An
    // exception after the first step is swallowed and the result held so far returned.
    ReturnStatusPoolPtr Initialize(QuorIO::QuorIOBase& stream,
                                   GeoCoordSysInterface& coordSysInterface,
                                   std::uint32_t formatOverride, bool& indirect) override;
    // Brings the trailers up to date, then Image::Save. Serves the ortho image too.
    ReturnStatusPoolPtr Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) override;
    // The model and the image part of another oblique image; null (nothing copied) for an
    // image of another class.
    Image* Assign(const Image& other) override;
    Location PixelToGround(const XYPair<double>& pixel) override;
    // (0, 0) with notVisible set for a point the camera cannot see.
    XYPair<double> GroundToPixelChecked(const Location& point, bool& notVisible) override;
    XYPair<double> GroundToPixel(const Location& point) override;
    // The image's trailers, then the camera-model trailer and the ground-plane trailer (kept
    // only while the mesh is in use) from the model.
    ReturnStatusPoolPtr PrepareTrailersForSave(bool forSave) override;

    QuorvantelInternalUseOnlyTypes::QuorvImageData& GetQuorvImageData() { return quorvImageData; }
    const QuorvantelInternalUseOnlyTypes::QuorvImageData& GetQuorvImageData() const {
        return quorvImageData;
    }

private:
    ReturnStatusPoolPtr ModelFromTrailers();
    ReturnStatusPoolPtr ModelWithoutTrailers();

    QuorvantelInternalUseOnlyTypes::QuorvImageData quorvImageData;
};

} // namespace QVTImaging
