// ImageTile: one tile's share of a region request, as a tiled loader hands it out.
#pragma once

#include "foundation/geometry/XYBox.h"
#include "imaging/core/ImageBitmap.h"

#include <memory>

namespace QVTImaging {

struct ImageTile {
    // The part of the tile's bitmap that belongs to the request, in the tile's own pixels,
    // corners inclusive.
    ImageRectangle inTile;
    // The same part in whole-image pixels, corners inclusive.
    ImageRectangle inImage;
    // The decoded tile, shared with the loader's tile cache.
    std::shared_ptr<ImageBitmap> bitmap;
};

} // namespace QVTImaging
