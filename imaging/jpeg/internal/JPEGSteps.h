// The JPEG bodies of the format frame's step-wise decoding: open the header, start, one
// scanline per row step, finish into a header and bits. Each works on the decompressor and the
// pixel buffer that the image record keeps, and answers the module's codes; a library error
// is 23002, after which the decompressor is gone.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg/internal/JPEGDecompressor.h"
#include "platform/gdi.h"

#include <memory>

namespace QVTJPEG {

// Reads the header and output size from the file at its position: 23005 when the header is
// not complete or its layout fits no DIB (the decompressor is then destroyed).
ReturnStatusPoolPtr OpenDecoderStep(JpegDecompressor& decompressor, QuorIO::QuorIOBase& file);
// Starts the decompression and allocates the rows into bits: 23010 when the library does not
// start, 23001 when the rows cannot be had (or exceed the pixel buffer cap).
ReturnStatusPoolPtr StartDecodeStep(JpegDecompressor& decompressor, QVTImaging::PixelBuffer& bits);
// Decodes the next scanline into its bottom-up row. done when every row is decoded, or at
// once when halt is set, which answers 23022, or when no scanline comes, which answers 23010.
// 23017 before the start step.
ReturnStatusPoolPtr DecodeRowStep(JpegDecompressor& decompressor,
                                  const QVTImaging::PixelBuffer& bits, bool halt, bool& done);
// A new header (pixels per metre from the file's density) and the record's rows, shared;
// rows never decoded are zero. A grey image is handed out widened to 24 bits as a copy, the
// record keeping its own rows. 23017 before the start step, 23001 for no memory.
ReturnStatusPoolPtr FinishDecodeStep(JpegDecompressor& decompressor,
                                     const QVTImaging::PixelBuffer& recordBits,
                                     std::shared_ptr<BITMAPINFO>& header,
                                     QVTImaging::PixelBuffer& bits);

} // namespace QVTJPEG
