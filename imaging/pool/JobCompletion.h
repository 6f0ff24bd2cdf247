// The completion of a finished load job, shared by the format modules: the completing thread
// is registered with the owner's tracker (so the owner's destructor waits for it, unless one
// of the handlers destroys the owner itself), the owner is told, the handlers run unless the
// job was halted meanwhile, and the job is destroyed.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "platform/kernel.h"

namespace QVTImaging {

template <class Job, class ArgsPtr, class DestroyJob>
void CompleteJob(Job* job, ArgsPtr& args, DestroyJob destroyJob) {
    EventHandleManager mutex(job->ownerMutex);
    const DWORD thread = GetCurrentThreadId();
    bool registered = false;
    if (mutex.Wait(INFINITE) == WaitSignalled) {
        try {
            job->tracker->completingThreads.push_back(thread);
            registered = true;
        } catch (...) {
            // the owner then waits for this job like for any other
        }
        mutex.Set();
    }
    if (job->callback != nullptr)
        job->callback(job->owner);
    if (args && !job->halt)
        job->handlers.Invoke(*args);
    args.reset();
    if (registered && mutex.Wait(INFINITE) == WaitSignalled) {
        auto& threads = job->tracker->completingThreads;
        for (auto it = threads.begin(); it != threads.end(); ++it) {
            if (*it == thread) {
                threads.erase(it);
                break;
            }
        }
        mutex.Set();
    }
    destroyJob(job);
}

} // namespace QVTImaging
