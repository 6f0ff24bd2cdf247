#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/ImageFileFormat.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/StreamTail.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"
#include "imaging/core/ImagingMessages.h"

#include "foundation/io/QuorMemory.h"

#include <algorithm>
#include <optional>

namespace TrailerQuorvantelInternalOnly {

namespace {

// The largest part of a stream's end that the chain walk keeps in memory; a chain reaching
// further back is read from the stream block by block.
constexpr std::uint32_t MaxBufferedChain = 64u << 20;

ReturnStatusPoolPtr ChainReadFailure(ReturnStatusPoolPtr& cause) {
    return QVTImaging::Failure(QVTImaging::ResourceReadFailed, cause);
}

} // namespace

// Reads the end of a stream backwards, piece by piece, each piece with one read in place (a
// file) or one seek and one read, and keeps what it read contiguous in the tail's store, so
// that a trailer reads its block (and, as from the stream itself, whatever follows it up to
// the end) from memory. Nothing before the first position asked for is read.
class ChainReader {
public:
    // Starts with the last bytes of the stream, already read.
    ChainReader(QuorIO::QuorIOBase& stream, StreamTail& tail) : stream(stream), tail(tail) {}

    // A stream standing at position, over the rest of the stream from there; readFrom (at
    // most position) tells how far back to read ahead. Failures are the stream's own.
    ReturnStatusPoolPtr StreamAt(std::uint32_t position, std::uint32_t readFrom,
                                 QuorIO::QuorIOBase*& out) {
        const std::uint32_t end = tail.StreamSize();
        if (end - readFrom > MaxBufferedChain)
            direct = true;
        if (direct) {
            out = &stream;
            return SeekToPosition(stream, position);
        }
        ReturnStatusPoolPtr status = Cover(readFrom);
        if (!status.IsSuccess())
            return status;
        view.emplace(const_cast<std::uint8_t*>(tail.Data()) + (position - tail.Start()),
                     end - position);
        (void)view->SetAccess(0); // a view of held bytes: nothing to fail
        out = &*view;
        return SuccessStatus();
    }

private:
    // Reads [from, start) in front of what is held, growing the store when the front has no
    // room left.
    ReturnStatusPoolPtr Cover(std::uint32_t from) {
        if (from >= tail.Start())
            return SuccessStatus();
        std::uint8_t* front = tail.MakeRoom(tail.StreamSize() - from, MaxBufferedChain);
        std::uint32_t count = tail.Start() - from;
        ReturnStatusPoolPtr status;
        if (stream.CanReadAt()) {
            status = stream.ReadValueAt(from, front, count);
        } else {
            status = SeekToPosition(stream, from);
            if (status.IsSuccess())
                status = stream.ReadValue(front, count);
        }
        if (!status.IsSuccess())
            return status;
        tail.Extend(from);
        return SuccessStatus();
    }

