// The JPEG module's bridge to libjpeg: the error manager that turns every library error into
// an exception, the source and destination managers over the system's streams, and the grey
// palette. Shared by the decoders and the encoder of this module only.
//
// No exception crosses the library's C frames. Every library call that may fail runs through
// CallJpegLibrary, which sets a return point (setjmp) in the error manager; the error exit
// destroys the library object and jumps back there (longjmp), and only then, in this module's
// own frames, is JpegLibraryError thrown. Nothing between the return point and the library
// holds an object with a destructor, and the stream callbacks catch what the streams throw.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "platform/gdi.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

namespace QVTJPEG {

// Thrown by CallJpegLibrary after a library error, the library object being destroyed.
struct JpegLibraryError {};

// The library's error manager with the return point of the library call under way.
struct JpegErrorManager {
    jpeg_error_mgr library{};
    std::jmp_buf returnPoint{};
    bool armed = false; // a CallJpegLibrary is under way
};

// Fills the manager with the library's defaults, then exits through JpegErrorExit and shows
// no messages. Answers the library part of the same manager.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager* manager);
// The error exit: destroys the library object and returns to the return point of the call
// under way. Outside CallJpegLibrary there is no place to return to, and it aborts.
[[noreturn]] void JpegErrorExit(j_common_ptr object);

// Runs call, which calls the library on the object, under a return point for its errors.
// call must hold no object with a destructor while the library runs. A library error ends it:
// the object is then destroyed and JpegLibraryError thrown.
template <typename Call> void CallJpegLibrary(j_common_ptr object, Call&& call) {
    auto* const manager = reinterpret_cast<JpegErrorManager*>(object->err);
    if (setjmp(manager->returnPoint) != 0) {
        manager->armed = false;
        throw JpegLibraryError{};
    }
    manager->armed = true;
    call();
    manager->armed = false;
}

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
