// The thumbnail record: the byte layout of a thumbnail inside the thumbnail trailer and in the
// legacy layout of older files.
//
// Current form: u32 byte count (256 to 39600), u32 width, u32 height, then the pixel bytes as
// the bitmap stores them (read as 24 bits per pixel, rows bottom-up, padded to 4 bytes).
// Legacy form, told by a first word below 256: u32 width, u32 height, a u32 not interpreted,
// then width x height x 4 bytes, of which the reader keeps the first three of each pixel as its
// 24-bit pixel. An empty thumbnail is the single u32 0.
//
// Pixel data of fewer than 256 bytes would read back as a legacy record, so the writer pads
// it with zero bytes to a count of 256; the reader takes the pixels of a 24-bit bitmap
// smaller than that from the front of such a record.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/records/RecordSerialization.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"

#include <cstdint>

namespace QVTTypes {

// The largest pixel data of a thumbnail: (128 + 4) x 100 pixels at 3 bytes.
inline constexpr std::uint32_t MaxThumbnailBytes = 39600;
// A first word below this starts a legacy record.
inline constexpr std::uint32_t LegacyThumbnailLimit = 256;

// Reads a record into the thumbnail. 21009 for a failing position or read (the cause inside);
// 21014 for a byte count, width or height whose 24-bit pixel data would exceed 39600 bytes
// (the stream is put back at the record start) or a record whose pixels cannot be passed
// over; 21008 when the bitmap cannot be made. A first word of 0 reads as an empty thumbnail.
// Current-form pixel bytes that do not fit the 24-bit bitmap are passed over, leaving it white,
// except that a width that is a multiple of 4 takes a larger count as its raw store.
ReturnStatusPoolPtr ReadThumbnailRecord(RecordReader& reader, Thumbnail& thumbnail);
ReturnStatusPoolPtr ReadThumbnailRecord(QuorIO::QuorIOBase& stream, Thumbnail& thumbnail);
// Writes the bitmap's pixel data size (at least 256, the pixels padded with zero bytes to
// it), width, height and pixel bytes, or the single word 0 for a thumbnail without pixels. 21010
// for a failing write (the cause inside); 21014, with nothing written, for pixel data above 39600
// bytes or a top-down bitmap, which no reader would take back.
ReturnStatusPoolPtr WriteThumbnailRecord(RecordWriter& writer, const Thumbnail& thumbnail);
ReturnStatusPoolPtr WriteThumbnailRecord(QuorIO::QuorIOBase& stream, const Thumbnail& thumbnail);

} // namespace QVTTypes
