/*
 * Reads and writes the thumbnail block of the trailer chain by handing a shared Thumbnail to the
 * record functions of ThumbnailRecord.h. It registers its creator under identity 2 in two ways:
 * through a static entry and through RegisterThumbnailTrailer. Read always replaces the held
 * thumbnail with a new one before reading. Write falls back to an empty thumbnail, which is stored
 * as the single word 0, when none is held.
 */
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/ThumbnailRecord.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <new>

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

namespace {

const TrailerFactoryEntry thumbnailEntry(QVTTrailer::Types::ThumbnailTrailerIdentity,
                                         &MakeThumbnailTrailer);

// An allocation failure becomes an empty pointer instead of an exception, so callers can report
// OutOfMemory.
std::shared_ptr<QVTTypes::Thumbnail> NewThumbnail() {
    try {
        return std::make_shared<QVTTypes::Thumbnail>();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace

ThumbnailTrailer::ThumbnailTrailer() : Trailer(QVTTrailer::Types::ThumbnailTrailerIdentity) {}

ReturnStatusPoolPtr ThumbnailTrailer::Read(QuorIO::QuorIOBase& stream) {
    // The previous thumbnail is dropped even when the read below fails.
    thumbnail = NewThumbnail();
    if (!thumbnail)
        return Failure(OutOfMemory);
    ReturnStatusPoolPtr status = QVTTypes::ReadThumbnailRecord(stream, *thumbnail);
    if (!status.IsSuccess())
        return Failure(ThumbnailReadFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr ThumbnailTrailer::Write(QuorIO::QuorIOBase& stream) {
    // Lets a trailer that was never given a thumbnail still write a valid block.
    const QVTTypes::Thumbnail empty;
    ReturnStatusPoolPtr status =
        QVTTypes::WriteThumbnailRecord(stream, thumbnail ? *thumbnail : empty);
    if (!status.IsSuccess())
        return Failure(ThumbnailWriteFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr ThumbnailTrailer::SetThumbnail(const QVTImaging::ImageBitmap& bitmap) {
    // An existing thumbnail is reused, so holders of the pointer from GetThumbnail see the new
    // header and pixels.
    if (!thumbnail)
        thumbnail = NewThumbnail();
    if (!thumbnail)
        return Failure(OutOfMemory);
    ReturnStatusPoolPtr status = thumbnail->AttachWithHeader(bitmap.Header(), bitmap.Buffer());
    if (!status.IsSuccess())
        return Failure(ThumbnailSetFailed, status);
    return SuccessStatus();
}

// The version is not used: every trailer-set version gets the same class.
std::shared_ptr<Trailer> MakeThumbnailTrailer(unsigned) {
    return std::make_shared<ThumbnailTrailer>();
}

void RegisterThumbnailTrailer() {
    // Calling this keeps the object file and its static entry linked in; it registers again,
    // moving the pair to the end.
    ForceTrailerRegistration(QVTTrailer::Types::ThumbnailTrailerIdentity, &MakeThumbnailTrailer);
}

} // namespace TrailerQuorvantelInternalOnly
