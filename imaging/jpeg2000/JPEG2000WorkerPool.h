// The JPEG 2000 module's worker pool and the procedure that runs its request jobs: one turn of
// a job at a time on a pool worker, or the whole job at once on the caller's thread. A job that
// ends (done, failed, or left over when the pool goes) tells its owner, runs its handlers with
// the completion arguments, and is destroyed; a halted job is destroyed unseen by the handlers.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/pool/ThreadPool.h"
#include "imaging/jpeg2000/JP2KThreadInfo.h"
#include "platform/thread.h"

namespace QVTJPEG2000 {

using Jpeg2000ThreadPool = ThreadPool<jp2kThreadInfo*>;

// jp2kThreadPool: built on first use, after the image map, and destroyed before it.
Jpeg2000ThreadPool& jp2kThreadPool();

// The pool's thread procedure (argument: a worker record). Given a job instead, it runs the job
// to its end on this thread and answers 0 when the job produced its result, 1 otherwise; a job
// whose handler copy is not empty is then completed and destroyed here. A null argument or a
// foreign tag answers 1.
DWORD WorkerThreadProc(LPVOID argument);

// A job's completion callback: when owner is a LoadJpeg2000Async, its current job is cleared
// and its idle event given back.
void OnJobFinished(LoadJpeg2000* owner);

// 0 success; 1 15007; 2 15007 with GetLastError; 3 15001; 4 15002; any other 15012.
ReturnStatusPoolPtr PoolResultToStatus(ThreadPoolResult result);

// Destroys a job under its owner's mutex and tells the owner's tracker it is gone.
void DestroyJob(jp2kThreadInfo* job);

} // namespace QVTJPEG2000
