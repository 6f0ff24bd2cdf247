// Image saving, trailer preparation and thumbnails.
#include "imagemodel/image/Image.h"

#include "imaging/core/ImagingMessages.h"

namespace QVTImaging {

ReturnStatusPoolPtr Image::Save(QuorIO::QuorIOBase&, bool, bool) {
    return Failure(NotInitialized);
}

ReturnStatusPoolPtr Image::SaveDefault(QuorIO::QuorIOBase& stream) {
    return Save(stream, false, false);
}

void Image::PrepareTrailersForSave(bool) {}

ReturnStatusPoolPtr Image::MakeThumbnail() {
    return Failure(NotInitialized);
}

ReturnStatusPoolPtr Image::SetThumbnail(const std::shared_ptr<QVTTypes::Thumbnail>&) {
    return Failure(NotInitialized);
}

} // namespace QVTImaging
