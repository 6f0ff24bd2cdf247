#include "imagemodel/image/OrthoImage.h"

namespace QVTImaging {

using namespace QuorvantelInternalUseOnlyTypes;
using TrailerQuorvantelInternalOnly::OrthoTrailer;

void OrthoTrailerToOrthoImageData(const OrthoTrailer&, GeoCoordSysInterface&, OrthoImageData&) {}

OrthoImage::OrthoImage(const GeoCoordSys& system) : orthoImageData(system) {
    imageData = &orthoImageData;
    kind = ImageKindOrtho;
    (void)coordSys.CopyCoordSystem(system);
}

OrthoImage::~OrthoImage() = default;

ReturnStatusPoolPtr OrthoImage::Initialize(QuorIO::QuorIOBase& stream,
                                           GeoCoordSysInterface& coordSysInterface,
                                           std::uint32_t formatOverride, bool& indirect) {
    return Image::Initialize(stream, coordSysInterface, formatOverride, indirect);
}

ReturnStatusPoolPtr OrthoImage::Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) {
    PrepareTrailersForSave(true);
    return Image::Save(stream, indirect, pixelsOnly);
}

Image* OrthoImage::Assign(const Image& other) {
    return Image::Assign(other);
}

Location OrthoImage::PixelToGround(const XYPair<double>& pixel) {
    return orthoImageData.PixelToGround(pixel);
}

XYPair<double> OrthoImage::GroundToPixel(const Location& point) {
    return orthoImageData.GroundToPixel(point);
}

void OrthoImage::PrepareTrailersForSave(bool forSave) {
    Image::PrepareTrailersForSave(forSave);
}

} // namespace QVTImaging
