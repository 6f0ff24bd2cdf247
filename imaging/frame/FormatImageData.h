// The part of an open image that every format module's image record shares: the file the
// steps read, the pixel buffer they fill, how far they got, and the record's lock.
//
// A record is owned by a shared pointer in its module's image map; the decoding steps hold a
// further shared pointer while they work and touch the record only under its lock.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "foundation/io/QuorFile.h"
#include "imaging/core/PixelBuffer.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace QVTImaging {

// An open image's handle: an identifier that is never reused within the process, so a handle
// that was closed never names another image.
using FormatImageHandle = void*;

// A handle no image of any format module has had before.
FormatImageHandle NewFormatImageHandle();

// Sets the file's path, access GENERIC_READ and share mode FILE_SHARE_READ, then opens it; the
// first failure is answered unchanged.
ReturnStatusPoolPtr OpenImageFileForReading(QuorIO::QuorFile& file, const std::wstring& path);

class FormatImageData {
public:
    FormatImageData() = default;
    FormatImageData(const FormatImageData&) = delete;
    FormatImageData& operator=(const FormatImageData&) = delete;
    virtual ~FormatImageData() = default;

    // When set, the next row step decodes nothing more and ends with the module's "halted"
    // code. Nothing in the modules sets it.
    std::atomic<bool> halt{false};
    PixelBuffer bits;                     // null until the start step allocates it
    QuorIO::QuorFile file;                // the image file, opened for reading
    std::uint32_t rowsDone = 0;           // rows decoded so far
    EventHandleManager lock{true, false}; // auto-reset, signalled: held by each step
    // Set by CloseImage under the lock once the decoder state is gone; steps that were
    // waiting for the lock then find no image.
    bool closed = false;
};

} // namespace QVTImaging
