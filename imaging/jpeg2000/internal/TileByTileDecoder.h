// Decodes a whole JP2 image with one codec: the header is read once, then the tiles one after
// another, each tile's samples written as 8-bit blue, green, red pixels straight into the rows of
// a 24-bit bottom-up DIB. The pixels are those DecodedImageSampler gives for a decode of the
// whole image; only a tile of samples is held besides the DIB.
#pragma once

#include "imaging/jpeg2000/JP2Source.h"
#include "platform/types.h"

#include <cstdint>

namespace QVTJPEG2000Internal {

class TileByTileDecoder {
public:
    // True when tiles decoded alone give the whole image's samples: every component at full
    // sampling, and no palette or channel definitions in the JP2 header.
    static bool Suits(const CodestreamFacts& facts);

    // Decodes the image at the reduction (0 to the facts' maxReduction) with at most layers
    // quality layers (0 or less: all) into bits: the reduced image's rows, bottom row first,
    // stride bytes apart, the bytes past each row's pixels left as they are. width and height
    // must be the reduced image's size. Raises LibraryError when the decoder fails, a tile lies
    // outside the image or its samples do not have the size the header gives, or a tile is
    // missing from the code-stream.
    static void Decode(JP2Source& source, int reduction, int layers, BYTE* bits, std::int64_t width,
                       std::int64_t height, std::uint64_t stride);
};

} // namespace QVTJPEG2000Internal