    QuorIO::QuorIOBase& stream;
    StreamTail& tail;
    std::optional<QuorIO::QuorMemory> view;
    bool direct = false;
};

TrailerCollection::TrailerCollection() : cap(FileCap::NewCollectionCap()) {}

ReturnStatusPoolPtr TrailerCollection::LoadAll(QuorIO::QuorIOBase& stream) {
    std::uint32_t size = 0;
    std::uint8_t bytes[FileCapLength] = {};
    ReturnStatusPoolPtr status = ReadFileCap(stream, cap, size, bytes);
    if (!status.IsSuccess())
        return ChainReadFailure(status);
    StreamTail tail;
    tail.Assign(size, bytes, FileCapLength);
    return LoadChain(stream, tail);
}

ReturnStatusPoolPtr TrailerCollection::LoadAll(QuorIO::QuorIOBase& stream, StreamTail& tail) {
    ReturnStatusPoolPtr status = ReadFileCap(tail, cap);
    if (!status.IsSuccess())
        return ChainReadFailure(status);
    return LoadChain(stream, tail);
}

ReturnStatusPoolPtr TrailerCollection::LoadChain(QuorIO::QuorIOBase& stream, StreamTail& tail) {
    ChainReader reader(stream, tail);
    ReturnStatusPoolPtr status = WalkChain(reader, tail.StreamSize());
    if (!status.IsSuccess())
        return ChainReadFailure(status);
    return SuccessStatus();
}

// Each round steps back over the previous block to its header. A block size of at least 8
// that lies wholly after the start of the stream makes every header start before the one
// read last, so the walk ends; both are checked before anything is read for the block.
ReturnStatusPoolPtr TrailerCollection::WalkChain(ChainReader& reader, std::uint32_t end) {
    ReturnStatusPoolPtr status;
    std::uint64_t position = end;
    std::uint64_t step = cap.extensionLength;
    std::uint64_t lastHeader = UINT64_MAX;
    for (;;) {
        if (step + TrailerHeaderLength > position)
            return QVTTrailer::Failure(QVTTrailer::SeekFailed);
        const auto headerStart = static_cast<std::uint32_t>(position - step - TrailerHeaderLength);
        if (headerStart >= lastHeader)
            return QVTTrailer::Failure(QVTTrailer::SeekFailed);
        lastHeader = cap.chainStart = headerStart;

        QuorIO::QuorIOBase* source = nullptr;
        status = reader.StreamAt(headerStart, headerStart, source);
        if (!status.IsSuccess())
            return QVTTrailer::Failure(QVTTrailer::IdentityReadFailed, status);
        FileIdentity identity{};
        std::uint32_t size = 0;
        bool isTerminator = false;
        status = ReadTrailerHeader(*source, identity, size, isTerminator);
        if (!status.IsSuccess())
            return status;
        if (isTerminator)
            return SuccessStatus();
        const std::uint32_t headerEnd = headerStart + TrailerHeaderLength;
        if (size < TrailerHeaderLength)
            return QVTTrailer::Failure(QVTTrailer::ResourceTooSmall);
        if (size > headerEnd) // the block would start before the stream
            return QVTTrailer::Failure(QVTTrailer::SeekFailed);

        std::shared_ptr<Trailer> trailer = CreateTrailer(identity, size, cap.version);
        const std::uint32_t dataStart = headerEnd - size;
        // The header before the block is read with it: it is the next round's.
        const std::uint32_t readFrom =
            dataStart >= TrailerHeaderLength ? dataStart - TrailerHeaderLength : dataStart;
        // A block that cannot be read ends the walk as a block whose own read fails.
        if (!reader.StreamAt(dataStart, readFrom, source).IsSuccess() ||
            !trailer->Read(*source).IsSuccess())
            return SuccessStatus();
        Add(trailer);
        position = headerEnd;
        step = size;
    }
}

ReturnStatusPoolPtr TrailerCollection::WriteAll(QuorIO::QuorIOBase& stream) {
    ReturnStatusPoolPtr status = WriteChain(stream);
    if (!status.IsSuccess())
        return QVTImaging::Failure(QVTImaging::ResourceWriteFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr TrailerCollection::WriteChain(QuorIO::QuorIOBase& stream) {
    ReturnStatusPoolPtr status = stream.GetPosition(cap.chainStart);
    if (!status.IsSuccess())
        return QVTTrailer::Failure(QVTTrailer::PositionFailed, status);
    status = WriteTrailerTerminator(stream);
    if (!status.IsSuccess())
        return status;
    for (const auto& trailer : trailers) {
        std::uint32_t start = 0;
        status = stream.GetPosition(start);
        if (!status.IsSuccess())
            return QVTTrailer::Failure(QVTTrailer::PositionFailed, status);
        status = trailer->Write(stream);
        if (!status.IsSuccess())
            return status;
        status = trailer->FinishTrailerBlock(stream, start);
        if (!status.IsSuccess())
            return status;
    }
    cap.version = CurrentTrailerSetVersion;
    return WriteFileCap(stream, cap, false);
}

void TrailerCollection::Add(const std::shared_ptr<Trailer>& trailer) {
    if (trailer)
        trailers.push_front(trailer);
}

ReturnStatusPoolPtr TrailerCollection::Remove(const std::shared_ptr<Trailer>& trailer) {
    const auto found = std::find(trailers.begin(), trailers.end(), trailer);
    if (!trailer || found == trailers.end())
        return QVTImaging::Failure(QVTImaging::InvalidParameter);
    trailers.erase(found);
    return SuccessStatus();
}

std::shared_ptr<Trailer> TrailerCollection::FindFirst(FileIdentity identity) const {
    for (const auto& trailer : trailers)
        if (trailer->GetIdentity() == identity)
            return trailer;
    return {};
}

std::shared_ptr<Trailer>
TrailerCollection::FindNext(const std::shared_ptr<Trailer>& current) const {
    if (!current)
        return {};
    return FindNext(current, current->GetIdentity());
}

std::shared_ptr<Trailer> TrailerCollection::FindNext(const std::shared_ptr<Trailer>& current,
                                                     FileIdentity identity) const {
    auto position = std::find(trailers.begin(), trailers.end(), current);
    if (!current || position == trailers.end())
        return FindFirst(identity);
    for (++position; position != trailers.end(); ++position)
        if ((*position)->GetIdentity() == identity)
            return *position;
    return {};
}

std::uint32_t TrailerCollection::GetImageType() {
    if (cap.imageFormat != QVTImaging::ImageFormatNotSet)
        return cap.imageFormat;
    auto facts = FindFirstOf<ImageTrailer>(QVTTrailer::Types::ImageTrailerIdentity);
    if (!facts)
        return QVTImaging::ImageFormatNotSet;
    if (facts->format == QVTImaging::ImageFormatNotSet)
        facts->format = QVTImaging::ImageFormatJPEG;
    return facts->format;
}

void TrailerCollection::SetImageType(std::uint32_t format) {
    cap.imageFormat = format;
    for (const auto& trailer : trailers) {
        if (trailer->GetIdentity() != QVTTrailer::Types::ImageTrailerIdentity)
            continue;
        auto facts = std::dynamic_pointer_cast<ImageTrailer>(trailer);
        if (facts && !facts->IsPassedOver())
            facts->format = format;
    }
}

void TrailerCollection::SetIndirect(bool on) {
    if (on)
        cap.flags |= FileCapIndirect;
    else
        cap.flags &= ~FileCapIndirect;
}

} // namespace TrailerQuorvantelInternalOnly
