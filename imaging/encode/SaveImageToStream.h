// Encoding a bitmap as an image file by format: the one entry point through which the system
// writes an ImageBitmap as JPEG, JPEG 2000, TIFF or BMP onto a stream.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/loaders/ImageLoader.h"

namespace QVTImaging {

// Writes the bitmap from the stream's position in the format's file form. Quality is the JPEG
// quality (held to 1..100 by the JPEG module) or, for JPEG 2000, the level 0, 2 or 3 (any other
// value is level 1); TIFF and BMP do not use it. The encoders get the bitmap's own pixels and a
// private copy of its header. 22003 for a bitmap without pixels, a stream that is not open or a
// format other than 1 to 4 (nothing written); 22001 when the header cannot be copied; 22006
// over the encoder's failure (part of a file may stay in the stream). The stream is neither
// moved back nor closed.
ReturnStatusPoolPtr SaveImageToStream(QuorIO::QuorIOBase& stream, const ImageBitmap& bitmap,
                                      int quality, ImageTypes format);

} // namespace QVTImaging
