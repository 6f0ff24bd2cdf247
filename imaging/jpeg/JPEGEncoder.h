// JPEG encoding of a bottom-up 24-bit DIB.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>

namespace QVTJPEG {

// The save entry: 23019 for a missing header or bits or a stream that is not open, 23020 for
// a bitmap of other than 24 bits per pixel, 23011 over a failure of WriteImage. Quality is
// held to 1..100.
ReturnStatusPoolPtr SaveImage(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                              const QVTImaging::PixelBuffer& bits, unsigned int quality);
// Encodes the DIB (24 or 32 bits per pixel, blue, green, red first) at the stream's position.
// A header density in pixels per metre is written as dots per centimetre. 23008 for an
// unusable header or bits shorter than the image; 23002 for a library error, a failed write
// included.
ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits, unsigned int quality);

} // namespace QVTJPEG
