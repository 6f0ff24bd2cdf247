/*
 * Implements a byte stream over memory. It either owns a calloc'd buffer that grows in growthStep
 * steps, or is fixed to external bytes given to Attach. data points at the bytes in use, and
 * ownedBuffer is set only when this object owns them. Reads and writes work on position, which
 * stays at or below length; length stays at or below capacity. ReserveBytes is the single growth
 * path, used by writes, seeks past the end, Reserve and SetSize. Open and Close change nothing,
 * and SetAccess(0) makes the stream read-only.
 */
#include "foundation/io/QuorMemory.h"
#include "foundation/text/Utf16Text.h"

#include "platform/file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace QuorIO {
namespace {

// This is 64-bit so that sums such as position + count cannot wrap before being compared with it.
constexpr std::uint64_t kLargestSize = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

} // namespace

QuorMemory::QuorMemory() {
    access = FILE_READ_DATA;
}

QuorMemory::QuorMemory(std::uint32_t initialSize) : initialSize(initialSize) {
    access = FILE_READ_DATA;
}

// Attach's result is ignored; delegating to the default constructor leaves the object in the state
// Attach accepts.
QuorMemory::QuorMemory(void* externalData, std::uint32_t length) : QuorMemory() {
    Attach(externalData, length);
}

QuorMemory::~QuorMemory() {
    // Only an owned buffer is freed; attached external bytes are left to their owner.
    std::free(ownedBuffer);
}

bool QuorMemory::Attach(void* externalData, std::uint32_t newLength) {
    // Attaching is only allowed on a fresh growable stream; any buffer, data, length or position
    // means refusal.
    bool untouched = growable && ownedBuffer == nullptr && data == nullptr && capacity == 0 &&
                     length == 0 && position == 0;
    if (!untouched)
        return false;
    data = static_cast<std::uint8_t*>(externalData);
    // Null data gives an empty stream, whatever newLength was passed.
    capacity = data != nullptr ? newLength : 0;
    length = capacity;
    growthStep = 0;
    // Once attached, the stream is fixed-size: writes and seeks cannot extend it.
    growable = false;
    access = FILE_READ_DATA;
    readOnly = false;
    return true;
}

// With start 4096 and growthStep 1024, n = 5000 gives (904 / 1024) + 1 = 1 step, so 5120. n = 4096
// also gives 5120. A start above n is returned unchanged, and the result is capped at
// kLargestSize.
std::uint64_t QuorMemory::CapacityFor(std::uint64_t n, std::uint64_t start) const {
    if (start > n)
        return start;
    if (growthStep == 0)
        return n; // grow to exactly what is needed
    std::uint64_t steps = (n - start) / growthStep + 1;
    return std::min(start + steps * growthStep, kLargestSize);
}

ReturnStatusPoolPtr QuorMemory::ReserveBytes(std::uint64_t n, bool zeroGap) {
    if (!growable)
        return SuccessStatus();
    // A request beyond 32 bits answers OutOfMemory before any allocation.
    if (n > kLargestSize)
        return MakeIOStatus(OutOfMemory);
    if (ownedBuffer == nullptr) {
        // The first allocation is at least the larger of initialSize and growthStep, and that
        // start is kept in initialSize.
        std::uint32_t start = std::max(initialSize, growthStep);
        std::uint64_t newCapacity = CapacityFor(n, start);
        // Fresh memory reads as zeros.
        auto* buffer =
            static_cast<std::uint8_t*>(std::calloc(std::max<std::uint64_t>(newCapacity, 1), 1));
        if (buffer == nullptr)
            return MakeIOStatus(OutOfMemory);
        initialSize = start;
        ownedBuffer = data = buffer;
        capacity = static_cast<std::uint32_t>(newCapacity);
    } else {
        // The capacity only grows, in whole steps past the current one. If realloc fails, the old
        // buffer and every field stay as they were.
        std::uint64_t newCapacity = CapacityFor(n, capacity);
        if (newCapacity > capacity) {
            auto* buffer = static_cast<std::uint8_t*>(std::realloc(ownedBuffer, newCapacity));
            if (buffer == nullptr)
                return MakeIOStatus(OutOfMemory);
            ownedBuffer = data = buffer;
            capacity = static_cast<std::uint32_t>(newCapacity);
        }
        // Bytes between the old length and n are zeroed. Shrinking n below length zeroes nothing.
        if (zeroGap && n > length)
            std::memset(data + length, 0, n - length);
    }
    // length becomes n, which can also cut the data short, and position is clamped to fit.
    length = static_cast<std::uint32_t>(n);
    position = std::min(position, length);
    return SuccessStatus();
}

