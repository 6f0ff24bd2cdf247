// The TIFF module's bridge to libtiff: handles opened over the system's streams through
// client procedures, the one-time replacement of libtiff's message handlers, and the tags the
// decoders read. Shared by the decoders and the writer of this module only.
//
// Positions exchanged with libtiff are relative to the stream position at which the handle
// was opened (the client's base), so a TIFF embedded in a larger stream reads as a file of
// its own. The stream is not owned and must outlive the handle.
#pragma once

#include "foundation/io/QuorIOBase.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <tiffio.h>

namespace QVTTIFF {

// The client record handed to libtiff with a handle opened over a stream.
struct TiffStreamClient {
    QuorIO::QuorIOBase* stream = nullptr;
    std::uint32_t base = 0;
};

enum class TiffOpenMode {
    Read,  // reads an existing TIFF; the stream is never written
    Write, // writes a new TIFF from the stream's position
};

// Opens libtiff over the open stream at its current position: a reader reads the header and
// the first directory, a writer writes the header. Null when the stream is missing, not open,
// cannot be read (written) as the mode needs, or is refused by libtiff.
TIFF* TiffStreamOpen(QuorIO::QuorIOBase* stream, TiffOpenMode mode);

// Closes a libtiff handle (the client record goes with it; the stream stays open).
struct TiffCloser {
    void operator()(TIFF* tiff) const {
        if (tiff)
            TIFFClose(tiff);
    }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// The client procedures. Each answers 0 without a client record or stream, except the seek.
// Reads exactly size bytes; a short read answers the bytes that came, any other failure 0.
tmsize_t TiffStreamRead(thandle_t client, void* buffer, tmsize_t size);
// Writes exactly size bytes; a short write answers the bytes that went out.
tmsize_t TiffStreamWrite(thandle_t client, void* buffer, tmsize_t size);
// whence 0 from the base, 1 from the current position, 2 from the end (any other as 0).
// Answers the new position relative to the base. Every failure answers libtiff's invalid
// offset (all bits set): its own invalid offset (without moving), no client or stream, a
// target outside the stream's 32-bit range or before the base, or a failed move.
toff_t TiffStreamSeek(thandle_t client, toff_t offset, int whence);
// Frees the client record; the stream stays open. Answers 0.
int TiffStreamClose(thandle_t client);
// The stream's size (not reduced by the base); 0 when it cannot be had.
toff_t TiffStreamSize(thandle_t client);
// No mapping: libtiff reads through TiffStreamRead.
int TiffStreamMap(thandle_t client, void** base, toff_t* size);
void TiffStreamUnmap(thandle_t client, void* base, toff_t size);

// Replaces libtiff's warning and error handlers by handlers that do nothing, once per
// process; every later call returns at once.
void InitTiffHandlers();
// The handlers InitTiffHandlers installs.
void SilentTiffHandler(const char* module, const char* format, va_list arguments);

// The tags the decoders read from the current directory. A file that omits BitsPerSample or
// SamplesPerPixel counts 1 for it.
struct TiffImageTags {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    bool hasPhotometric = false;
    std::uint16_t photometric = 0;
    std::uint32_t rowsPerStrip = 0; // 0 when the file has none
    bool tiled = false;

    // SamplesPerPixel x BitsPerSample.
    std::uint32_t SampleBits() const {
        return std::uint32_t{samplesPerPixel} * std::uint32_t{bitsPerSample};
    }
};

TiffImageTags ReadImageTags(TIFF* tiff);

} // namespace QVTTIFF
