// TIFF writing of bottom-up 24- and 32-bit DIBs: RGB (and alpha) samples of 8 bits,
// contiguous, PackBits-compressed strips.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>

namespace QVTTIFF {

// The save entry: 24019 for a missing header or bits or a stream that is not open, 24020 for
// a bitmap of other than 24 or 32 bits per pixel, 24011 over a failure of WriteImage.
ReturnStatusPoolPtr SaveImage(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                              const QVTImaging::PixelBuffer& bits);
// Writes the DIB as a new TIFF from the stream's position; 32-bit pixels keep their fourth
// byte as a fourth sample. 24008 for an unusable header or bits shorter than the image
// (nothing written); 24005 when the stream cannot be written; 24001 no memory; 24011 a row,
// the last strip or the directory not written (part of a file may stay in the stream);
// 24002 an exception.
ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits);

} // namespace QVTTIFF
