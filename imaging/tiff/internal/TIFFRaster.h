// The bitmap layout of decoded TIFF images, and the conversion of libtiff's RGBA rasters into
// it. A raster pixel is a 32-bit value with red in the lowest byte, then green, blue and
// alpha (an image without alpha has alpha 255); a bitmap pixel is blue, green, red (24 bits)
// or blue, green, red, alpha (32 bits), rows bottom-up and padded to a multiple of 4 bytes.
#pragma once

#include "imaging/tiff/internal/TIFFLibrary.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>

namespace QVTTIFF {

// The bitmap depth of the whole-image decoder: 32 for palette and RGB files; otherwise 0
// (refused) below 3 samples, else 24 for three 8-bit samples and 32 for any other layout.
std::uint32_t DecodeImageBitCount(const TiffImageTags& tags);
// The bitmap depth of the step-wise decoder: 0 (refused) below 3 samples, else 24 for three
// 8-bit samples and 32 for any other layout.
std::uint32_t StepDecodeBitCount(const TiffImageTags& tags);

// Bytes per bitmap row (64-bit, never wraps).
std::uint64_t DibStride(std::uint32_t bitCount, std::uint32_t width);

// Converts a raster of rows x width pixels, top row first, in place into bitmap rows: bitmap
// row r at r x stride holds raster row rows - 1 - r. stride is the 24-bit stride, or 4 x width
// with fourBytes. Row padding is zeroed. The buffer holds rows x width x 4 bytes.
void RgbaRasterToDib(BYTE* bits, std::uint32_t width, std::uint32_t rows, std::uint64_t stride,
                     bool fourBytes);
// Converts one raster row of width pixels into a bitmap row elsewhere.
void RgbaRowToDib(const BYTE* raster, BYTE* row, std::uint32_t width, bool fourBytes);

// A new zeroed 44-byte header block; empty when memory is short.
std::shared_ptr<BITMAPINFO> NewDibHeader();
// Fills a decoded bitmap's header: bottom-up, BI_RGB, image size height x stride, no
// resolution, no colours. The sizes must already have passed the buffer cap.
void FillDibHeader(BITMAPINFO& info, std::uint32_t width, std::uint32_t height,
                   std::uint32_t bitCount);

} // namespace QVTTIFF
