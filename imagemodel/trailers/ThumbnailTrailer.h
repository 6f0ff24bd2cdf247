// ThumbnailTrailer (identity 2): the small copy of the whole image that travels with the
// file, stored as one thumbnail record (ThumbnailRecord.h).
#pragma once

#include "imagemodel/trailers/Trailer.h"
#include "imaging/core/ImageBitmap.h"

#include <memory>

namespace TrailerQuorvantelInternalOnly {

class ThumbnailTrailer : public Trailer {
public:
    ThumbnailTrailer();

    // Reads a record into a new thumbnail: 20001 when none can be made, 20007 around the
    // record's failure.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // Writes the held thumbnail, or an empty one; 20014 around the record's failure.
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;
    // The held thumbnail takes the bitmap's header and shares its pixels (none are copied):
    // 20001 when no thumbnail can be made, 20025 around the attach's failure.
    ReturnStatusPoolPtr SetThumbnail(const QVTImaging::ImageBitmap& bitmap);

    const std::shared_ptr<QVTTypes::Thumbnail>& GetThumbnail() const { return thumbnail; }

private:
    std::shared_ptr<QVTTypes::Thumbnail> thumbnail;
};

std::shared_ptr<Trailer> MakeThumbnailTrailer(unsigned version);
void RegisterThumbnailTrailer();

} // namespace TrailerQuorvantelInternalOnly
