// The frame that the BMP, JPEG and TIFF modules are built on: the process-wide map of open
// images with its 20-unit lock, the worker pool, the three decoding steps (start, rows,
// finish) with their shared look-up and record lock, the worker procedure that runs a load job
// step by step on the pool or to its end on the caller's thread, and its completion.
//
// A module plugs in through a traits class Module:
//   static constexpr std::int32_t CodeBase;           // 25000, 23000 or 24000
//   static std::wstring GetMessageText(std::int32_t code);
//   using ImageData = ...;                            // the image record, a FormatImageData
//   static bool IsFormatFile(const std::wstring& path);
//   static ReturnStatusPoolPtr LoadFromFile(const std::wstring& path,
//                                           std::shared_ptr<BITMAPINFO>& header,
//                                           PixelBuffer& bits);
//   // With the record's file open: reads what opening an image reads. A failure is answered
//   // as it is and the record is dropped.
//   static ReturnStatusPoolPtr OpenDecoder(ImageData& record);
//   // Releases the decoder state; runs under the record's lock, once, when the image closes.
//   static void CloseDecoder(ImageData& record);
//   // The work of the three steps, under the record's lock.
//   static ReturnStatusPoolPtr StartWork(ImageData& record);
//   static ReturnStatusPoolPtr RowsWork(ImageData& record, bool& done);
//   static ReturnStatusPoolPtr FinishWork(ImageData& record, std::shared_ptr<BITMAPINFO>& header,
//                                         PixelBuffer& bits);
//
// Lock order: the image map's lock before a record's lock; a step takes one map unit only for
// its look-up. A loader's mutex is taken on no other lock.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/frame/FormatCodes.h"
#include "imaging/frame/FormatEventArgs.h"
#include "imaging/frame/FormatImageData.h"
#include "imaging/frame/FormatLoadJob.h"
#include "imaging/pool/AsyncJobOwner.h"
#include "imaging/pool/SemaphoreHandleManager.h"
#include "imaging/pool/ThreadPool.h"
#include "imaging/pool/ThreadRunInfo.h"
#include "platform/gdi.h"
#include "platform/kernel.h"

#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace QVTImaging {

template <class Module> class FormatLoaderAsync;

template <class Module> class FormatFrame {
public:
    using ImageData = typename Module::ImageData;
    using Job = FormatLoadJob<Module>;
    using Pool = ThreadPool<Job*>;
    using ImageMap = std::map<FormatImageHandle, std::shared_ptr<ImageData>>;
    using EventArgs = FormatEventArgs<Module>;
    static constexpr int ImageMapUnits = 20;

    // The module's globals, built on first use: the image map, its lock and the worker pool.
    static ImageMap& Images() { return GetState().images; }
    static SemaphoreHandleManager& ImagesLock() { return GetState().imagesLock; }
    static Pool& WorkerPool() { return GetState().pool; }

    // Success when the handle names an open image; InvalidHandle otherwise.
    static ReturnStatusPoolPtr ValidateImageHandle(FormatImageHandle handle);
    // Opens the file, reads its headers through the module and enters the record in the map.
    static ReturnStatusPoolPtr OpenImageRecord(const std::wstring& path, FormatImageHandle& handle);
    // Releases the decoder under the record's lock and removes the record from the map.
    // Nothing happens for a handle that is not open.
    static void CloseImage(FormatImageHandle handle);

    static ReturnStatusPoolPtr StartDecode(FormatImageHandle handle);
    static ReturnStatusPoolPtr DecodeRows(FormatImageHandle handle, bool& done);
    static ReturnStatusPoolPtr FinishDecode(FormatImageHandle handle,
                                            std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits);

    // The pool's thread procedure (argument: a worker record), also run with a job, which it
    // then runs to its end on this thread. 0 when the job's last step succeeded.
    static DWORD WorkerThreadProc(LPVOID argument);
    // A job's completion callback: the owner may take its next load.
    static void OnJobFinished(FormatLoader<Module>* owner);
    static ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result);

    // Destroys a job under its owner's mutex and tells the owner it is gone.
    static void DestroyJob(Job* job);

