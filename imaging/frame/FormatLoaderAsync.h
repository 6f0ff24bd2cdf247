// A format module's asynchronous loader (LoadBMPAsync, LoadJPEGAsync, LoadTIFFAsync): Load
// decodes the stored file step by step through an image handle that stays open for the
// object's life. With completion handlers the job runs on the module's worker pool and Load
// returns at once; without, it runs to its end on the caller's thread.
//
// One job at a time per object: Load waits for the idle event, which the job gives back when
// it ends (before its handlers run). The destructor halts a job still queued and waits until
// every job of the object is gone, handlers included, before it closes the image.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/frame/FormatFrame.h"
#include "imaging/frame/FormatHandlerArgs.h"
#include "imaging/frame/FormatLoadJob.h"
#include "imaging/frame/FormatLoader.h"
#include "imaging/pool/AsyncJobOwner.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

#include <memory>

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
    bool AddHandler(const HandlerRecord& record) { return jobs.AddHandler(record); }
    // Removes every record with the same function and target; false on failure.
    bool RemoveHandler(const HandlerRecord& record) { return jobs.RemoveHandler(record); }
    bool HasHandlers() const { return jobs.HasHandlers(); }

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

    FormatImageHandle imageHandle = nullptr;
    AsyncJobOwner<Job, FormatHandlers<Module>> jobs;
};

template <class Module> FormatLoaderAsync<Module>::FormatLoaderAsync() {
    auto& pool = Frame::WorkerPool();
    if (pool.WorkerCount() == 0)
        pool.SetThreadCount(2, false);
}

template <class Module> FormatLoaderAsync<Module>::~FormatLoaderAsync() {
    try {
        jobs.StopJobs();
        if (imageHandle != nullptr)
            Frame::CloseImage(imageHandle);
        imageHandle = nullptr;
    } catch (...) {
        // nothing leaves a destructor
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
    Job* job = jobs.MakeJob(this, &Frame::OnJobFinished, imageHandle, header, bits);
    if (job == nullptr)
        return Failure(FormatOutOfMemory);
    if (!jobs.BeginJob(job))
        return Failure(FormatInternalError);
    // The job's own copy decides, so a job is never both queued and run here.
    if (!job->handlers.IsEmpty())
        return QueueJob(job);
    return RunJobHere(job, header, bits);
}

template <class Module> ReturnStatusPoolPtr FormatLoaderAsync<Module>::QueueJob(Job* job) {
    const ThreadPoolResult result = jobs.QueueJob(Frame::WorkerPool(), job);
    if (result == ThreadPoolSuccess)
        return SuccessStatus(); // the outcome reaches the handlers
    ReturnStatusPoolPtr cause = Frame::PoolResultToStatus(result);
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
    jobs.EndJobHere(job);
    return status;
}

template <class Module> void FormatFrame<Module>::OnJobFinished(FormatLoader<Module>* owner) {
    auto* loader = dynamic_cast<FormatLoaderAsync<Module>*>(owner);
    if (loader != nullptr)
        loader->jobs.JobFinished();
}

} // namespace QVTImaging