// Ownership passes to the caller, who must release the buffer with free. The stream becomes empty,
// and a later write allocates afresh. Attached data is never released: nullptr is returned and
// nothing changes.
std::uint8_t* QuorMemory::ReleaseData(std::uint32_t& releasedLength) {
    releasedLength = 0;
    if (ownedBuffer == nullptr)
        return nullptr;
    std::uint8_t* released = ownedBuffer;
    releasedLength = length;
    ownedBuffer = data = nullptr;
    capacity = length = position = 0;
    return released;
}

ReturnStatusPoolPtr QuorMemory::Reserve(std::uint32_t n) {
    // On a growable stream, Reserve sets the length to n with the new bytes zeroed. On an attached
    // stream it does nothing.
    return ReserveBytes(n, true);
}

ReturnStatusPoolPtr QuorMemory::SetAccess(std::uint32_t newAccess) {
    ReturnStatusPoolPtr status = QuorIOBase::SetAccess(newAccess);
    // Only an access of 0 makes the stream read-only; FILE_READ_DATA still allows writes.
    readOnly = newAccess == 0;
    return status;
}

bool QuorMemory::CanRead() const {
    return true;
}

bool QuorMemory::CanWrite() const {
    return !readOnly;
}

ReturnStatusPoolPtr QuorMemory::Open() {
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::Close() {
    return SuccessStatus();
}

void QuorMemory::ReleaseHandle() {}

bool QuorMemory::IsOpen() const {
    return true;
}

std::uint32_t QuorMemory::CopyOut(void* buffer, std::uint32_t count) {
    // position never exceeds length, so the subtraction cannot wrap.
    std::uint32_t n = std::min(count, length - position);
    if (n > 0)
        std::memcpy(buffer, data + position, n);
    position += n;
    return n;
}

ReturnStatusPoolPtr QuorMemory::Read(void* buffer, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (data == nullptr)
        return MakeIOStatus(NotInitialized);
    if (buffer == nullptr && count > 0)
        return MakeIOStatus(InvalidParameter);
    got = CopyOut(buffer, count);
    // At the end of the data, or for a zero count, got is 0 and the answer is ReadFailed.
    if (got == 0)
        return MakeIOStatus(ReadFailed); // at the end of the data
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::ReadValue(void* buffer, std::uint32_t& count) {
    if (data == nullptr)
        return MakeIOStatus(NotInitialized);
    // A zero count succeeds even with a null buffer.
    if (count == 0)
        return SuccessStatus();
    if (buffer == nullptr)
        return MakeIOStatus(InvalidParameter);
    std::uint32_t got = CopyOut(buffer, count);
    if (got < count) {
        count = got;
        return MakeIOStatus(ShortRead, got);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::CopyIn(const void* buffer, std::uint32_t count,
                                       std::uint32_t& put) {
    put = 0;
    if (buffer == nullptr && count > 0)
        return MakeIOStatus(InvalidParameter);
    if (growable) {
        // For example, position 4000 with count 200 and capacity 4096 gives end 4200, which
        // exceeds capacity and triggers growth. No zeroing is asked for because the copy
        // overwrites every byte from length up to the end.
        std::uint64_t end = std::uint64_t{position} + count;
        if (end > capacity) {
            ReturnStatusPoolPtr status = ReserveBytes(end, false);
            if (!status.IsSuccess())
                return status;
        }
    } else {
        if (data == nullptr)
            return MakeIOStatus(NotOpened);
        count = std::min(count, length - position); // external data is never extended
    }
    // Nothing to copy, such as a full attached buffer, answers WriteFailed; WriteValue relies on
    // this code to report ShortWrite.
    if (count == 0)
        return MakeIOStatus(WriteFailed);
    std::memcpy(data + position, buffer, count);
    position += count;
    // A write past the old end extends length to the new position.
    length = std::max(length, position);
    put = count;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::Write(const void* buffer, std::uint32_t count, std::uint32_t& put) {
    put = 0;
    // A read-only stream answers RequestFailed rather than NotSupported.
    if (readOnly)
        return MakeIOStatus(RequestFailed);
    return CopyIn(buffer, count, put);
}

ReturnStatusPoolPtr QuorMemory::WriteValue(const void* buffer, std::uint32_t& count) {
    if (readOnly)
        return MakeIOStatus(RequestFailed);
    if (count == 0)
        return SuccessStatus();
    std::uint32_t put = 0;
    ReturnStatusPoolPtr status = CopyIn(buffer, count, put);
    // WriteFailed is tolerated here, so a full fixed buffer reports ShortWrite with the bytes put.
    if (!status.IsSuccess() && status.Code() != WriteFailed)
        return status;
    if (put < count) {
        count = put;
        return MakeIOStatus(ShortWrite, put);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::ReadLine(std::wstring& line) {
    line.clear();
    if (data == nullptr)
        return MakeIOStatus(NotInitialized);
    Utf16Joiner joiner;
    // Units are taken straight from the buffer, two bytes at a time, without going through
    // ReadLineCharacter.
    while (length - position >= 2) {
        auto unit = static_cast<char16_t>(data[position] | (data[position + 1] << 8));
        position += 2;
        if (unit == kLineFeed || unit == kCarriageReturn)
            joiner.Flush(line);
        if (unit == kLineFeed)
            return SuccessStatus();
        if (unit != kCarriageReturn)
            joiner.Append(line, unit);
    }
    position = length; // an odd last byte is taken as a file read takes it
    joiner.Flush(line);
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::ReadLine(std::string& line) {
    line.clear();
    if (data == nullptr)
        return MakeIOStatus(NotInitialized);
    const std::uint8_t* start = data + position;
    std::uint32_t available = length - position;
    // For "ab\r\ncd" at position 0, the line feed is found at 3, so the line is "ab" and position
    // moves to 4. The CR is dropped wherever it occurs in the line.
    const void* feed = std::memchr(start, kLineFeed, available);
    std::uint32_t lineLength =
        feed ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(feed) - start)
             : available;
    for (std::uint32_t i = 0; i < lineLength; ++i) {
        if (start[i] != kCarriageReturn)
            line += static_cast<char>(start[i]);
    }
    position += lineLength + (feed ? 1 : 0);
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::GetPosition(std::uint32_t& out) {
    out = position;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::Seek(SeekOrigin origin, std::int32_t offset) {
    if (origin != SeekBegin && origin != SeekCurrent && origin != SeekEnd)
        return MakeIOStatus(InvalidParameter);
    if (data == nullptr) {
        // Without data, a fixed stream, SeekEnd, or a non-positive offset changes nothing and
        // succeeds. Otherwise SeekBegin and SeekCurrent both count from zero.
        if (!growable || origin == SeekEnd || offset <= 0)
            return SuccessStatus();
        ReturnStatusPoolPtr status = ReserveBytes(static_cast<std::uint64_t>(offset), true);
        if (!status.IsSuccess())
            return status;
        position = static_cast<std::uint32_t>(offset);
        return SuccessStatus();
    }
    // 64-bit arithmetic keeps base + offset from overflowing.
    std::int64_t base = origin == SeekBegin ? 0 : origin == SeekCurrent ? position : length;
    std::int64_t target = base + offset;
    // From position 4, SeekCurrent -6 gives target -2, so position clamps to 0.
    if (target < 0) {
        position = 0;
        return SuccessStatus();
    }
    // With length 10, SeekEnd +6 gives 16. A fixed stream stops at 10; a growable one zero-fills
    // up to 16.
    if (target > static_cast<std::int64_t>(length)) {
        if (!growable) {
            position = length;
            return SuccessStatus();
        }
        ReturnStatusPoolPtr status = ReserveBytes(static_cast<std::uint64_t>(target), true);
        if (!status.IsSuccess())
            return status;
    }
    position = static_cast<std::uint32_t>(target);
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::GetSize(std::uint32_t& size) {
    size = length;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::SetSize(std::uint32_t n) {
    // On a fixed stream, a size above capacity leaves the length unchanged.
    if (n > capacity) {
        if (growable) {
            ReturnStatusPoolPtr status = ReserveBytes(n, true);
            if (!status.IsSuccess())
                return status;
        } else {
            n = length;
        }
    } else if (n > length && ownedBuffer != nullptr) {
        std::memset(data + length, 0, n - length); // bytes that growth exposes read as zeros
    }
    length = n;
    position = std::min(position, length);
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorMemory::CopySettings(const QuorIOBase&) {
    // A memory stream copies no settings from another stream.
    return MakeIOStatus(NotSupported);
}

ReturnStatusPoolPtr QuorMemory::GetHandle(HANDLE& out) const {
    // A memory stream has no handle, so out is INVALID_HANDLE_VALUE.
    out = INVALID_HANDLE_VALUE;
    return MakeIOStatus(NotSupported);
}

} // namespace QuorIO
