/*
 * Keeps a trailer block of an unrecognised kind as raw bytes. Read loads everything after the
 * block header into a shared buffer, and Write puts exactly those bytes back, so the block passes
 * through unchanged.
 */
#include "imagemodel/trailers/DummyTrailer.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <new>

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

DummyTrailer::DummyTrailer(FileIdentity identity, std::uint32_t size) : Trailer(identity) {
    this->size = size;
}

ReturnStatusPoolPtr DummyTrailer::Read(QuorIO::QuorIOBase& stream) {
    // Cleared first, so any failure below leaves the trailer holding no data.
    data.reset();
    dataLength = 0;
    const std::uint32_t length = size > TrailerHeaderLength ? size - TrailerHeaderLength : 0;
    // An empty block still gets one byte, so a null pointer can only mean the allocation failed.
    std::shared_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length > 0 ? length : 1]);
    if (!bytes)
        return Failure(OutOfMemory);
    std::uint32_t count = length;
    if (length > 0) {
        ReturnStatusPoolPtr status = stream.ReadValue(bytes.get(), count);
        if (!status.IsSuccess())
            return Failure(ReadFailed, status);
    }
    data = std::move(bytes);
    dataLength = length;
    return SuccessStatus();
}

ReturnStatusPoolPtr DummyTrailer::Write(QuorIO::QuorIOBase& stream) {
    if (!data || dataLength == 0)
        return SuccessStatus();
    std::uint32_t count = dataLength;
    ReturnStatusPoolPtr status = stream.WriteValue(data.get(), count);
    if (!status.IsSuccess())
        return Failure(WriteFailed, status);
    return SuccessStatus();
}

} // namespace TrailerQuorvantelInternalOnly
