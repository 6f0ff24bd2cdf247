// Renders of small samples kept for the process: tests write the same sample again and again,
// and rendering one pixel by pixel through its camera model is the slow part of writing it.
// A render depends on the origin, the size and the model only; what is handed out is a copy
// (models, scene and pixels), so a caller that changes it leaves the kept render alone.
#pragma once

#include "tools/samples/SampleImages.h"

namespace sampleimages {

// At most this many renders of at most this many pixels each are kept.
inline constexpr std::size_t RenderCacheEntries = 32;
inline constexpr std::uint64_t RenderCacheMaxPixels = 1'000'000;

// Fills out's models, scene and pixels from a kept render of the request; false when none.
bool FindCachedRender(const SampleRequest& request, SampleResult& out);
// Keeps a copy of a finished render of the request (small ones only; the oldest goes first).
void KeepRender(const SampleRequest& request, const SampleResult& rendered);

} // namespace sampleimages
