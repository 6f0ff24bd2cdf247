// One open JPEG 2000 image: its compressed source, the JP2 reader over it, the compositor that
// renders its regions, and the lock that keeps one operation at a time on it.
//
// A record is owned by a shared pointer in the module's image map (JPEG2000ImageTable.h); an
// operation holds a further shared pointer while it works and touches the reader and the
// compositor only under the record's lock.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "imaging/jpeg2000/CompressedSource.h"
#include "imaging/jpeg2000/JP2Source.h"
#include "imaging/jpeg2000/RegionCompositor.h"

#include <atomic>
#include <memory>

namespace QVTJPEG2000 {

// An open image's handle: an identifier that is never reused within the process, so a handle
// that was closed never names another image.
using ImageHandle = void*;

class jp2kImageData {
public:
    jp2kImageData() = default;
    jp2kImageData(const jp2kImageData&) = delete;
    jp2kImageData& operator=(const jp2kImageData&) = delete;
    // Closes the lock, then releases the compositor, the reader and the source (which closes
    // its file), in that order.
    ~jp2kImageData();

    // When set, the processing operations stop and report ProcessingHalted. Nothing in the
    // module sets it.
    std::atomic<bool> halt{false};
    QVTJPEG2000Internal::CompressedSource source;
    // The JP2 box reader and file reader over source.
    QVTJPEG2000Internal::JP2Source jpxSource;
    // Made on first use by a size or render request; null until then.
    std::shared_ptr<QVTJPEG2000Internal::RegionCompositor> compositor;
    // The most quality layers the code-stream has; -1 until known.
    int availableLayers = -1;
    // The whole image at full resolution; all 0 until known.
    QVTJPEG2000Internal::KitRect imageRect;
    // The rectangle of the current rendering; all 0 until a rendering has been copied.
    QVTJPEG2000Internal::KitRect bufferRect;
    EventHandleManager lock{true, false}; // auto-reset, signalled: held by each operation
    // The record's key in the image map; set when it is registered.
    ImageHandle handle = nullptr;
    // Set by CloseImage under the lock: operations that were waiting find no image.
    bool closed = false;
};

} // namespace QVTJPEG2000
