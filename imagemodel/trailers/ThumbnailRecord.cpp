#include "imagemodel/trailers/ThumbnailRecord.h"
#include "foundation/measures/TypesMessages.h"
#include "imagemodel/trailers/TrailerIO.h"

#include <algorithm>
#include <vector>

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
    // Old form: 4 bytes per pixel.
    bool legacy = false;
};

RecordShape ShapeOf(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    if (first >= LegacyThumbnailLimit)
        return {second, third, first, false};
    return {first, second, std::uint64_t{first} * second * 4, true};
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
    // The refusal is the answer; the seek back is a courtesy.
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
// that takes fewer. Whatever its width, the bitmap keeps only its own bytes, so that it is
// written back as it was read.
bool IsPaddedSmallRecord(std::uint32_t byteCount, std::uint32_t pixelBytes) {
    return byteCount == LegacyThumbnailLimit && pixelBytes < LegacyThumbnailLimit;
}

// Old-form pixels, 4 bytes each in the rows' order, become the 24-bit rows: the first three
// bytes of each pixel are its blue, green and red.
ReturnStatusPoolPtr ReadLegacyPixels(RecordReader& reader, Thumbnail& thumbnail,
                                     const RecordShape& shape) {
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(shape.byteCount));
    ReturnStatusPoolPtr status =
        reader.Read(stored.data(), static_cast<std::uint32_t>(stored.size()));
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailReadFailed, status);
    const std::size_t storedStride = std::size_t{shape.width} * 4;
    for (std::uint32_t row = 0; row < shape.height; ++row) {
        const std::uint8_t* from = stored.data() + row * storedStride;
        BYTE* to = thumbnail.Bits() + std::size_t{row} * thumbnail.Stride();
        for (std::uint32_t column = 0; column < shape.width; ++column, from += 4, to += 3)
            std::copy(from, from + 3, to);
    }
    return SuccessStatus();
}

// Rows of a width that is a multiple of 4 need no padding: the record's bytes are read whole
// into a raw buffer of its byte count.
ReturnStatusPoolPtr ReadPixels(RecordReader& reader, Thumbnail& thumbnail,
                               const RecordShape& shape) {
    const auto byteCount = static_cast<std::uint32_t>(shape.byteCount);
    const auto bitmapBytes =
        static_cast<std::uint32_t>(QVTImaging::RowStride(24, shape.width) * shape.height);
    const bool raw = !shape.legacy && shape.width % 4 == 0 && byteCount >= bitmapBytes &&
                     !IsPaddedSmallRecord(byteCount, bitmapBytes);
    ReturnStatusPoolPtr status = raw ? thumbnail.CreateRaw(shape.width, shape.height, 1, byteCount)
                                     : thumbnail.Create(shape.width, shape.height, 1);
    if (!status.IsSuccess())
        return TypesFailure(ThumbnailInitFailed);
    if (shape.legacy)
        return ReadLegacyPixels(reader, thumbnail, shape);
    const std::uint32_t pixelBytes = thumbnail.GetPixelDataSize();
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
