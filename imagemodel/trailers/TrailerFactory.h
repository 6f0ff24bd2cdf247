// The trailer registry (TrailerFactoryMap) and CreateTrailer.
//
// Each block kind registers its creator under its FileIdentity with a static entry in its own
// source, and offers a Register function that the module's start-up calls (a static library
// drops object files nothing references); each Register function registers the creator once
// more, moving its pair to the end, so the map keeps one pair per identity. Identity 0 is
// registered without a creator. A block whose identity has no creator is read as a
// DummyTrailer.
#pragma once

#include "foundation/registry/SmartMap.h"
#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <memory>

namespace TrailerQuorvantelInternalOnly {

class TrailerFactoryMap : public SmartMap<FileIdentity, TrailerCreator> {};

using TrailerFactoryEntry = SmartMapEntry<FileIdentity, TrailerCreator, TrailerFactoryMap>;

// A new trailer for the identity, made by its creator for the version, with the size read;
// a DummyTrailer with that identity and size when there is no creator, the creator throws or
// it makes nothing. Never empty.
std::shared_ptr<Trailer> CreateTrailer(FileIdentity identity, std::uint32_t size, unsigned version);

// Registers a creator once more, moving its pair to the end, as each Register function does.
void ForceTrailerRegistration(FileIdentity identity, TrailerCreator creator);

// The registration of identity 0, without a creator.
void RegisterNullTrailer();

} // namespace TrailerQuorvantelInternalOnly
