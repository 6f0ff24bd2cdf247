#include "imagemodel/image/QuorvImage.h"

namespace QVTImaging {

using namespace QuorvantelInternalUseOnlyTypes;
using TrailerQuorvantelInternalOnly::QuorvTrailer;

void QuorvTrailerToQuorvImageData(const QuorvTrailer&, QuorvImageData&) {}
void QuorvImageDataToQuorvTrailer(const QuorvImageData&, QuorvTrailer&) {}

QuorvImage::QuorvImage(const GeoCoordSys& system) : quorvImageData(system) {
    imageData = &quorvImageData;
    kind = ImageKindOblique;
    (void)coordSys.CopyCoordSystem(system);
}

QuorvImage::~QuorvImage() = default;

ReturnStatusPoolPtr QuorvImage::Initialize(QuorIO::QuorIOBase& stream,
                                           GeoCoordSysInterface& coordSysInterface,
                                           std::uint32_t formatOverride, bool& indirect) {
    return Image::Initialize(stream, coordSysInterface, formatOverride, indirect);
}

ReturnStatusPoolPtr QuorvImage::Save(QuorIO::QuorIOBase& stream, bool indirect, bool pixelsOnly) {
    PrepareTrailersForSave(true);
    return Image::Save(stream, indirect, pixelsOnly);
}

Image* QuorvImage::Assign(const Image& other) {
    return Image::Assign(other);
}

Location QuorvImage::PixelToGround(const XYPair<double>& pixel) {
    return quorvImageData.PixelToGround(pixel);
}

XYPair<double> QuorvImage::GroundToPixelChecked(const Location& point, bool& notVisible) {
    return Image::GroundToPixelChecked(point, notVisible);
}

XYPair<double> QuorvImage::GroundToPixel(const Location& point) {
    return quorvImageData.GroundToPixel(point);
}

void QuorvImage::PrepareTrailersForSave(bool forSave) {
    Image::PrepareTrailersForSave(forSave);
}

} // namespace QVTImaging
