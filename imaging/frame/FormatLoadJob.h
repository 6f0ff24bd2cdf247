// One load job of a format module (bmpThreadInfo, jpegThreadInfo, tiffThreadInfo): the
// decode of one open image, run in three kinds of step (start, rows, finish) either on the
// module's worker pool or at once on the caller's thread.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/frame/FormatHandlerArgs.h"
#include "imaging/frame/FormatImageData.h"
#include "imaging/pool/AsyncJobOwner.h"
#include "platform/gdi.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace QVTImaging {

// The first int of a job; a worker record's is ThreadRunInfoTag (48).
inline constexpr int FormatLoadJobTag = 76;

template <class Module> class FormatLoader;

enum FormatJobState : int {
    FormatJobNotStarted = 0,
    FormatJobDecodingRows = 1,
    FormatJobRowsDecoded = 2,
};

template <class Module> struct FormatLoadJob {
    using Owner = FormatLoader<Module>;
    using Callback = void (*)(Owner* owner);

    FormatLoadJob(FormatImageHandle imageHandle, std::shared_ptr<BITMAPINFO> header,
                  PixelBuffer bits, const FormatHandlers<Module>& handlers, Owner* owner,
                  Callback callback, const EventHandleManager& ownerMutex,
                  std::shared_ptr<JobTracker> tracker)
        : imageHandle(imageHandle), header(std::move(header)), bits(std::move(bits)),
          handlers(handlers), owner(owner), callback(callback), ownerMutex(ownerMutex),
          tracker(std::move(tracker)) {}
    FormatLoadJob(const FormatLoadJob&) = delete;
    FormatLoadJob& operator=(const FormatLoadJob&) = delete;

    int tag = FormatLoadJobTag;    // first member: read through ObjectTag
    bool promote = false;          // the next give-back goes to the priority slot
    std::atomic<bool> halt{false}; // set by the owner's destructor
    FormatImageHandle imageHandle;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    FormatHandlers<Module> handlers; // a copy of the owner's, taken when the job was made
    int state = FormatJobNotStarted;
    Owner* owner;
    Callback callback;             // called with the owner when the job completes
    EventHandleManager ownerMutex; // shares the owner's mutex handle
    std::shared_ptr<JobTracker> tracker;
};

} // namespace QVTImaging
