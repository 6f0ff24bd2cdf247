// StreamTail: the last bytes of a stream, read with one read in place (a file) or one seek
// and one read, and the stream's size: what an open needs of the legacy footer, the file cap
// and the trailer chain.
//
// The bytes sit at the back of a store that the chain walk grows towards the front when a
// chain reaches further back. The store is lent by the thread and given back when the tail
// goes, so that one open after another allocates nothing for it once it has grown; a store
// grown beyond KeptCapacity is freed instead.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace TrailerQuorvantelInternalOnly {

class StreamTail {
public:
    // The chain of a file with the largest thumbnail (128 x 100), a 64 x 64 ground mesh, the
    // image facts and the camera model; a longer chain is read on by the walk.
    static constexpr std::uint32_t ReadLength = 72u << 10;
    static constexpr std::size_t KeptCapacity = 1u << 20;

    StreamTail();
    ~StreamTail();
    StreamTail(const StreamTail&) = delete;
    StreamTail& operator=(const StreamTail&) = delete;

    // The stream's size, then its last min(size, ReadLength) bytes. A stream shorter than
    // minimum fails as a seek before its start would (19005), reading nothing. Other failures
    // are the stream's own. A stream that reads in place keeps its position; any other stands
    // at its end afterwards.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream, std::uint32_t minimum);
    // The same for a stream whose size is known already.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream, std::uint32_t minimum, std::uint32_t size);
    // Holds the given last bytes of a stream of the given size.
    void Assign(std::uint32_t streamSize, const std::uint8_t* bytes, std::uint32_t length);

    std::uint32_t StreamSize() const { return end; }
    // The stream offset of the first byte held.
    std::uint32_t Start() const { return start; }
    std::uint32_t Length() const { return end - start; }
    // The bytes held, from Start() to the end of the stream.
    const std::uint8_t* Data() const { return storage.get() + (capacity - Length()); }

    // Makes room for needed bytes before the end (doubling, at most limit), the held bytes
    // kept at the back; answers where the byte at stream offset end - needed goes.
    std::uint8_t* MakeRoom(std::uint32_t needed, std::size_t limit);
    // The bytes from stream offset from on are now held.
    void Extend(std::uint32_t from) { start = from; }

private:
    void Reset(std::size_t wanted);

    std::unique_ptr<std::uint8_t[]> storage;
    std::size_t capacity = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

} // namespace TrailerQuorvantelInternalOnly
