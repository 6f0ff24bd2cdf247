// One request job of the JPEG 2000 module (jp2kThreadInfo): a region rendering, a refinement
// or a fetch of the current rendering of one open image, run on the module's worker pool when
// its owner has completion handlers, else at once on the caller's thread.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "foundation/sync/EventHandleManager.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/JP2KImageData.h"
#include "imaging/jpeg2000/JPEG2000HandlerArgs.h"
#include "imaging/pool/AsyncJobOwner.h"
#include "platform/gdi.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace QVTJPEG2000 {

// The first int of a job; a worker record's is ThreadRunInfoTag (48).
inline constexpr int jp2kThreadInfoTag = 112;

// The kind of a request, and the reader operation it stands for.
enum Jpeg2000RequestType : std::uint8_t {
    RequestRenderRegionDib = 1,    // RenderRegion, DIB form
    RequestRenderRegionBitmap = 2, // RenderRegion, bitmap form
    RequestRefineRegionDib = 3,    // RefineRegion, DIB form
    RequestRefineRegionBitmap = 4, // RefineRegion, bitmap form
    RequestGetRegionDib = 5,       // GetRegion, DIB form
    RequestGetRegionBitmap = 6,    // GetRegion, bitmap form
};

// The phases of a region rendering (type 1).
enum Jpeg2000RenderPhase : int {
    RenderPrepare = 0,
    RenderProcess = 1,
    RenderCopy = 2,
};

class LoadJpeg2000;

// What a reader and its jobs share, guarded by the reader's mutex: the reader's destructor
// waits until its jobs are gone, handlers included.
using Jpeg2000JobTracker = QVTImaging::JobTracker;

struct jp2kThreadInfo {
    using Owner = LoadJpeg2000;
    using Callback = void (*)(LoadJpeg2000* owner);

    jp2kThreadInfo(Jpeg2000RequestType type, const JPEG2000Handlers& handlers, LoadJpeg2000* owner,
                   Callback callback, const EventHandleManager& ownerMutex,
                   std::shared_ptr<Jpeg2000JobTracker> tracker)
        : type(type), handlers(handlers), owner(owner), callback(callback), ownerMutex(ownerMutex),
          tracker(std::move(tracker)) {}
    jp2kThreadInfo(const jp2kThreadInfo&) = delete;
    jp2kThreadInfo& operator=(const jp2kThreadInfo&) = delete;

    int tag = jp2kThreadInfoTag;   // first member: read through ObjectTag
    bool promote = false;          // the next give-back goes to the priority slot
    std::atomic<bool> halt{false}; // set by the owner's destructor
    Jpeg2000RequestType type;
    double scale = 1.0; // types 1 and 2
    ImageHandle imageHandle = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int layers = 0;
    int phase = RenderPrepare; // type 1
    // Result holders: the caller's, shared, until the job's own results replace them.
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    HBITMAP bitmap = nullptr;  // bitmap types
    JPEG2000Handlers handlers; // a copy of the owner's, taken when the job was made
    LoadJpeg2000* owner;
    Callback callback;             // called with the owner when the job completes
    EventHandleManager ownerMutex; // shares the owner's mutex handle
    std::shared_ptr<Jpeg2000JobTracker> tracker;
    ReturnStatusPoolPtr status; // the outcome of the last step
};

} // namespace QVTJPEG2000
