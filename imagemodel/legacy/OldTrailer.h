// The footer of image files written before the trailer chain existed, and ReadOldTrailer,
// which takes the header block (and optionally the thumbnail) out of such a file.
//
// End of a legacy file: pixel data, [thumbnail record, i32 record size] when footer flags bit
// 0 is set, the header block (at most 512 bytes), then the 16-byte footer: i16 header length,
// u8 image format, u8 flags, "QUORVANTEL" and its NUL, one spare byte.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"

#include <cstdint>
#include <memory>

namespace QVTImaging {

inline constexpr std::uint32_t OldTrailerFooterLength = 16;
inline constexpr std::uint32_t LegacyHeaderBlockLength = 512;

// Reads what the footer describes, counting in consumed the bytes taken from the end of the
// stream (the caller passes 16 for the footer it read). A footer without the magic is no
// legacy footer: the header block is released, footer bytes 0 to 3 cleared, format and header
// length 0, success. Otherwise the header block (a 512-byte block, made when none is held)
// receives the header length's bytes, and format and header length come from the footer; a
// header length outside 0 to 512, a region beyond the start of the stream, or a failing seek
// or read gives 22014 (the cause inside). With readThumbnail the thumbnail record is read
// too, its failures dropped; a file without one releases the thumbnail.
ReturnStatusPoolPtr ReadOldTrailer(QuorIO::QuorIOBase& stream, std::uint32_t& consumed,
                                   std::uint8_t (&footer)[OldTrailerFooterLength],
                                   std::shared_ptr<std::uint8_t[]>& headerBlock,
                                   std::uint32_t& format, std::uint32_t& headerLength,
                                   bool readThumbnail,
                                   std::shared_ptr<QVTTypes::Thumbnail>& thumbnail);

} // namespace QVTImaging
