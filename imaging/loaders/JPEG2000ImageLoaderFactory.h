// The loader registry's entry for JPEG 2000 (image type 2): its creator and its forced
// registration, which start-up calls with the other loaders' (order BMP, JPEG, JPEG 2000,
// TIFF).
#pragma once

#include "imaging/loaders/ImageLoader.h"

#include <memory>

namespace QVTImaging {

// A new JPEG2000ImageLoader; empty when it cannot be made.
std::shared_ptr<ImageLoader> CreateJPEG2000ImageLoader();

// Registers the creator once more, moving its pair to the end; the registry ends with the same
// pairs.
void RegisterJPEG2000ImageLoader();

} // namespace QVTImaging
