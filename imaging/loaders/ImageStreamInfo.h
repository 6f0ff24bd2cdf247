// The size of an image held in a stream, read from its header by the module of its format
// before anything is decoded.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "foundation/io/QuorIOBase.h"
#include "imaging/loaders/ImageLoader.h"

namespace QVTImaging {

// Width and height of the image of the type that starts at the stream's position; false when
// its header cannot be read. The stream's position is left wherever the header reading left it.
bool ReadImageStreamSize(ImageTypes type, QuorIO::QuorIOBase& stream, XYPair<unsigned int>& size);

} // namespace QVTImaging