private:
    struct State {
        SemaphoreHandleManager imagesLock{ImageMapUnits};
        ImageMap images;
        Pool pool{&FormatFrame::WorkerThreadProc, &FormatFrame::FailJob}; // goes first
    };
    enum class StepOutcome { Continue, Finished, Failed };

    static State& GetState() {
        static State state;
        return state;
    }
    static ReturnStatusPoolPtr Failure(FormatCode code) { return FormatFailure<Module>(code); }
    static ReturnStatusPoolPtr Failure(FormatCode code, ReturnStatusPoolPtr& inner) {
        return FormatFailure<Module>(code, inner);
    }

    static ReturnStatusPoolPtr InsertRecord(std::shared_ptr<ImageData> record,
                                            FormatImageHandle& handle);
    static ReturnStatusPoolPtr FindRecord(FormatImageHandle handle,
                                          std::shared_ptr<ImageData>& record);
    template <class Work>
    static ReturnStatusPoolPtr WithRecord(FormatImageHandle handle, Work work);

    static StepOutcome RunStep(Job& job, std::unique_ptr<EventArgs>& args);
    static JobStep StepInPool(Job* job);
    static DWORD RunJobToEnd(Job* job);
    static void Complete(Job* job, std::unique_ptr<EventArgs>& args);
    static void FailJob(Job* job, ThreadPoolResult reason);
    static std::unique_ptr<EventArgs> MakeArgs(std::shared_ptr<BITMAPINFO> header, PixelBuffer bits,
                                               ReturnStatusPoolPtr& status);
};

// ---------------------------------------------------------------------------------------------
// Image map and record operations

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::ValidateImageHandle(FormatImageHandle handle) {
    try {
        SemaphoreReadLock unit(ImagesLock());
        if (!unit.Taken())
            return Failure(FormatImageMapAccessFailed); // never looked up unguarded
        if (Images().find(handle) == Images().end())
            return Failure(FormatInvalidHandle);
        return SuccessStatus();
    } catch (...) {
        return Failure(FormatExceptionCaught);
    }
}

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::OpenImageRecord(const std::wstring& path,
                                                         FormatImageHandle& handle) {
    try {
        std::shared_ptr<ImageData> record;
        ImageData* made = new (std::nothrow) ImageData();
        if (made == nullptr)
            return Failure(FormatOutOfMemory);
        record.reset(made);
        ReturnStatusPoolPtr status = OpenImageFileForReading(record->file, path);
        if (!status.IsSuccess())
            return Failure(FormatLoadFailed, status);
        status = Module::OpenDecoder(*record);
        if (!status.IsSuccess())
            return status;
        return InsertRecord(std::move(record), handle);
    } catch (...) {
        return Failure(FormatExceptionCaught);
    }
}

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::InsertRecord(std::shared_ptr<ImageData> record,
                                                      FormatImageHandle& handle) {
    const FormatImageHandle made = NewFormatImageHandle();
    try {
        SemaphoreWriteLock units(ImagesLock());
        Images().emplace(made, std::move(record));
    } catch (...) {
        return Failure(FormatInternalError);
    }
    handle = made;
    return SuccessStatus();
}

