// ImageFileFormat: the pixel-format code that an image holds and that the image-facts trailer
// stores. JPEG 2000 is 10 in memory and 8 as stored; 0 (not set) is read as JPEG; 2, 4, 5, 7
// and any other value have no pixel loader.
#pragma once

#include <cstdint>

namespace QVTImaging {

enum ImageFileFormat : std::uint32_t {
    ImageFormatNotSet = 0,
    ImageFormatTIFF = 1,
    ImageFormatJPEG = 3,
    ImageFormatBMP = 6,
    ImageFormatJPEG2000Stored = 8,
    ImageFormatJPEG2000 = 10,
};

} // namespace QVTImaging
