/*
 * Serves reads, peeks and seeks from one block of the wrapped stream kept in memory. Read and
 * PeekAfterRefill call Refill whenever the position leaves the block. Refill seeks the source only
 * when the source is not already standing at the position, so reading straight through costs one
 * source read per block. Seek and GetPosition only move or report the logical position and need a
 * successful Open first; Close and ReleaseHandle make them answer NotOpened again.
 */
#include "search/local/IndexReadStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Positions set by Seek stay below 2^32, so GetPosition's 32-bit answer holds them.
constexpr std::uint64_t StreamLimit = std::uint64_t{1} << 32;

ReturnStatusPoolPtr StreamFailure(QuorIO::StringID code) {
    return MakeStatus(code, QuorIO::GetMessageText(code));
}

} // namespace

IndexReadStream::IndexReadStream(std::shared_ptr<QuorIO::QuorIOBase> source)
    : source(std::move(source)) {}

ReturnStatusPoolPtr IndexReadStream::SetPath(const std::wstring& newPath) {
    return source->SetPath(newPath);
}

const std::wstring& IndexReadStream::GetPathRef() const {
    return source->GetPathRef();
}

ReturnStatusPoolPtr IndexReadStream::GetPath(std::wstring& out) const {
    return source->GetPath(out);
}

ReturnStatusPoolPtr IndexReadStream::Open() {
    if (auto status = source->Open(); !status.IsSuccess())
        return status;
    // The size is read once here. If that read fails, the handle just opened is given back, so the
    // stream is not left half open.
    if (auto status = source->GetSize(size); !status.IsSuccess()) {
        source->ReleaseHandle();
        return status;
    }
    // A fresh open starts at offset 0 with no block. The source's own position is treated as
    // unknown, so the first Refill seeks it. The block is dropped so that its capacity is made
    // again for this file's size.
    position = 0;
    blockStart = 0;
    sourceAtPosition = false;
    ReleaseBlock();
    open = true;
    return SuccessStatus();
}

ReturnStatusPoolPtr IndexReadStream::Close() {
    open = false;
    sourceAtPosition = false;
    ReleaseBlock();
    return source->Close();
}

void IndexReadStream::ReleaseBlock() {
    block.reset();
    blockCapacity = 0;
    blockLength = 0;
}

// Keeps the block's memory but empties it. Clearing the open flag makes reads answer NotOpened
// until Open runs again.
void IndexReadStream::ReleaseHandle() {
    open = false;
    blockLength = 0;
    sourceAtPosition = false;
    source->ReleaseHandle();
}

bool IndexReadStream::IsOpen() const {
    return open && source->IsOpen();
}

ReturnStatusPoolPtr IndexReadStream::Refill() {
    blockStart = position;
    blockLength = 0;
    // A position at or beyond size, which Seek can set, gives an empty block without touching the
    // source.
    if (position >= size)
        return SuccessStatus();
    if (!block) {
        // The block is sized once: a 1000-byte file gets a 1000-byte block, and a 1 MiB file gets
        // one of BlockSize (256 KiB).
        blockCapacity = std::min(BlockSize, size);
        block = std::make_unique_for_overwrite<std::uint8_t[]>(blockCapacity);
    }
    // After a sequential read the source stands at the end of the previous block, which equals the
    // new position, so no seek is needed. A Seek elsewhere forces MoveSourceTo.
    if (!sourceAtPosition || sourcePosition != position) {
        sourceAtPosition = false;
        if (auto status = MoveSourceTo(position); !status.IsSuccess())
            return status;
    }
    std::uint32_t got = 0;
    if (auto status = source->Read(block.get(), blockCapacity, got); !status.IsSuccess()) {
        // A failed read leaves the source position unknown, so the next Refill seeks again.
        sourceAtPosition = false;
        return status;
    }
    blockLength = got;
    sourcePosition = position + got;
    sourceAtPosition = true;
    return SuccessStatus();
}

