/*
 * Turns each of the six requests into a job record that carries the request's parameters, the
 * reader's current scale and image handle, and the caller's present holders. The job then goes
 * either to the shared worker pool or runs on the calling thread. Every path goes MakeJob,
 * Request, RunRequest, and BeginJob must succeed before the job's own handler list picks the
 * route. On the calling thread the results are swapped into the caller's holders only when the
 * worker procedure returns 0, and EndJobHere closes the job whichever way it went.
 */
#include "imaging/jpeg2000/LoadJpeg2000Async.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/JPEG2000WorkerPool.h"

#include <new>
#include <utility>

namespace QVTJPEG2000 {

// Only an empty pool is sized, so later readers leave a worker count set elsewhere as it is.
LoadJpeg2000Async::LoadJpeg2000Async() {
    Jpeg2000ThreadPool& pool = jp2kThreadPool();
    if (pool.WorkerCount() == 0)
        pool.SetThreadCount(2, false);
}

LoadJpeg2000Async::~LoadJpeg2000Async() {
    try {
        jobs.StopJobs();
    } catch (...) {
        // nothing leaves a destructor; the base closes the image
    }
}

bool LoadJpeg2000Async::AddHandler(const JPEG2000HandlerArgs& record) {
    return jobs.AddHandler(record);
}

bool LoadJpeg2000Async::RemoveHandler(const JPEG2000HandlerArgs& record) {
    return jobs.RemoveHandler(record);
}

bool LoadJpeg2000Async::HasHandlers() const {
    return jobs.HasHandlers();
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
        // The scale is read now, so a SetScale after the call does not change a job already
        // queued.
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
    // Only the layer limit is set here; the job gets no coordinates from this call.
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
        jp2kThreadInfo* job = jobs.MakeJob(this, &OnJobFinished, type);
        if (job == nullptr)
            return nullptr;
        job->imageHandle = imageHandle;
        // The job takes the holders' present contents; a null holder pointer means the request has
        // no such output.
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
    // MakeJob returns null both when allocation fails and when it caught an exception, so both
    // report OutOfMemory.
    if (job == nullptr)
        return Failure(OutOfMemory);
    try {
        return RunRequest(job, holders);
    } catch (...) {
        return Failure(InternalError);
    }
}

ReturnStatusPoolPtr LoadJpeg2000Async::RunRequest(jp2kThreadInfo* job, const Holders& holders) {
    if (!jobs.BeginJob(job))
        return Failure(InternalError);
    // The job's own copy decides, so a job is never both queued and run here.
    if (!job->handlers.IsEmpty())
        return QueueJob(job);
    return RunJobHere(job, holders);
}

ReturnStatusPoolPtr LoadJpeg2000Async::QueueJob(jp2kThreadInfo* job) {
    const ThreadPoolResult result = jobs.QueueJob(jp2kThreadPool(), job);
    // Success here means only that the pool took the job; the caller's holders stay as they were.
    if (result == ThreadPoolSuccess)
        return SuccessStatus(); // the outcome reaches the handlers
    ReturnStatusPoolPtr cause = PoolResultToStatus(result);
    return Failure(AsyncRequestFailed, cause);
}

// The caller's holders trade places with the job's, so the caller's old blocks go with the job.
ReturnStatusPoolPtr LoadJpeg2000Async::RunJobHere(jp2kThreadInfo* job, const Holders& holders) {
    const DWORD result = WorkerThreadProc(job);
    ReturnStatusPoolPtr status;
    if (result == 0) {
        // Only a region render into a DIB gives back a header; the refine and get DIB requests
        // return bits alone.
        if (holders.header != nullptr && job->type == RequestRenderRegionDib)
            std::swap(*holders.header, job->header);
        if (holders.bits != nullptr)
            std::swap(*holders.bits, job->bits);
        // A bitmap handle is assigned, not swapped: the caller's earlier handle is overwritten in
        // its variable.
        if (holders.bitmap != nullptr)
            *holders.bitmap = job->bitmap;
    } else {
        // On failure the caller's holders are untouched, and the job's status becomes the cause.
        status = Failure(AsyncRequestFailed, job->status);
    }
    // Runs on both paths and after the swap, so on success the job's members hold the caller's
    // former contents at that point.
    jobs.EndJobHere(job);
    return status;
}

} // namespace QVTJPEG2000
