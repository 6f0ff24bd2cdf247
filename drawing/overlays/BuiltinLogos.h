// The five built-in watermark logos, logo 1 the smallest and logo 5 the largest. Each is
// unpacked from its scrambled blob once, on first use, under its own lock, and shared by every
// later use until the process ends.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"

#include <cstddef>
#include <vector>

namespace QVTDrawing {

// The reversible transform the blobs are stored with: each byte mixed with its index and the
// blob's length. Applying it twice gives the bytes back.
void ScrambleLogoBytes(std::vector<unsigned char>& bytes);

// Unpacks a blob into a 24-bit bitmap. 26004 for a blob too short for its header or without
// pixel bytes, or when memory is short; 26010 around a failure to attach the pixels.
ReturnStatusPoolPtr UnpackLogoBlob(const unsigned char* data, std::size_t size,
                                   QVTImaging::ImageBitmap& out);

// Logo 1 to 5 into out (the pixels shared with the cache). 26003 for another number, 26004
// when the logo cannot be unpacked, 26010 around a failure to attach it.
ReturnStatusPoolPtr GetBuiltinLogo(int number, QVTImaging::ImageBitmap& out);

// The largest of logos 5 to 2 narrower and lower than the size (strictly), else logo 1.
ReturnStatusPoolPtr SelectWatermarkLogo(unsigned width, unsigned height,
                                        QVTImaging::ImageBitmap& out);

} // namespace QVTDrawing
