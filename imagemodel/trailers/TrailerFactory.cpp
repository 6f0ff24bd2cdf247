/*
 * Turns an identity into a trailer through the registry, falling back to DummyTrailer when no
 * creator gives one. In both cases the size read from the header is stamped on the result.
 */
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/DummyTrailer.h"

namespace TrailerQuorvantelInternalOnly {
namespace {

// Registers identity 0 with no creator, so a non-terminator block of identity 0 is read as a
// DummyTrailer.
const TrailerFactoryEntry nullEntry(QVTTrailer::Types::NullTrailerIdentity, nullptr);

TrailerCreator FindCreator(FileIdentity identity) {
    return FindRegistered<TrailerFactoryMap, FileIdentity, TrailerCreator>(identity);
}

// The creator runs after the lock was given back, so it may use the registry itself.
std::shared_ptr<Trailer> MadeByCreator(FileIdentity identity, unsigned version) {
    // Any exception from the lookup or the creator leads to the dummy fallback instead of leaving
    // this function.
    try {
        const TrailerCreator creator = FindCreator(identity);
        if (creator == nullptr)
            return {};
        return creator(version);
    } catch (...) {
        return {};
    }
}

} // namespace

std::shared_ptr<Trailer> CreateTrailer(FileIdentity identity, std::uint32_t size,
                                       unsigned version) {
    std::shared_ptr<Trailer> trailer = MadeByCreator(identity, version);
    if (!trailer)
        trailer = std::make_shared<DummyTrailer>(identity, size);
    // Set even on a trailer its creator made, because creators receive only the version.
    trailer->SetSize(size);
    return trailer;
}

void ForceTrailerRegistration(FileIdentity identity, TrailerCreator creator) {
    RenewSmartMapRegistration<FileIdentity, TrailerCreator, TrailerFactoryMap>(identity, creator);
}

void RegisterNullTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::NullTrailerIdentity, nullptr);
}

} // namespace TrailerQuorvantelInternalOnly