template <class Module> void FormatFrame<Module>::CloseImage(FormatImageHandle handle) {
    try {
        if (!ValidateImageHandle(handle).IsSuccess())
            return;
        {
            SemaphoreReadLock unit(ImagesLock());
            if (!unit.Taken())
                return;
            auto found = Images().find(handle);
            if (found == Images().end() || !found->second)
                return;
            std::shared_ptr<ImageData> record = found->second;
            // The decoder goes only once no step works on it.
            if (record->lock.Wait(INFINITE) != WaitSignalled)
                return;
            try {
                if (!record->closed)
                    Module::CloseDecoder(*record);
            } catch (...) {
                // the record is closed all the same
            }
            record->closed = true;
            record->lock.Set(); // steps still waiting find the image closed
        }
        SemaphoreWriteLock units(ImagesLock());
        Images().erase(handle);
    } catch (...) {
        // closing reports nothing
    }
}

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::FindRecord(FormatImageHandle handle,
                                                    std::shared_ptr<ImageData>& record) {
    ReturnStatusPoolPtr status = ValidateImageHandle(handle);
    if (!status.IsSuccess())
        return status;
    SemaphoreReadLock unit(ImagesLock());
    if (!unit.Taken())
        return Failure(FormatImageMapAccessFailed);
    auto found = Images().find(handle);
    if (found == Images().end() || !found->second)
        return Failure(FormatImageDataNotFound);
    record = found->second;
    return SuccessStatus();
}

// Looks the record up, then runs work (ImageData&) -> status under the record's lock.
template <class Module>
template <class Work>
ReturnStatusPoolPtr FormatFrame<Module>::WithRecord(FormatImageHandle handle, Work work) {
    std::shared_ptr<ImageData> record;
    try {
        ReturnStatusPoolPtr status = FindRecord(handle, record);
        if (!status.IsSuccess())
            return status;
    } catch (...) {
        return Failure(FormatExceptionCaught);
    }
    if (record->lock.Wait(INFINITE) != WaitSignalled)
        return Failure(FormatImageAccessFailed);
    ReturnStatusPoolPtr status;
    try {
        status = record->closed ? Failure(FormatImageDataNotFound) : work(*record);
    } catch (...) {
        status = Failure(FormatExceptionCaught);
    }
    record->lock.Set();
    return status;
}

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::StartDecode(FormatImageHandle handle) {
    return WithRecord(handle, [](ImageData& record) { return Module::StartWork(record); });
}

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::DecodeRows(FormatImageHandle handle, bool& done) {
    done = false;
    return WithRecord(handle,
                      [&done](ImageData& record) { return Module::RowsWork(record, done); });
}

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::FinishDecode(FormatImageHandle handle,
                                                      std::shared_ptr<BITMAPINFO>& header,
                                                      PixelBuffer& bits) {
    return WithRecord(handle, [&header, &bits](ImageData& record) {
        return Module::FinishWork(record, header, bits);
    });
}

template <class Module>
ReturnStatusPoolPtr FormatFrame<Module>::PoolResultToStatus(ThreadPoolResult result) {
    switch (result) {
    case ThreadPoolSuccess:
        return SuccessStatus();
    case ThreadPoolNoWorkerProc:
        return Failure(FormatNotInitialized);
    case ThreadPoolThreadNotCreated:
        return FormatFailure<Module>(FormatNotInitialized, StatusArgument(GetLastError()));
    case ThreadPoolOutOfMemory:
        return Failure(FormatOutOfMemory);
    case ThreadPoolException:
        return Failure(FormatExceptionCaught);
    default:
        return Failure(FormatInternalError);
    }
}

// ---------------------------------------------------------------------------------------------
// Jobs

template <class Module>
std::unique_ptr<typename FormatFrame<Module>::EventArgs>
FormatFrame<Module>::MakeArgs(std::shared_ptr<BITMAPINFO> header, PixelBuffer bits,
                              ReturnStatusPoolPtr& status) {
    try {
        return std::make_unique<EventArgs>(std::move(header), std::move(bits), status);
    } catch (...) {
        return {};
    }
}

