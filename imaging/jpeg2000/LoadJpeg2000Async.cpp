#include "imaging/jpeg2000/LoadJpeg2000Async.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/JPEG2000WorkerPool.h"

#include <new>
#include <utility>

namespace QVTJPEG2000 {

LoadJpeg2000Async::LoadJpeg2000Async() : tracker(std::make_shared<Jpeg2000JobTracker>()) {
    Jpeg2000ThreadPool& pool = jp2kThreadPool();
    if (pool.WorkerCount() == 0)
        pool.SetThreadCount(2, false);
}

LoadJpeg2000Async::~LoadJpeg2000Async() {
    try {
        WaitForJobs();
    } catch (...) {
        // nothing leaves a destructor; the base closes the image
    }
}

// Halts a job still queued, then waits until every job of this object is gone. A handler that
// destroys its own reader does not wait for the job it runs in.
void LoadJpeg2000Async::WaitForJobs() {
    const DWORD thread = GetCurrentThreadId();
    bool halted = false;
    for (;;) {
        if (mutex.Wait(INFINITE) != WaitSignalled)
            return;
        if (!halted && currentJob != nullptr)
            currentJob->halt = true;
        halted = true;
        const bool wait = tracker->JobsToAwait(thread) > 0;
        mutex.Set();
        if (!wait)
            return;
        // A signal left from an earlier job only makes the loop look again.
        tracker->jobGone.Wait(INFINITE);
    }
}

bool LoadJpeg2000Async::AddHandler(const JPEG2000HandlerArgs& record) {
    EventLock guard(mutex, INFINITE);
    try {
        handlers.Add(record);
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadJpeg2000Async::RemoveHandler(const JPEG2000HandlerArgs& record) {
    EventLock guard(mutex, INFINITE);
    try {
        handlers.Remove(record);
        return true;
    } catch (...) {
        return false;
    }
}

bool LoadJpeg2000Async::HasHandlers() const {
    return !handlers.IsEmpty();
}

// ---------------------------------------------------------------------------------------------
// The six requests

ReturnStatusPoolPtr LoadJpeg2000Async::RenderRegion(int x, int y, int width, int height, int layers,
                                                    HBITMAP& bitmap) {
    Holders holders;
    holders.bitmap = &bitmap;
    jp2kThreadInfo* job = MakeJob(RequestRenderRegionBitmap, holders);
    if (job != nullptr) {
        job->x = x;
        job->y = y;
        job->width = width;
        job->height = height;
        job->layers = layers;
        job->scale = scale;
    }
    return Request(job, holders);
}

ReturnStatusPoolPtr LoadJpeg2000Async::RenderRegion(int x, int y, int width, int height, int layers,
                                                    std::shared_ptr<BITMAPINFO>& header,
                                                    QVTImaging::PixelBuffer& bits) {
    Holders holders;
    holders.header = &header;
    holders.bits = &bits;
    jp2kThreadInfo* job = MakeJob(RequestRenderRegionDib, holders);
    if (job != nullptr) {
        job->x = x;
        job->y = y;
        job->width = width;
        job->height = height;
        job->layers = layers;
        job->scale = scale;
    }
    return Request(job, holders);
}

ReturnStatusPoolPtr LoadJpeg2000Async::RefineRegion(int layers, HBITMAP& bitmap) {
    Holders holders;
    holders.bitmap = &bitmap;
    jp2kThreadInfo* job = MakeJob(RequestRefineRegionBitmap, holders);
    if (job != nullptr)
        job->layers = layers;
    return Request(job, holders);
}

ReturnStatusPoolPtr LoadJpeg2000Async::RefineRegion(int layers, QVTImaging::PixelBuffer& bits) {
    Holders holders;
    holders.bits = &bits;
    jp2kThreadInfo* job = MakeJob(RequestRefineRegionDib, holders);
    if (job != nullptr)
        job->layers = layers;
    return Request(job, holders);
}

ReturnStatusPoolPtr LoadJpeg2000Async::GetRegion(HBITMAP& bitmap) {
    Holders holders;
    holders.bitmap = &bitmap;
    return Request(MakeJob(RequestGetRegionBitmap, holders), holders);
}

ReturnStatusPoolPtr LoadJpeg2000Async::GetRegion(QVTImaging::PixelBuffer& bits) {
    Holders holders;
    holders.bits = &bits;
    return Request(MakeJob(RequestGetRegionDib, holders), holders);
}

// A job of the type over the stored image handle, sharing the caller's holders; null when it
// cannot be made.
jp2kThreadInfo* LoadJpeg2000Async::MakeJob(Jpeg2000RequestType type, const Holders& holders) {
    try {
        EventLock guard(mutex, INFINITE);
        auto* job =
            new (std::nothrow) jp2kThreadInfo(type, handlers, this, &OnJobFinished, mutex, tracker);
        if (job == nullptr)
            return nullptr;
        job->imageHandle = imageHandle;
        if (holders.header != nullptr)
            job->header = *holders.header;
        if (holders.bits != nullptr)
            job->bits = *holders.bits;
        if (holders.bitmap != nullptr)
            job->bitmap = *holders.bitmap;
        return job;
    } catch (...) {
        return nullptr;
    }
}

ReturnStatusPoolPtr LoadJpeg2000Async::Request(jp2kThreadInfo* job, const Holders& holders) {
    if (job == nullptr)
        return Failure(OutOfMemory);
    try {
        return RunRequest(job, holders);
    } catch (...) {
        return Failure(InternalError);
    }
}

ReturnStatusPoolPtr LoadJpeg2000Async::RunRequest(jp2kThreadInfo* job, const Holders& holders) {
    if (idle.Wait(INFINITE) != WaitSignalled) {
        delete job;
        return Failure(InternalError);
    }
    if (mutex.Wait(INFINITE) != WaitSignalled) {
        delete job;
        idle.Set();
        return Failure(InternalError);
    }
    ++tracker->liveJobs;
    mutex.Set();
    // The job's own copy decides, so a job is never both queued and run here.
    if (!job->handlers.IsEmpty())
        return QueueJob(job);
    return RunJobHere(job, holders);
}

ReturnStatusPoolPtr LoadJpeg2000Async::QueueJob(jp2kThreadInfo* job) {
    {
        EventLock guard(mutex, INFINITE);
        currentJob = job;
    }
    Jpeg2000ThreadPool& pool = jp2kThreadPool();
    const ThreadPoolResult result = priority ? pool.QueuePriority(job) : pool.Queue(job);
    if (result == ThreadPoolSuccess)
        return SuccessStatus(); // the outcome reaches the handlers
    ReturnStatusPoolPtr cause = PoolResultToStatus(result);
    {
        EventLock guard(mutex, INFINITE);
        currentJob = nullptr;
    }
    DestroyJob(job); // the pool does not hold it
    idle.Set();
    return Failure(AsyncRequestFailed, cause);
}

// The caller's holders trade places with the job's, so the caller's old blocks go with the job.
ReturnStatusPoolPtr LoadJpeg2000Async::RunJobHere(jp2kThreadInfo* job, const Holders& holders) {
    const DWORD result = WorkerThreadProc(job);
    ReturnStatusPoolPtr status;
    if (result == 0) {
        if (holders.header != nullptr && job->type == RequestRenderRegionDib)
            std::swap(*holders.header, job->header);
        if (holders.bits != nullptr)
            std::swap(*holders.bits, job->bits);
        if (holders.bitmap != nullptr)
            *holders.bitmap = job->bitmap;
    } else {
        status = Failure(AsyncRequestFailed, job->status);
    }
    DestroyJob(job);
    idle.Set();
    return status;
}

void LoadJpeg2000Async::JobFinished() {
    if (mutex.Wait(INFINITE) == WaitSignalled) {
        currentJob = nullptr;
        mutex.Set();
    }
    idle.Set();
}

} // namespace QVTJPEG2000
