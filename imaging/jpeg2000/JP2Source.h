// The reader of a JP2 file over a compressed source: it checks the JP2 boxes and reads the
// main header of the code-stream once, and keeps the facts the rendering needs. Decoding
// itself makes a new library codec over the same source for each piece (RegionCompositor), or
// one for the whole image (TileByTileDecoder).
#pragma once

#include "imaging/jpeg2000/CompressedSource.h"

#include <cstdint>

namespace QVTJPEG2000Internal {

// What the main header of the code-stream tells, on the reference grid at full resolution.
struct CodestreamFacts {
    std::int64_t x0 = 0; // image area [x0, x1) by [y0, y1)
    std::int64_t y0 = 0;
    std::int64_t x1 = 0;
    std::int64_t y1 = 0;
    std::int64_t tileX0 = 0; // tile grid origin and tile size
    std::int64_t tileY0 = 0;
    std::int64_t tileWidth = 0;
    std::int64_t tileHeight = 0;
    std::int64_t sampleStepX = 1; // the least common multiple of the components' sub-sampling
    std::int64_t sampleStepY = 1;
    int components = 0;
    int qualityLayers = 0; // layers of the default coding style
    int maxReduction = 0;  // the most resolution levels any component can drop
    // The JP2 header may hold a palette or channel definitions, which change the decoded
    // components (true when it could not be told).
    bool channelTransforms = true;
    // The header's enumerated colour space; 0 for none.
    std::uint32_t colourSpace = 0;

    std::int64_t Width() const { return x1 - x0; }
    std::int64_t Height() const { return y1 - y0; }
};

class JP2Source {
public:
    JP2Source() = default;
    JP2Source(const JP2Source&) = delete;
    JP2Source& operator=(const JP2Source&) = delete;

    // 1 when the source holds a JP2 file whose header the decoder reads and whose image fits
    // 32-bit signed sizes; 0 otherwise (nothing raised).
    int Open(CompressedSource& source);
    bool IsOpen() const { return source != nullptr; }
    CompressedSource* Source() const { return source; }
    const CodestreamFacts& Facts() const { return facts; }

private:
    CompressedSource* source = nullptr;
    CodestreamFacts facts;
};

} // namespace QVTJPEG2000Internal
