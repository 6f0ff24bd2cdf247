#include "imagemodel/trailers/ThumbnailRecord.h"
#include "foundation/measures/TypesMessages.h"
#include "imagemodel/trailers/TrailerIO.h"

#include <algorithm>

namespace QVTTypes {

using TrailerQuorvantelInternalOnly::ReadRecordWord;
using TrailerQuorvantelInternalOnly::WriteRecordWord;

namespace {

ReturnStatusPoolPtr TypesFailure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

ReturnStatusPoolPtr TypesFailure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

struct RecordShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t byteCount = 0;
};

RecordShape ShapeOf(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    if (first >= LegacyThumbnailLimit)
        return {second, third, first};
    return {first, second, std::uint64_t{first} * second * 4};
}

// The record's claims fit a thumbnail: its byte count and the 24-bit bitmap it makes stay
// within the largest thumbnail, and a record with pixels has a width and a height.
bool IsPlausible(const RecordShape& shape) {
    if (shape.byteCount > MaxThumbnailBytes)
        return false;
    if (shape.width == 0 || shape.height == 0)
        return shape.byteCount == 0;
    const std::uint64_t bitmapBytes = QVTImaging::RowStride(24, shape.width) * shape.height;
    return bitmapBytes <= MaxThumbnailBytes;
}

ReturnStatusPoolPtr RefuseRecord(QuorIO::QuorIOBase& stream, std::uint32_t recordStart) {
    (void)TrailerQuorvantelInternalOnly::SeekToPosition(stream, recordStart);
    return TypesFailure(ThumbnailInvalid);
}

ReturnStatusPoolPtr PassOverPixels(QuorIO::QuorIOBase& stream, std::uint32_t byteCount) {
    ReturnStatusPoolPtr status =
        stream.Seek(QuorIO::SeekCurrent, static_cast<std::int32_t>(byteCount));
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailInvalid, status);
    return SuccessStatus();
}

// Pixel data of fewer than 256 bytes as the writer pads it: a count of 256 over a 24-bit bitmap
// that takes fewer. An unpadded record of 256 bytes of pixels (at 32 bits per pixel or fewer)
// never makes such a bitmap unless its width is a multiple of 4, and those take the count as
// a raw store before this is asked, so records written unpadded read as before.
bool IsPaddedSmallRecord(std::uint32_t byteCount, std::uint32_t pixelBytes) {
    return byteCount == LegacyThumbnailLimit && pixelBytes < LegacyThumbnailLimit;
}

ReturnStatusPoolPtr ReadPixels(RecordReader& reader, Thumbnail& thumbnail,
                               const RecordShape& shape) {
    ReturnStatusPoolPtr status = thumbnail.Create(shape.width, shape.height, 1);
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailInitFailed);
    const auto byteCount = static_cast<std::uint32_t>(shape.byteCount);
    if (shape.width % 4 == 0 && byteCount >= thumbnail.GetPixelDataSize())
        thumbnail.AllocateRaw(byteCount);
    std::uint32_t pixelBytes = thumbnail.GetPixelDataSize();
    if (pixelBytes != byteCount && !IsPaddedSmallRecord(byteCount, pixelBytes))
        return PassOverPixels(*reader.stream, byteCount);
    status = reader.Read(thumbnail.Bits(), pixelBytes);
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailReadFailed, status);
    if (pixelBytes < byteCount)
        return PassOverPixels(*reader.stream, byteCount - pixelBytes);
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr ReadThumbnailRecord(RecordReader& reader, Thumbnail& thumbnail) {
    std::uint32_t recordStart = 0;
    ReturnStatusPoolPtr status = reader.stream->GetPosition(recordStart);
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailReadFailed, status);
    std::uint32_t first = 0;
    status = ReadRecordWord(reader, first);
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailReadFailed, status);
    if (static_cast<std::int32_t>(first) < 0 || first > MaxThumbnailBytes)
        return RefuseRecord(*reader.stream, recordStart);
    if (first == 0) {
        thumbnail.Reset();
        return SuccessStatus();
    }
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    status = ReadRecordWord(reader, second);
    if (status.IsSuccess())
        status = ReadRecordWord(reader, third);
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailReadFailed, status);
    const RecordShape shape = ShapeOf(first, second, third);
    if (!IsPlausible(shape))
        return RefuseRecord(*reader.stream, recordStart);
    if (shape.byteCount == 0) {
        thumbnail.Reset();
        return SuccessStatus();
    }
    return ReadPixels(reader, thumbnail, shape);
}

ReturnStatusPoolPtr ReadThumbnailRecord(QuorIO::QuorIOBase& stream, Thumbnail& thumbnail) {
    RecordReader reader(&stream);
    return ReadThumbnailRecord(reader, thumbnail);
}

ReturnStatusPoolPtr WriteThumbnailRecord(RecordWriter& writer, const Thumbnail& thumbnail) {
    const std::uint32_t byteCount = thumbnail.Bits() != nullptr ? thumbnail.GetPixelDataSize() : 0;
    ReturnStatusPoolPtr status;
    if (byteCount == 0) {
        status = WriteRecordWord(writer, 0);
    } else {
        if (byteCount > MaxThumbnailBytes || thumbnail.Width() <= 0 || thumbnail.Height() <= 0)
            return TypesFailure(ThumbnailInvalid);
        // A count below 256 would read back as a legacy record: small pixel data is padded.
        const std::uint32_t storedCount = std::max(byteCount, LegacyThumbnailLimit);
        status = WriteRecordWord(writer, storedCount);
        if (status.IsSuccess())
            status = WriteRecordWord(writer, static_cast<std::uint32_t>(thumbnail.Width()));
        if (status.IsSuccess())
            status = WriteRecordWord(writer, static_cast<std::uint32_t>(thumbnail.Height()));
        if (status.IsSuccess())
            status = writer.Write(thumbnail.Bits(), byteCount);
        if (status.IsSuccess() && storedCount > byteCount) {
            const std::uint8_t padding[LegacyThumbnailLimit] = {};
            status = writer.Write(padding, storedCount - byteCount);
        }
    }
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailWriteFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteThumbnailRecord(QuorIO::QuorIOBase& stream, const Thumbnail& thumbnail) {
    RecordWriter writer(&stream);
    return WriteThumbnailRecord(writer, thumbnail);
}

} // namespace QVTTypes
