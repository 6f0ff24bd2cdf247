/*
 * Reads the tail of a legacy image file backwards from its end, after the caller has read the
 * 16-byte footer. ReadOldTrailer checks the footer magic, steps back over the header block and
 * reads it, then with readThumbnail steps further back to a size word and the thumbnail record
 * before it. Each position is kept as consumed, a count of bytes taken from the end that every
 * step grows before SeekFromEnd turns it into an absolute offset. So consumed must start at the
 * footer length and pass through the steps in file order.
 */
#include "imagemodel/legacy/OldTrailer.h"
#include "imagemodel/trailers/ThumbnailRecord.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imaging/core/ImagingMessages.h"

#include <cstring>
#include <new>

namespace QVTImaging {

namespace {

// Eleven bytes including the terminating NUL, so the comparison also checks the NUL in footer byte
// 14.
constexpr char FooterMagic[11] = "QUORVANTEL";
constexpr std::size_t FooterMagicOffset = 4;
constexpr std::uint8_t FooterThumbnailFlag = 0x1;

// Footer bytes 0 and 1 as a little-endian i16, sign-extended through int16_t. For example, 0x00
// 0x02 gives 512, while 0xFF 0xFF gives -1, which ReadOldTrailer rejects.
std::int32_t FooterHeaderLength(const std::uint8_t (&footer)[OldTrailerFooterLength]) {
    return static_cast<std::int16_t>(footer[0] | (footer[1] << 8));
}

// Moves to consumed bytes before the end; 22014 when that lies before the start.
ReturnStatusPoolPtr SeekFromEnd(QuorIO::QuorIOBase& stream, std::uint64_t consumed) {
    std::uint32_t size = 0;
    ReturnStatusPoolPtr status = stream.GetSize(size);
    if (!status.IsSuccess())
        return Failure(ResourceReadFailed, status);
    // GetSize yields a 32-bit size. For example, with size 1000 and consumed 1020 the target would
    // lie before the start, so this fails without a cause inside.
    if (consumed > size)
        return Failure(ResourceReadFailed);
    status = TrailerQuorvantelInternalOnly::SeekToPosition(
        stream, static_cast<std::uint32_t>(size - consumed));
    if (!status.IsSuccess())
        return Failure(ResourceReadFailed, status);
    return SuccessStatus();
}

// A zero count skips the stream call, so an empty header block needs no read.
ReturnStatusPoolPtr ReadExactly(QuorIO::QuorIOBase& stream, void* buffer, std::uint32_t count) {
    if (count == 0)
        return SuccessStatus();
    ReturnStatusPoolPtr status = stream.ReadValue(buffer, count);
    if (!status.IsSuccess())
        return Failure(ResourceReadFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadLegacyThumbnail(QuorIO::QuorIOBase& stream, std::uint32_t& consumed,
                                        std::shared_ptr<QVTTypes::Thumbnail>& thumbnail) {
    // The i32 record size sits right before the header block, so four more bytes from the end
    // reach it.
    consumed += 4;
    ReturnStatusPoolPtr status = SeekFromEnd(stream, consumed);
    if (!status.IsSuccess())
        return status;
    std::uint8_t sizeBytes[4] = {};
    status = ReadExactly(stream, sizeBytes, sizeof(sizeBytes));
    if (!status.IsSuccess())
        return status;
    const auto recordSize =
        static_cast<std::int32_t>(TrailerQuorvantelInternalOnly::LoadUInt32(sizeBytes));
    // A size of zero or below means there is no thumbnail record: the thumbnail is released and
    // the trailer still succeeds.
    if (recordSize <= 0) {
        thumbnail.reset();
        return SuccessStatus();
    }
    consumed += static_cast<std::uint32_t>(recordSize);
    // A record reaching past the start of the stream is skipped with success, and the thumbnail
    // argument is left as passed in.
    if (!SeekFromEnd(stream, consumed).IsSuccess())
        return SuccessStatus();
    // An existing thumbnail object is reused and filled in place; a new one is made only when none
    // is held.
    if (!thumbnail)
        thumbnail = std::make_shared<QVTTypes::Thumbnail>();
    // An unreadable thumbnail is left out, not the trailer.
    (void)QVTTypes::ReadThumbnailRecord(stream, *thumbnail);
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr ReadOldTrailer(QuorIO::QuorIOBase& stream, std::uint32_t& consumed,
                                   std::uint8_t (&footer)[OldTrailerFooterLength],
                                   std::shared_ptr<std::uint8_t[]>& headerBlock,
                                   std::uint32_t& format, std::uint32_t& headerLength,
                                   bool readThumbnail,
                                   std::shared_ptr<QVTTypes::Thumbnail>& thumbnail) {
    if (std::memcmp(footer + FooterMagicOffset, FooterMagic, sizeof(FooterMagic)) != 0) {
        headerBlock.reset();
        // Only bytes 0 to 3 (length, format, flags) are cleared, so the caller sees a zero header
        // length and format.
        std::memset(footer, 0, 4);
        format = 0;
        headerLength = 0;
        return SuccessStatus();
    }
    const std::int32_t length = FooterHeaderLength(footer);
    if (length < 0 || static_cast<std::uint32_t>(length) > LegacyHeaderBlockLength)
        return Failure(ResourceReadFailed);
    // The block is always allocated at the full 512 bytes, zero-filled, with nothrow. When
    // allocation fails, the block stays empty and the seek and read are skipped, while format and
    // header length are still filled in below.
    if (!headerBlock)
        headerBlock.reset(new (std::nothrow) std::uint8_t[LegacyHeaderBlockLength]());
    if (headerBlock) {
        // The header block lies right before the footer. For example, with consumed 16 and a
        // header length of 300, the read starts 316 bytes before the end.
        consumed += static_cast<std::uint32_t>(length);
        ReturnStatusPoolPtr status = SeekFromEnd(stream, consumed);
        if (status.IsSuccess())
            status = ReadExactly(stream, headerBlock.get(), static_cast<std::uint32_t>(length));
        if (!status.IsSuccess())
            return status;
    }
    // Byte 2 holds the image format; byte 3 holds the flags tested below.
    format = footer[2];
    headerLength = static_cast<std::uint32_t>(length);
    // Without readThumbnail the thumbnail argument is not touched.
    if (!readThumbnail)
        return SuccessStatus();
    if ((footer[3] & FooterThumbnailFlag) == 0) {
        thumbnail.reset();
        return SuccessStatus();
    }
    return ReadLegacyThumbnail(stream, consumed, thumbnail);
}

} // namespace QVTImaging
