// A format module's asynchronous loader (LoadBMPAsync, LoadJPEGAsync, LoadTIFFAsync): Load
// decodes the stored file step by step through an image handle that stays open for the
// object's life. With completion handlers the job runs on the module's worker pool and Load
// returns at once; without, it runs to its end on the caller's thread.
//
// One job at a time per object: Load waits for the idle event, which the job gives back when
// it ends (before its handlers run). The destructor halts a job still queued and waits until
// every job of the object is gone, handlers included, before it closes the image.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/frame/FormatFrame.h"
#include "imaging/frame/FormatHandlerArgs.h"
#include "imaging/frame/FormatLoadJob.h"
#include "imaging/frame/FormatLoader.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

#include <memory>
#include <new>

namespace QVTImaging {

template <class Module> class FormatLoaderAsync : public FormatLoader<Module> {
public:
    using Frame = FormatFrame<Module>;
    using Job = FormatLoadJob<Module>;
    using HandlerRecord = FormatHandlerArgs<Module>;

    // The first loader of the process gives the module's pool two worker records, without
    // threads.
    FormatLoaderAsync();
    ~FormatLoaderAsync() override;

    // Appends a copy of the record (duplicates kept); false when that failed.
    bool AddHandler(const HandlerRecord& record);
    // Removes every record with the same function and target; false on failure.
    bool RemoveHandler(const HandlerRecord& record);
    bool HasHandlers() const { return !handlers.IsEmpty(); }

    // Opens the image on first use, then decodes it as one job. Codes: OutOfMemory over the
    // failure to open; OutOfMemory (no job); InternalError (the idle event failed);
    // AsyncRequestFailed over the pool's failure (pool mode) or without cause (a failed run on
    // this thread, header and bits unchanged); ExceptionCaught.
    ReturnStatusPoolPtr Load(std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits) override;

    // The open image's handle, null before the first Load.
    FormatImageHandle GetImageHandle() const { return imageHandle; }

private:
    friend class FormatFrame<Module>;
    using FormatLoader<Module>::Failure;

    ReturnStatusPoolPtr OpenImage();
    ReturnStatusPoolPtr RunLoad(std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits);
    ReturnStatusPoolPtr QueueJob(Job* job);
    ReturnStatusPoolPtr RunJobHere(Job* job, std::shared_ptr<BITMAPINFO>& header,
                                   PixelBuffer& bits);
    // Called by the job's completion: clears the current job, gives the idle event back.
    void JobFinished();
    void WaitForJobs();

    FormatImageHandle imageHandle = nullptr;
    FormatHandlers<Module> handlers;
    EventHandleManager idle{true, false};  // one job at a time
    EventHandleManager mutex{true, false}; // guards currentJob and the tracker
    bool priority = false;                 // queue to the priority slot; never set
    Job* currentJob = nullptr;             // the job handed to the pool
    std::shared_ptr<FormatJobTracker> tracker;
};

template <class Module> FormatLoaderAsync<Module>::FormatLoaderAsync() {
    tracker = std::make_shared<FormatJobTracker>();
    auto& pool = Frame::WorkerPool();
    if (pool.WorkerCount() == 0)
        pool.SetThreadCount(2, false);
}

template <class Module> FormatLoaderAsync<Module>::~FormatLoaderAsync() {
    try {
        WaitForJobs();
        if (imageHandle != nullptr)
            Frame::CloseImage(imageHandle);
        imageHandle = nullptr;
    } catch (...) {
        // nothing leaves a destructor
    }
}

template <class Module> void FormatLoaderAsync<Module>::WaitForJobs() {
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

template <class Module> bool FormatLoaderAsync<Module>::AddHandler(const HandlerRecord& record) {
    try {
        handlers.Add(record);
        return true;
    } catch (...) {
        return false;
    }
}

template <class Module> bool FormatLoaderAsync<Module>::RemoveHandler(const HandlerRecord& record) {
    try {
        handlers.Remove(record);
        return true;
    } catch (...) {
        return false;
    }
}

template <class Module>
ReturnStatusPoolPtr FormatLoaderAsync<Module>::Load(std::shared_ptr<BITMAPINFO>& header,
                                                    PixelBuffer& bits) {
    try {
        return RunLoad(header, bits);
    } catch (...) {
        return Failure(FormatExceptionCaught);
    }
}

// A handle that was closed, or none yet: the stored path is opened anew.
template <class Module> ReturnStatusPoolPtr FormatLoaderAsync<Module>::OpenImage() {
    if (imageHandle != nullptr && Frame::ValidateImageHandle(imageHandle).IsSuccess())
        return SuccessStatus();
    FormatImageHandle opened = nullptr;
    ReturnStatusPoolPtr status = Frame::OpenImageRecord(this->path, opened);
    if (!status.IsSuccess())
        return Failure(FormatOutOfMemory, status);
    imageHandle = opened;
    return SuccessStatus();
}

template <class Module>
ReturnStatusPoolPtr FormatLoaderAsync<Module>::RunLoad(std::shared_ptr<BITMAPINFO>& header,
                                                       PixelBuffer& bits) {
    ReturnStatusPoolPtr status = OpenImage();
    if (!status.IsSuccess())
        return status;
    Job* job = new (std::nothrow)
        Job(imageHandle, header, bits, handlers, this, &Frame::OnJobFinished, mutex, tracker);
    if (job == nullptr)
        return Failure(FormatOutOfMemory);
    if (idle.Wait(INFINITE) != WaitSignalled) {
        delete job;
        return Failure(FormatInternalError);
    }
    if (mutex.Wait(INFINITE) != WaitSignalled) {
        delete job;
        idle.Set();
        return Failure(FormatInternalError);
    }
    ++tracker->liveJobs;
    mutex.Set();
    if (HasHandlers())
        return QueueJob(job);
    return RunJobHere(job, header, bits);
}

template <class Module> ReturnStatusPoolPtr FormatLoaderAsync<Module>::QueueJob(Job* job) {
    {
        EventLock guard(mutex, INFINITE);
        currentJob = job;
    }
    auto& pool = Frame::WorkerPool();
    const ThreadPoolResult result = priority ? pool.QueuePriority(job) : pool.Queue(job);
    if (result == ThreadPoolSuccess)
        return SuccessStatus(); // the outcome reaches the handlers
    ReturnStatusPoolPtr cause = Frame::PoolResultToStatus(result);
    {
        EventLock guard(mutex, INFINITE);
        currentJob = nullptr;
    }
    Frame::DestroyJob(job); // the pool does not hold it
    idle.Set();
    return Failure(FormatAsyncRequestFailed, cause);
}

template <class Module>
ReturnStatusPoolPtr FormatLoaderAsync<Module>::RunJobHere(Job* job,
                                                          std::shared_ptr<BITMAPINFO>& header,
                                                          PixelBuffer& bits) {
    const DWORD result = Frame::WorkerThreadProc(job);
    ReturnStatusPoolPtr status;
    if (result == 0) {
        header = job->header;
        bits = job->bits;
    } else {
        status = Failure(FormatAsyncRequestFailed);
    }
    Frame::DestroyJob(job);
    idle.Set();
    return status;
}

template <class Module> void FormatLoaderAsync<Module>::JobFinished() {
    if (mutex.Wait(INFINITE) == WaitSignalled) {
        currentJob = nullptr;
        mutex.Set();
    }
    idle.Set();
}

template <class Module> void FormatFrame<Module>::OnJobFinished(FormatLoader<Module>* owner) {
    auto* loader = dynamic_cast<FormatLoaderAsync<Module>*>(owner);
    if (loader != nullptr)
        loader->JobFinished();
}

} // namespace QVTImaging
