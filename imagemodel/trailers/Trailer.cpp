/*
 * Writes and reads the 8-byte block headers (identity, then size) and ties a block's data to its
 * header. Headers come after their data, so reading seeks backwards by the stored size, and
 * writing measures the data just written to get that size.
 */
#include "imagemodel/trailers/Trailer.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

// The size includes the 8 header bytes. At the end of a header this lands on the first data byte:
// size 20 at position 120 gives 100.
ReturnStatusPoolPtr Trailer::SeekToTrailerData(QuorIO::QuorIOBase& stream) {
    return SeekBackward(stream, size);
}

ReturnStatusPoolPtr Trailer::FinishTrailerBlock(QuorIO::QuorIOBase& stream, std::uint32_t start) {
    std::uint32_t position = 0;
    ReturnStatusPoolPtr status = stream.GetPosition(position);
    if (!status.IsSuccess())
        return Failure(PositionFailed, status);
    // Computed in 64 bits so that a block over 4 GiB is caught instead of wrapping. For example,
    // start 100 and position 112 give a size of 20.
    const std::uint64_t blockSize = std::uint64_t{position} - start + TrailerHeaderLength;
    if (position < start || blockSize > UINT32_MAX)
        return Failure(PositionFailed);
    // The size must be stored before the header is written, because the header carries it.
    size = static_cast<std::uint32_t>(blockSize);
    return WriteTrailerHeader(stream, size, identity);
}

ReturnStatusPoolPtr ReadTrailerHeader(QuorIO::QuorIOBase& stream, FileIdentity& identity,
                                      std::uint32_t& size, bool& isTerminator) {
    std::uint32_t identityRead = 0;
    ReturnStatusPoolPtr status = ReadUInt32(stream, identityRead);
    if (!status.IsSuccess())
        return Failure(IdentityReadFailed, status);
    status = ReadUInt32(stream, size);
    if (!status.IsSuccess())
        return Failure(SizeReadFailed, status);
    identity = static_cast<FileIdentity>(identityRead);
    // Only both zero ends the chain; identity 0 with a non-zero size is an ordinary block.
    isTerminator = identityRead == 0 && size == 0;
    return SuccessStatus();
}

ReturnStatusPoolPtr SeekToPreviousHeader(QuorIO::QuorIOBase& stream, std::uint32_t step) {
    // The sum is 64-bit, so a step near UINT32_MAX does not wrap around.
    return SeekBackward(stream, std::uint64_t{step} + TrailerHeaderLength);
}

ReturnStatusPoolPtr WriteTrailerHeader(QuorIO::QuorIOBase& stream, std::uint32_t size,
                                       FileIdentity identity) {
    ReturnStatusPoolPtr status = WriteUInt32(stream, identity);
    if (!status.IsSuccess())
        return Failure(IdentityWriteFailed, status);
    status = WriteUInt32(stream, size);
    if (!status.IsSuccess())
        return Failure(SizeWriteFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteTrailerTerminator(QuorIO::QuorIOBase& stream) {
    return WriteTrailerHeader(stream, 0, QVTTrailer::Types::NullTrailerIdentity);
}

} // namespace TrailerQuorvantelInternalOnly
