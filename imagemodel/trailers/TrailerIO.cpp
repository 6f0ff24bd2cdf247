/*
 * Reads and writes little-endian words and doubles, and performs the seeks the trailer chain
 * needs. Streams take a signed 32-bit seek offset and unsigned 32-bit positions. Words are built
 * byte by byte, so the layout does not depend on host order. Doubles are passed through unchanged
 * on little-endian hosts and byte-reversed elsewhere. Seek distances beyond INT32_MAX are split
 * into several relative steps.
 */
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <bit>
#include <limits>
#include <utility>

namespace TrailerQuorvantelInternalOnly {

// The least significant byte comes first: 0x11223344 is stored as 44 33 22 11.
void StoreUInt32(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t LoadUInt32(const std::uint8_t* bytes) {
    std::uint32_t value = 0;
    // Shifts in from the highest byte down: bytes 44 33 22 11 give 0x11223344.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

ReturnStatusPoolPtr ReadUInt32(QuorIO::QuorIOBase& stream, std::uint32_t& value) {
    std::uint8_t bytes[4] = {};
    std::uint32_t count = sizeof(bytes);
    ReturnStatusPoolPtr status = stream.ReadValue(bytes, count);
    // On failure value is left untouched.
    if (status.IsSuccess())
        value = LoadUInt32(bytes);
    return status;
}

ReturnStatusPoolPtr WriteUInt32(QuorIO::QuorIOBase& stream, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreUInt32(bytes, value);
    std::uint32_t count = sizeof(bytes);
    return stream.WriteValue(bytes, count);
}

ReturnStatusPoolPtr ReadRecordWord(RecordReader& reader, std::uint32_t& value) {
    std::uint8_t bytes[4] = {};
    ReturnStatusPoolPtr status = reader.Read(bytes, sizeof(bytes));
    if (status.IsSuccess())
        value = LoadUInt32(bytes);
    return status;
}

ReturnStatusPoolPtr WriteRecordWord(RecordWriter& writer, std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreUInt32(bytes, value);
    return writer.Write(bytes, sizeof(bytes));
}

// Gives 0 when the position or size cannot be had, or when the position lies past the end.
std::uint64_t BytesLeft(QuorIO::QuorIOBase& stream) {
    std::uint32_t position = 0;
    std::uint32_t length = 0;
    if (!stream.GetPosition(position).IsSuccess() || !stream.GetSize(length).IsSuccess() ||
        length < position)
        return 0;
    return length - position;
}

void SwapLittleEndianDoubles(double* values, std::uint64_t count) {
    // A little-endian host already holds the file's byte order, so there is nothing to swap.
    if constexpr (std::endian::native == std::endian::little)
        return;
    for (std::uint64_t i = 0; i < count; ++i) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(values + i);
        // Reverses the 8 bytes by swapping four pairs from the outside in.
        for (int j = 0; j < 4; ++j)
            std::swap(bytes[j], bytes[7 - j]);
    }
}

ReturnStatusPoolPtr ReadDoubles(QuorIO::QuorIOBase& stream, double* values, std::uint64_t count) {
    std::uint32_t bytes = static_cast<std::uint32_t>(count * sizeof(double));
    ReturnStatusPoolPtr status = stream.ReadValue(values, bytes);
    if (status.IsSuccess())
        SwapLittleEndianDoubles(values, count);
    return status;
}

ReturnStatusPoolPtr WriteDoubles(QuorIO::QuorIOBase& stream, const double* values,
                                 std::uint64_t count) {
    // On little-endian hosts the whole array goes out in one write. Elsewhere each value is
    // swapped in a copy, so the caller's array stays unchanged.
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t bytes = static_cast<std::uint32_t>(count * sizeof(double));
        return stream.WriteValue(values, bytes);
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        double value = values[i];
        SwapLittleEndianDoubles(&value, 1);
        std::uint32_t bytes = sizeof(double);
        ReturnStatusPoolPtr status = stream.WriteValue(&value, bytes);
        if (!status.IsSuccess())
            return status;
    }
    return SuccessStatus();
}

namespace {

// The largest distance a single seek offset can carry.
constexpr std::uint64_t LargestSeekStep = std::numeric_limits<std::int32_t>::max();

// Moves by distance bytes, forwards or backwards, in steps a seek's offset can hold.
ReturnStatusPoolPtr SeekRelative(QuorIO::QuorIOBase& stream, std::uint64_t distance,
                                 bool backwards) {
    while (distance > 0) {
        // For example, a distance of 3,000,000,000 goes as 2,147,483,647 and then 852,516,353.
        const std::uint64_t step = distance < LargestSeekStep ? distance : LargestSeekStep;
        const auto offset = static_cast<std::int32_t>(step);
        ReturnStatusPoolPtr status = stream.Seek(QuorIO::SeekCurrent, backwards ? -offset : offset);
        if (!status.IsSuccess())
            return QVTTrailer::Failure(QVTTrailer::SeekFailed, status);
        // If a later step fails, the stream stays moved by the steps that succeeded before it.
        distance -= step;
    }
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr SeekBackward(QuorIO::QuorIOBase& stream, std::uint64_t distance) {
    std::uint32_t position = 0;
    ReturnStatusPoolPtr status = stream.GetPosition(position);
    if (!status.IsSuccess())
        return QVTTrailer::Failure(QVTTrailer::SeekFailed, status);
    // Checked before any seek, so a distance reaching before the start fails without moving the
    // stream.
    if (distance > position)
        return QVTTrailer::Failure(QVTTrailer::SeekFailed);
    return SeekRelative(stream, distance, true);
}

ReturnStatusPoolPtr SeekToPosition(QuorIO::QuorIOBase& stream, std::uint32_t target) {
    // A target that fits an int32 takes one absolute seek. A larger one is reached relative to the
    // current position.
    if (target <= LargestSeekStep) {
        ReturnStatusPoolPtr status =
            stream.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(target));
        if (!status.IsSuccess())
            return QVTTrailer::Failure(QVTTrailer::SeekFailed, status);
        return SuccessStatus();
    }
    std::uint32_t position = 0;
    ReturnStatusPoolPtr status = stream.GetPosition(position);
    if (!status.IsSuccess())
        return QVTTrailer::Failure(QVTTrailer::SeekFailed, status);
    if (target < position)
        return SeekRelative(stream, position - target, true);
    return SeekRelative(stream, target - position, false);
}

} // namespace TrailerQuorvantelInternalOnly
