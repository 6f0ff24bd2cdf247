// The JPEG module's bridge to libjpeg: the error manager that turns every library error into
// an exception, the source and destination managers over the system's streams, and the grey
// palette. Shared by the decoders and the encoder of this module only.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "platform/gdi.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

namespace QVTJPEG {

// Thrown by JpegErrorExit after it has destroyed the library object.
struct JpegLibraryError {};

// Fills the manager with the library's defaults, then exits through JpegErrorExit and shows
// no messages. Answers the same manager.
jpeg_error_mgr* InitJpegErrorManager(jpeg_error_mgr* manager);
// The error exit: destroys the library object and throws JpegLibraryError.
[[noreturn]] void JpegErrorExit(j_common_ptr object);

// Reads the decompressor's input from the stream at its current position, through a
// 4096-byte buffer. The end of the stream after the first buffer is a warning, answered by
// an end-of-image marker; an empty stream is an error.
void SetStreamSource(j_decompress_ptr decompressor, QuorIO::QuorIOBase& stream);
// Writes the compressor's output to the stream through a 4096-byte buffer; a failed write is
// a library error.
void SetStreamDestination(j_compress_ptr compressor, QuorIO::QuorIOBase& stream);

// Fills 256 palette entries with the grey ramp (i, i, i, 0). Colour quantisation is never
// requested, so a decompressor has no colour map of its own.
void BuildDibPalette(RGBQUAD* palette);

} // namespace QVTJPEG
