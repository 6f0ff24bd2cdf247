// One load job of a format module (bmpThreadInfo, jpegThreadInfo, tiffThreadInfo): the
// decode of one open image, run in three kinds of step (start, rows, finish) either on the
// module's worker pool or at once on the caller's thread.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "imaging/frame/FormatHandlerArgs.h"
#include "imaging/frame/FormatImageData.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace QVTImaging {

// The first int of a job; a worker record's is ThreadRunInfoTag (48).
inline constexpr int FormatLoadJobTag = 76;

// What a loader and its jobs share, guarded by the loader's mutex, so that the loader can wait
// until its jobs are gone, handlers included, and a job never touches a destroyed loader.
struct FormatJobTracker {
    int liveJobs = 0; // jobs of the loader not yet destroyed
    // Threads running the handlers of one of the jobs, once per job.
    std::vector<DWORD> completingThreads;
    EventHandleManager jobGone{false, false}; // auto-reset: signalled when a job is destroyed

    // The jobs a destructor running on this thread has to wait for: a handler that destroys
    // its own loader does not wait for the job it is part of.
    int JobsToAwait(DWORD thread) const {
        int own = 0;
        for (DWORD completing : completingThreads)
            own += completing == thread ? 1 : 0;
        return liveJobs - own;
    }
};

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
                  std::shared_ptr<FormatJobTracker> tracker)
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
    std::shared_ptr<FormatJobTracker> tracker;
};

} // namespace QVTImaging