ReturnStatusPoolPtr IndexReadStream::MoveSourceTo(std::uint64_t target) {
    // Rewinds first so that the steps below are added to a known offset of zero.
    if (auto status = source->Seek(QuorIO::SeekBegin, 0); !status.IsSuccess())
        return status;
    // Seeks take 32-bit signed offsets: move in steps from the start.
    for (std::uint64_t moved = 0; moved < target;) {
        // Steps of at most 2^30 fit a positive int32. For example, a target of 3 GiB plus 5 bytes
        // takes three 1 GiB steps and then one of 5.
        const auto step =
            static_cast<std::int32_t>(std::min<std::uint64_t>(target - moved, 0x40000000));
        if (auto status = source->Seek(QuorIO::SeekCurrent, step); !status.IsSuccess())
            return status;
        moved += static_cast<std::uint64_t>(step);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr IndexReadStream::Read(void* buffer, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (!open)
        return StreamFailure(QuorIO::NotOpened);
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (got < count) {
        // Refills only when the position lies outside the held bytes. A position before blockStart
        // happens after a backward Seek.
        if (position < blockStart || position >= blockStart + blockLength) {
            if (auto status = Refill(); !status.IsSuccess())
                return status;
            // An empty block means end of data: the loop stops with got below count, and the call
            // still succeeds.
            if (blockLength == 0)
                break;
        }
        const auto offset = static_cast<std::uint32_t>(position - blockStart);
        // Copies at most what remains of the block, so a request spanning two blocks takes two
        // passes of the loop.
        const std::uint32_t take = std::min(count - got, blockLength - offset);
        std::memcpy(out + got, block.get() + offset, take);
        got += take;
        position += take;
    }
    return SuccessStatus();
}

const std::uint8_t* IndexReadStream::PeekAfterRefill(std::uint32_t count) {
    if (!open)
        return nullptr;
    if (position < blockStart || position >= blockStart + blockLength) {
        if (!Refill().IsSuccess())
            return nullptr;
    }
    const std::uint64_t offset = position - blockStart;
    // Refills only when the position is outside the block. Bytes that straddle the block's end are
    // not read again, so Peek answers null and the caller falls back to a normal Read.
    if (offset + count > blockLength)
        return nullptr;
    return block.get() + offset;
}

ReturnStatusPoolPtr IndexReadStream::ReadValue(void* buffer, std::uint32_t& count) {
    std::uint32_t got = 0;
    if (auto status = Read(buffer, count, got); !status.IsSuccess())
        return status;
    if (got == count)
        return SuccessStatus();
    const std::uint32_t wanted = count;
    // On a short read, count is set back to the bytes actually read, and both numbers go into the
    // ShortRead status.
    count = got;
    ReturnStatusPoolPtr none;
    return MakeStatus(QuorIO::ShortRead, QuorIO::GetMessageText(QuorIO::ShortRead), got, wanted,
                      none);
}

ReturnStatusPoolPtr IndexReadStream::Write(const void*, std::uint32_t, std::uint32_t& put) {
    put = 0;
    return StreamFailure(QuorIO::NotSupported);
}

ReturnStatusPoolPtr IndexReadStream::WriteValue(const void*, std::uint32_t& count) {
    count = 0;
    return StreamFailure(QuorIO::NotSupported);
}

ReturnStatusPoolPtr IndexReadStream::GetPosition(std::uint32_t& out) {
    if (!open)
        return StreamFailure(QuorIO::NotOpened);
    out = static_cast<std::uint32_t>(position);
    return SuccessStatus();
}

ReturnStatusPoolPtr IndexReadStream::Seek(QuorIO::SeekOrigin origin, std::int32_t offset) {
    if (!open)
        return StreamFailure(QuorIO::NotOpened);
    std::int64_t base = 0;
    if (origin == QuorIO::SeekCurrent)
        base = static_cast<std::int64_t>(position);
    else if (origin == QuorIO::SeekEnd)
        base = size;
    else if (origin != QuorIO::SeekBegin)
        return StreamFailure(QuorIO::InvalidParameter);
    // Computed in 64 bits so that base plus a negative or large offset cannot wrap before the
    // range check. A target past size is allowed, and later reads there find no data.
    const std::int64_t target = base + offset;
    if (target < 0 || static_cast<std::uint64_t>(target) >= StreamLimit)
        return StreamFailure(QuorIO::RequestFailed);
    position = static_cast<std::uint64_t>(target);
    return SuccessStatus();
}

ReturnStatusPoolPtr IndexReadStream::GetSize(std::uint32_t& out) {
    if (!open)
        return StreamFailure(QuorIO::NotOpened);
    out = size;
    return SuccessStatus();
}

ReturnStatusPoolPtr IndexReadStream::SetSize(std::uint32_t) {
    return StreamFailure(QuorIO::NotSupported);
}

ReturnStatusPoolPtr IndexReadStream::GetHandle(HANDLE& out) const {
    return source->GetHandle(out);
}
