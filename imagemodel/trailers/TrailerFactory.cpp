#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/DummyTrailer.h"

namespace TrailerQuorvantelInternalOnly {
namespace {

const TrailerFactoryEntry nullEntry(QVTTrailer::Types::NullTrailerIdentity, nullptr);

std::shared_ptr<Trailer> MadeByCreator(FileIdentity identity, unsigned version) {
    SmartRegistryLock<TrailerFactoryMap> lock;
    try {
        TrailerFactoryMap* map = lock.Map();
        if (map == nullptr)
            return {};
        const TrailerCreator creator = map->Find(identity);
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
    trailer->SetSize(size);
    return trailer;
}

void ForceTrailerRegistration(FileIdentity identity, TrailerCreator creator) {
    TrailerFactoryEntry forced(identity, creator);
}

void RegisterNullTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::NullTrailerIdentity, nullptr);
}

} // namespace TrailerQuorvantelInternalOnly
