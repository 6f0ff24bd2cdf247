/*
 * Holds the last bytes of a stream in a store that each thread lends, along with the stream
 * offsets of the first byte held and of the end. The constructor takes the thread's spare store,
 * and the destructor gives it back. Read and Assign place the bytes at the back of the store, and
 * Data() relies on that. This lets MakeRoom grow the store towards the front while keeping the
 * held bytes.
 */
#include "imagemodel/trailers/StreamTail.h"

#include "foundation/io/QuorIOMessages.h"

#include <algorithm>
#include <cstring>

namespace TrailerQuorvantelInternalOnly {

namespace {

// The store a finished tail gave back, for the thread's next one.
struct SpareStore {
    std::unique_ptr<std::uint8_t[]> storage;
    std::size_t capacity = 0;
};

// thread_local: each thread keeps its own spare, so lending it needs no lock.
SpareStore& Spare() {
    thread_local SpareStore spare;
    return spare;
}

} // namespace

StreamTail::StreamTail() {
    SpareStore& spare = Spare();
    // The spare is left empty, so a second tail alive on the same thread starts with no store.
    storage = std::move(spare.storage);
    capacity = storage ? spare.capacity : 0;
    spare.capacity = 0;
}

StreamTail::~StreamTail() {
    SpareStore& spare = Spare();
    // A store over KeptCapacity is freed; otherwise the larger one is kept. E.g. with a 64 KiB
    // spare, this tail's 96 KiB store replaces it.
    if (storage && capacity <= KeptCapacity && capacity > spare.capacity) {
        spare.storage = std::move(storage);
        spare.capacity = capacity;
    }
}

// Only grows. The old bytes are not kept, so callers fill the store afterwards.
void StreamTail::Reset(std::size_t wanted) {
    if (capacity < wanted) {
        storage.reset(new std::uint8_t[wanted]);
        capacity = wanted;
    }
}

ReturnStatusPoolPtr StreamTail::Read(QuorIO::QuorIOBase& stream, std::uint32_t minimum) {
    // Cleared first so that a failed size query leaves the tail empty.
    start = end = 0;
    std::uint32_t size = 0;
    ReturnStatusPoolPtr status = stream.GetSize(size);
    if (!status.IsSuccess())
        return status;
    return Read(stream, minimum, size);
}

ReturnStatusPoolPtr StreamTail::Read(QuorIO::QuorIOBase& stream, std::uint32_t minimum,
                                     std::uint32_t size) {
    start = end = 0;
    if (size < minimum)
        return QuorIO::MakeIOStatus(QuorIO::RequestFailed);
    // E.g. size 10 000 reads the whole stream; size 1 000 000 reads the last 73 728 bytes, from
    // offset 926 272.
    std::uint32_t length = std::min(size, ReadLength);
    Reset(length);
    std::uint8_t* into = storage.get() + (capacity - length);
    const std::uint32_t from = size - length;
    ReturnStatusPoolPtr status;
    if (stream.CanReadAt()) {
        status = stream.ReadValueAt(from, into, length);
    } else {
        // From the start where the target fits a seek: a file finds its end without asking
        // its size.
        status = from <= 0x7FFFFFFFu
                     ? stream.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(from))
                     : stream.Seek(QuorIO::SeekEnd, -static_cast<std::int32_t>(length));
        if (status.IsSuccess())
            status = stream.ReadValue(into, length);
    }
    if (!status.IsSuccess())
        return status;
    // Offsets are set only on success, so a failed read leaves the tail empty.
    end = size;
    start = size - length;
    return SuccessStatus();
}

void StreamTail::Assign(std::uint32_t streamSize, const std::uint8_t* bytes, std::uint32_t length) {
    Reset(length);
    // length must not exceed streamSize, since start is streamSize - length.
    std::memcpy(storage.get() + (capacity - length), bytes, length);
    end = streamSize;
    start = streamSize - length;
}

std::uint8_t* StreamTail::MakeRoom(std::uint32_t needed, std::size_t limit) {
    if (needed > capacity) {
        const std::uint32_t held = Length();
        // E.g. capacity 73 728, needed 100 000, limit 1 MiB: the store grows to max(100 000, 147
        // 456) = 147 456 bytes.
        const std::size_t grown =
            std::min<std::size_t>(std::max<std::size_t>(needed, 2 * capacity), limit);
        std::unique_ptr<std::uint8_t[]> store(new std::uint8_t[grown]);
        std::memcpy(store.get() + grown - held, Data(), held);
        storage = std::move(store);
        capacity = grown;
    }
    // The caller fills the needed bytes from here and then calls Extend with end - needed.
    return storage.get() + capacity - needed;
}

} // namespace TrailerQuorvantelInternalOnly
