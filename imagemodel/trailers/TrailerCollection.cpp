#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/ImageFileFormat.h"
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"
#include "imaging/core/ImagingMessages.h"

#include <algorithm>

namespace TrailerQuorvantelInternalOnly {

namespace {

ReturnStatusPoolPtr ChainReadFailure(ReturnStatusPoolPtr& cause) {
    return QVTImaging::Failure(QVTImaging::ResourceReadFailed, cause);
}

} // namespace

TrailerCollection::TrailerCollection() : cap(FileCap::NewCollectionCap()) {}

ReturnStatusPoolPtr TrailerCollection::LoadAll(QuorIO::QuorIOBase& stream) {
    ReturnStatusPoolPtr status = ReadFileCap(stream, cap);
    if (!status.IsSuccess())
        return ChainReadFailure(status);
    status = WalkChain(stream);
    if (!status.IsSuccess())
        return ChainReadFailure(status);
    return SuccessStatus();
}

// Each round steps back over the previous block to its header. A block size of at least 8
// that lies wholly after the start of the stream makes every header start before the one
// read last, so the walk ends.
ReturnStatusPoolPtr TrailerCollection::WalkChain(QuorIO::QuorIOBase& stream) {
    std::uint32_t step = cap.extensionLength;
    std::uint64_t lastHeader = UINT64_MAX;
    for (;;) {
        ReturnStatusPoolPtr status = SeekToPreviousHeader(stream, step);
        if (!status.IsSuccess())
            return status;
        status = stream.GetPosition(cap.chainStart);
        if (!status.IsSuccess())
            return QVTTrailer::Failure(QVTTrailer::PositionFailed, status);
        if (cap.chainStart >= lastHeader)
            return QVTTrailer::Failure(QVTTrailer::SeekFailed);
        lastHeader = cap.chainStart;

        FileIdentity identity{};
        std::uint32_t size = 0;
        bool isTerminator = false;
        status = ReadTrailerHeader(stream, identity, size, isTerminator);
        if (!status.IsSuccess())
            return status;
        if (isTerminator)
            return SuccessStatus();
        const std::uint64_t headerEnd = std::uint64_t{cap.chainStart} + TrailerHeaderLength;
        if (size < TrailerHeaderLength || size > headerEnd)
            return QVTTrailer::Failure(QVTTrailer::ResourceTooSmall);

        std::shared_ptr<Trailer> trailer = CreateTrailer(identity, size, cap.version);
        status = trailer->SeekToTrailerData(stream);
        if (!status.IsSuccess())
            return status;
        if (!trailer->Read(stream).IsSuccess())
            return SuccessStatus();
        Add(trailer);
        (void)SeekToPosition(stream, static_cast<std::uint32_t>(headerEnd));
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
