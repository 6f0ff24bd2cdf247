// The mappings of the pixel-format code: to the loader registry's image type, and to the value
// stored in the image-facts trailer. JPEG 2000 is 10 in memory and 8 as stored; both reach the
// JPEG 2000 loader, and 8 stays 8 when stored again.
#pragma once

#include "imagemodel/trailers/ImageFileFormat.h"
#include "imaging/loaders/ImageLoader.h"

#include <cstdint>

namespace QVTImaging {

// 1 TIFF -> 3, 3 JPEG -> 1, 6 BMP -> 4, 8 and 10 -> 2 JPEG 2000; anything else 0 (no loader).
ImageTypes ImageFormatToLoaderType(std::uint32_t format);
// 1, 3, 6 and 8 unchanged, 10 -> 8, 2, 4, 5 and 7 unchanged, anything else 0.
std::uint32_t ImageFormatToStoredFormat(std::uint32_t format);

} // namespace QVTImaging
