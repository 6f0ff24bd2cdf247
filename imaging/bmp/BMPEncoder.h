// Writing bottom-up DIBs as Windows BMP files: the 14-byte file header, the 40-byte bitmap
// header with its one colour entry, then the rows as they are (pixels at offset 58).
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>

namespace QVTBMP {

// The save entry: 25019 for a missing header or bits or a stream that is not open, 25020 for
// a bitmap of other than 24 bits per pixel, 25011 over a failure of WriteImage.
ReturnStatusPoolPtr SaveImage(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                              const QVTImaging::PixelBuffer& bits);
// Writes a bitmap of 24 bits per pixel or more at the stream's position; biSizeImage of the
// caller's header is set to height x stride first. 25008 for an unusable header (a size of 0
// or below, an image beyond the pixel buffer cap) or bits shorter than the image; 25011 over
// the stream's status when a write fails (what was written stays); 25002 for an exception.
ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits);

} // namespace QVTBMP
