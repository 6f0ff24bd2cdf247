// A look at the boxes of a JP2 file's header for what the decoder does to the samples beyond
// the code-stream: a palette ("pclr") maps one component to several, channel definitions
// ("cdef") reorder them, and the colour box ("colr") names the colour space.
#pragma once

#include "imaging/jpeg2000/CompressedSource.h"

#include <cstdint>

namespace QVTJPEG2000Internal {

struct HeaderBoxes {
    // The header box ("jp2h") was found and read whole, with one colour box of
    // method 1 (enumerated) or 2 (a profile).
    bool read = false;
    bool palette = false;
    bool channelDefinitions = false;
    // The enumerated colour space; 0 for a profile.
    std::uint32_t colourSpace = 0;
};

// The source's position is left anywhere.
HeaderBoxes ReadHeaderBoxes(CompressedSource& source);

} // namespace QVTJPEG2000Internal