// One step of the job by its state. A step that fails, or the finish step, leaves completion
// arguments for the handlers in args; the finish step of a job without handlers hands its
// result to the job instead.
template <class Module>
typename FormatFrame<Module>::StepOutcome
FormatFrame<Module>::RunStep(Job& job, std::unique_ptr<EventArgs>& args) {
    ReturnStatusPoolPtr status;
    switch (job.state) {
    case FormatJobNotStarted:
        status = StartDecode(job.imageHandle);
        if (status.IsSuccess()) {
            job.state = FormatJobDecodingRows;
            return StepOutcome::Continue;
        }
        break;
    case FormatJobDecodingRows: {
        bool done = false;
        status = DecodeRows(job.imageHandle, done);
        if (status.IsSuccess()) {
            if (done)
                job.state = FormatJobRowsDecoded;
            return StepOutcome::Continue;
        }
        break;
    }
    case FormatJobRowsDecoded: {
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        status = FinishDecode(job.imageHandle, header, bits);
        if (!status.IsSuccess())
            break;
        if (job.handlers.IsEmpty()) {
            job.header = std::move(header);
            job.bits = std::move(bits);
        } else {
            args = MakeArgs(std::move(header), std::move(bits), status);
        }
        return StepOutcome::Finished;
    }
    default:
        status = Failure(FormatInternalError);
        break;
    }
    args = MakeArgs(job.header, job.bits, status);
    return StepOutcome::Failed;
}

template <class Module> DWORD FormatFrame<Module>::WorkerThreadProc(LPVOID argument) {
    if (argument == nullptr)
        return 1;
    const int tag = ObjectTag(argument);
    if (tag == ThreadRunInfoTag) {
        auto* record = static_cast<ThreadRunInfo<Job*>*>(argument);
        if (record->pool == nullptr)
            return 1;
        return record->pool->RunWorker(*record, &FormatFrame::StepInPool);
    }
    if (tag == FormatLoadJobTag)
        return RunJobToEnd(static_cast<Job*>(argument));
    return 1;
}

template <class Module> JobStep FormatFrame<Module>::StepInPool(Job* job) {
    if (job == nullptr || job->tag != FormatLoadJobTag)
        return JobStep::Ended; // not a job of this module: dropped
    if (job->halt) {
        DestroyJob(job);
        return JobStep::Ended;
    }
    std::unique_ptr<EventArgs> args;
    if (RunStep(*job, args) == StepOutcome::Continue) {
        if (!job->promote)
            return JobStep::GiveBack;
        job->promote = false;
        return JobStep::Promote;
    }
    Complete(job, args);
    return JobStep::Ended;
}

// Synchronous mode: the whole job on this thread. A job without handlers stays with the caller,
// who reads its result and destroys it.
template <class Module> DWORD FormatFrame<Module>::RunJobToEnd(Job* job) {
    for (;;) {
        std::unique_ptr<EventArgs> args;
        const StepOutcome outcome = RunStep(*job, args);
        if (outcome == StepOutcome::Continue)
            continue;
        if (!job->handlers.IsEmpty())
            Complete(job, args);
        return outcome == StepOutcome::Finished ? 0 : 1;
    }
}

// Tells the owner, runs the handlers and destroys the job. The owner's destructor waits for
// this to end unless one of these handlers destroys the owner itself.
template <class Module>
void FormatFrame<Module>::Complete(Job* job, std::unique_ptr<EventArgs>& args) {
    CompleteJob(job, args, &FormatFrame::DestroyJob);
}

template <class Module> void FormatFrame<Module>::DestroyJob(Job* job) {
    DestroyOwnedJob(job);
}

// Jobs that the pool cannot run any more end with a failure their handlers see.
template <class Module> void FormatFrame<Module>::FailJob(Job* job, ThreadPoolResult reason) {
    if (job == nullptr || job->tag != FormatLoadJobTag)
        return;
    if (job->halt) {
        DestroyJob(job);
        return;
    }
    ReturnStatusPoolPtr cause = PoolResultToStatus(reason);
    ReturnStatusPoolPtr status = Failure(FormatAsyncRequestFailed, cause);
    std::unique_ptr<EventArgs> args = MakeArgs(job->header, job->bits, status);
    Complete(job, args);
}

} // namespace QVTImaging
