/*
 * Runs JPEG 2000 request jobs, either one turn at a time on a pool worker or all at once on the
 * calling thread. WorkerThreadProc looks at the argument's tag: a worker record goes to the pool's
 * RunWorker with StepInPool, and a job goes to RunJobHere. RunTurn chooses the rendering call from
 * the request type. The Failed and Finished helpers store the outcome in job.status and build
 * completion arguments (DIB or bitmap form) only when the job has handlers. Complete then tells
 * the owner, runs the handlers and destroys the job, while a halted job is destroyed without
 * completion.
 */
#include "imaging/jpeg2000/JPEG2000WorkerPool.h"
#include "imaging/jpeg2000/JPEG2000EventArgs.h"
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/LoadJpeg2000Async.h"
#include "imaging/pool/AsyncJobOwner.h"
#include "imaging/pool/ThreadRunInfo.h"

#include <memory>
#include <new>
#include <utility>

namespace QVTJPEG2000 {
namespace {

using ArgsPtr = std::unique_ptr<QVTDelegation::EventArgs>;

// Continue means the job needs another turn; only RenderTurn inside the pool returns it.
enum class TurnOutcome { Continue, Finished, Failed };

void FailJob(jp2kThreadInfo* job, ThreadPoolResult reason);

// Function-local statics are destroyed in reverse order of construction, so touching the map and
// its lock first is what orders their destruction after the pool's.
Jpeg2000ThreadPool* BuildPool() {
    // The pool goes before the images its workers may still be using.
    jp2kImageMap();
    jp2kImageMapLock();
    static Jpeg2000ThreadPool pool(&WorkerThreadProc, &FailJob);
    return &pool;
}

// With no handlers, nothing is built for completion; the result stays in the job's status and
// holders.
bool WantsCompletion(const jp2kThreadInfo& job) {
    return !job.handlers.IsEmpty();
}

bool IsDibRequest(Jpeg2000RequestType type) {
    return type == RequestRenderRegionDib || type == RequestRefineRegionDib ||
           type == RequestGetRegionDib;
}

// Completion arguments take the status over; null when they cannot be made.
ArgsPtr MakeDibArgs(ReturnStatusPoolPtr& status, std::shared_ptr<BITMAPINFO> header,
                    QVTImaging::PixelBuffer bits) {
    // A failed nothrow allocation yields a null pointer, and the catch turns anything the
    // constructor throws into null as well.
    try {
        return ArgsPtr(new (std::nothrow)
                           JPEG2000TwoPartEventArgs(status, std::move(header), std::move(bits)));
    } catch (...) {
        return {};
    }
}

ArgsPtr MakeBitmapArgs(ReturnStatusPoolPtr& status, HBITMAP bitmap) {
    try {
        return ArgsPtr(new (std::nothrow) JPEG2000EventArgs(status, bitmap));
    } catch (...) {
        return {};
    }
}

// The completion arguments of a job whose outcome is in job.status.
ArgsPtr MakeJobArgs(jp2kThreadInfo& job, std::shared_ptr<BITMAPINFO> header,
                    QVTImaging::PixelBuffer bits) {
    // The three DIB request types get the header and bits; every other type gets the bitmap form
    // with job.bitmap.
    if (IsDibRequest(job.type))
        return MakeDibArgs(job.status, std::move(header), std::move(bits));
    return MakeBitmapArgs(job.status, job.bitmap);
}

TurnOutcome Failed(jp2kThreadInfo& job, ReturnStatusPoolPtr status, ArgsPtr& args,
                   std::shared_ptr<BITMAPINFO> header, QVTImaging::PixelBuffer bits) {
    // The status is stored before the arguments are made because they take job.status over by
    // reference.
    job.status = std::move(status);
    if (WantsCompletion(job))
        args = MakeJobArgs(job, std::move(header), std::move(bits));
    return TurnOutcome::Failed;
}

// A DIB result goes to the handlers, or without handlers into the job's holders.
TurnOutcome FinishedDib(jp2kThreadInfo& job, std::shared_ptr<BITMAPINFO> header,
                        QVTImaging::PixelBuffer bits, ArgsPtr& args) {
    // Set before MakeDibArgs for the same reason as in Failed: the arguments take job.status over.
    job.status = SuccessStatus();
    if (WantsCompletion(job)) {
        args = MakeDibArgs(job.status, std::move(header), std::move(bits));
    } else {
        // Without handlers the pixels land in the job's own holders, where whoever holds the job
        // reads them.
        job.header = std::move(header);
        job.bits = std::move(bits);
    }
    return TurnOutcome::Finished;
}

TurnOutcome FinishedBitmap(jp2kThreadInfo& job, ReturnStatusPoolPtr status, ArgsPtr& args) {
    if (!status.IsSuccess())
        return Failed(job, std::move(status), args, {}, {});
    job.status = std::move(status);
    if (WantsCompletion(job))
        args = MakeBitmapArgs(job.status, job.bitmap);
    return TurnOutcome::Finished;
}

// A region rendering: prepare, process until complete, copy. In the pool each turn makes one
// call; on the caller's thread the phases follow one another at once.
TurnOutcome RenderTurn(jp2kThreadInfo& job, bool inPool, ArgsPtr& args) {
    // In the pool, each pass runs one phase and then returns Continue; on the caller's thread it
    // loops until the copy returns. Example: prepare, process (incomplete), process (complete),
    // copy takes four pool turns.
    for (;;) {
        ReturnStatusPoolPtr status;
        switch (job.phase) {
        case RenderPrepare:
            status = PrepareRegion(job.imageHandle, job.x, job.y, job.width, job.height, job.layers,
                                   job.scale);
            if (!status.IsSuccess())
                return Failed(job, std::move(status), args, job.header, job.bits);
            // The phase is stored in the job so that the next turn, possibly on another worker,
            // resumes here.
            job.phase = RenderProcess;
            break;
        case RenderProcess: {
            bool complete = false;
            status = ProcessRegion(job.imageHandle, complete);
            if (!status.IsSuccess())
                return Failed(job, std::move(status), args, job.header, job.bits);
            // An incomplete step leaves the phase at RenderProcess, so the next turn processes
            // again.
            if (complete)
                job.phase = RenderCopy;
            break;
        }
        case RenderCopy: {
            std::shared_ptr<BITMAPINFO> header;
            QVTImaging::PixelBuffer bits;
            // PrepareRegion succeeded with these sides and rejects a side below 1, so both are
            // positive and the casts keep their values.
            status = CopyRegionToDib(job.imageHandle, static_cast<unsigned>(job.width),
                                     static_cast<unsigned>(job.height), header, bits);
            if (!status.IsSuccess())
                return Failed(job, std::move(status), args, job.header, job.bits);
            return FinishedDib(job, std::move(header), std::move(bits), args);
        }
        default:
            return Failed(job, Failure(InternalError), args, job.header, job.bits);
        }
        // Reached only after a phase that did not end the job.
        if (inPool)
            return TurnOutcome::Continue;
    }
}

// The current rendering's pixels (types 3 and 5): no header.
TurnOutcome BitsTurn(jp2kThreadInfo& job, ArgsPtr& args) {
    QVTImaging::PixelBuffer bits;
    // Refining renders again with job.layers before copying; GetRegionDib copies the current
    // rendering as it stands.
    ReturnStatusPoolPtr status = job.type == RequestRefineRegionDib
                                     ? RefineRegionToDib(job.imageHandle, job.layers, bits)
                                     : CopyRegionToDib(job.imageHandle, bits);
    if (!status.IsSuccess())
        return Failed(job, std::move(status), args, {}, std::move(bits));
    // Cleared here because FinishedDib overwrites job.header only when there are no handlers.
    job.header.reset();
    return FinishedDib(job, {}, std::move(bits), args);
}

TurnOutcome RunTurn(jp2kThreadInfo& job, bool inPool, ArgsPtr& args) {
    switch (job.type) {
    case RequestRenderRegionDib:
        return RenderTurn(job, inPool, args);
    case RequestRenderRegionBitmap:
        // The bitmap forms run the whole request inside a single turn, even in the pool.
        return FinishedBitmap(job,
                              RenderRegionToBitmap(job.imageHandle, job.x, job.y, job.width,
                                                   job.height, job.layers, job.scale, job.bitmap),
                              args);
    case RequestRefineRegionDib:
    case RequestGetRegionDib:
        return BitsTurn(job, args);
    case RequestRefineRegionBitmap:
        return FinishedBitmap(job, RefineRegionToBitmap(job.imageHandle, job.layers, job.bitmap),
                              args);
    case RequestGetRegionBitmap:
        return FinishedBitmap(job, GetRegionBitmap(job.imageHandle, job.bitmap), args);
    }
    // Reached only for a type value outside the listed requests.
    return Failed(job, Failure(InternalError), args, {}, {});
}

// Tells the owner, runs the handlers (unless the job was halted meanwhile) and destroys the
// job, also when no completion arguments could be made. The owner's destructor waits for this
// to end unless one of these handlers destroys the owner itself.
void Complete(jp2kThreadInfo* job, ArgsPtr& args) {
    QVTImaging::CompleteJob(job, args, &DestroyJob);
}

JobStep StepInPool(jp2kThreadInfo* job) {
    if (job == nullptr || job->tag != jp2kThreadInfoTag)
        return JobStep::Ended; // not a job of this module: dropped
    // Halt is checked before every turn, so a job halted between turns is destroyed and its
    // handlers never run.
    if (job->halt) {
        DestroyJob(job);
        return JobStep::Ended;
    }
    ArgsPtr args;
    // The promote flag is cleared once it is used, so it affects a single step only.
    if (RunTurn(*job, true, args) == TurnOutcome::Continue) {
        if (!job->promote)
            return JobStep::GiveBack;
        job->promote = false;
        return JobStep::Promote;
    }
    Complete(job, args);
    return JobStep::Ended;
}

// A job without handlers is neither completed nor destroyed here; the caller keeps it and reads
// its status and holders. The result is 0 only for a Finished outcome.
DWORD RunJobHere(jp2kThreadInfo* job) {
    ArgsPtr args;
    const TurnOutcome outcome = RunTurn(*job, false, args);
    if (WantsCompletion(*job))
        Complete(job, args);
    return outcome == TurnOutcome::Finished ? 0 : 1;
}

// Jobs that the pool cannot run any more end with a failure their handlers see.
void FailJob(jp2kThreadInfo* job, ThreadPoolResult reason) {
    if (job == nullptr || job->tag != jp2kThreadInfoTag)
        return;
    if (job->halt) {
        DestroyJob(job);
        return;
    }
    // The pool's reason becomes the inner cause of AsyncRequestFailed.
    ReturnStatusPoolPtr cause = PoolResultToStatus(reason);
    ArgsPtr args;
    Failed(*job, Failure(AsyncRequestFailed, cause), args, job->header, job->bits);
    Complete(job, args);
}

} // namespace

Jpeg2000ThreadPool& jp2kThreadPool() {
    // The pointer is initialised once, thread-safely, on the first call.
    static Jpeg2000ThreadPool* pool = BuildPool();
    return *pool;
}

DWORD WorkerThreadProc(LPVOID argument) {
    if (argument == nullptr)
        return 1;
    const int tag = ObjectTag(argument);
    if (tag == ThreadRunInfoTag) {
        auto* record = static_cast<ThreadRunInfo<jp2kThreadInfo*>*>(argument);
        if (record->pool == nullptr)
            return 1;
        return record->pool->RunWorker(*record, &StepInPool);
    }
    if (tag == jp2kThreadInfoTag)
        return RunJobHere(static_cast<jp2kThreadInfo*>(argument));
    return 1;
}

void OnJobFinished(LoadJpeg2000* owner) {
    // The cast yields null for other owner types, which are left alone.
    auto* reader = dynamic_cast<LoadJpeg2000Async*>(owner);
    if (reader != nullptr)
        reader->jobs.JobFinished();
}

ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result) {
    switch (result) {
    case ThreadPoolSuccess:
        return SuccessStatus();
    case ThreadPoolNoWorkerProc:
        return Failure(NotInitialized);
    case ThreadPoolThreadNotCreated:
        return Failure(NotInitialized, StatusArgument(GetLastError()));
    case ThreadPoolOutOfMemory:
        return Failure(OutOfMemory);
    case ThreadPoolException:
        return Failure(ExceptionCaught);
    default:
        return Failure(InternalError);
    }
}

void DestroyJob(jp2kThreadInfo* job) {
    QVTImaging::DestroyOwnedJob(job);
}

} // namespace QVTJPEG2000
