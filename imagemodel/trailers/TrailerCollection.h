// TrailerCollection: the trailers of one image file, in file order (the first block after
// the terminator first), and its file cap. Owned by value by every image; used by one thread
// at a time.
//
// LoadAll walks the chain from the cap towards the start of the stream; each step back is
// checked before the stream moves, so a forged size can neither reach before the start of
// the stream nor make the walk meet a block twice. WriteAll writes the terminator, every
// trailer and a short cap with version 191.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/trailers/FileCap.h"
#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <list>
#include <memory>

namespace TrailerQuorvantelInternalOnly {

using TrailerList = std::list<std::shared_ptr<Trailer>>;

// Reads the end of a stream for the chain walk (TrailerCollection.cpp).
class ChainReader;
class StreamTail;

class TrailerCollection {
public:
    TrailerCollection();
    TrailerCollection(const TrailerCollection&) = delete;
    TrailerCollection& operator=(const TrailerCollection&) = delete;

    // Reads the cap and every block, last block first. A failing cap, seek or header gives
    // 22014 with the cause inside; so does a header whose size is below 8 (20020 inside) or
    // reaches before the start of the stream (20016, as its seek would fail). A block whose own
    // read fails ends the load with success: it and the blocks before it are left out. Trailers
    // read before a failure stay.
    ReturnStatusPoolPtr LoadAll(QuorIO::QuorIOBase& stream);
    // The same with the stream's last bytes already read: the cap comes from them, and the
    // walk reads from the stream only what lies before them.
    ReturnStatusPoolPtr LoadAll(QuorIO::QuorIOBase& stream, StreamTail& tail);
    // Writes the terminator, every trailer and the short cap at the stream's position and
    // cuts the stream after the cap; 22015 with the cause inside on failure.
    ReturnStatusPoolPtr WriteAll(QuorIO::QuorIOBase& stream);

    // Inserts at the front; a null trailer is ignored.
    void Add(const std::shared_ptr<Trailer>& trailer);
    // Removes the element holding this very object; 22003 for null or an object not held.
    ReturnStatusPoolPtr Remove(const std::shared_ptr<Trailer>& trailer);
    std::shared_ptr<Trailer> FindFirst(FileIdentity identity) const;
    // The next trailer of current's identity after it; null for a null current.
    std::shared_ptr<Trailer> FindNext(const std::shared_ptr<Trailer>& current) const;
    // The next trailer of the identity after current; FindFirst when current is null or not
    // held.
    std::shared_ptr<Trailer> FindNext(const std::shared_ptr<Trailer>& current,
                                      FileIdentity identity) const;
    // The first trailer of the identity that is of class T.
    template <class T> std::shared_ptr<T> FindFirstOf(FileIdentity identity) const {
        for (const auto& trailer : trailers)
            if (trailer->GetIdentity() == identity)
                if (auto typed = std::dynamic_pointer_cast<T>(trailer))
                    return typed;
        return {};
    }

    // The cached image format, else the Format of the first ImageTrailer (0 there becomes
    // 3, also in the trailer), else 0.
    std::uint32_t GetImageType();
    // Caches the format and writes it into every ImageTrailer not passed over.
    void SetImageType(std::uint32_t format);
    bool IsIndirect() const { return (cap.flags & FileCapIndirect) != 0; }
    void SetIndirect(bool on);
    bool IsTiled() const { return (cap.flags & FileCapTiled) != 0; }

    const TrailerList& GetTrailers() const { return trailers; }
    std::size_t Count() const { return trailers.size(); }
    FileCap& GetFileCap() { return cap; }
    const FileCap& GetFileCap() const { return cap; }

private:
    ReturnStatusPoolPtr LoadChain(QuorIO::QuorIOBase& stream, StreamTail& tail);
    ReturnStatusPoolPtr WalkChain(ChainReader& reader, std::uint32_t end);
    ReturnStatusPoolPtr WriteChain(QuorIO::QuorIOBase& stream);

    TrailerList trailers;
    FileCap cap;
};

} // namespace TrailerQuorvantelInternalOnly
