// The part of an asynchronous loader that owns its jobs while they run on a worker pool: its
// completion handlers, one job at a time, the job handed to the pool, the count of its jobs not
// yet destroyed, and the completion that hands a finished job's outcome to the handlers. The
// format modules' loaders and the JPEG 2000 reader are built on it.
//
// A Job has the members halt (std::atomic<bool>), handlers (Handlers: a copy of the owner's),
// owner, callback, ownerMutex (EventHandleManager) and tracker (std::shared_ptr<JobTracker>),
// and a constructor whose last parameters are (handlers, owner, callback, ownerMutex, tracker).
//
// Locking: one mutex per owner guards its handlers, the job in the pool and the tracker; a job
// shares the mutex handle and the tracker, so it may end after its owner. The mutex is held
// only for those short updates, never while a job step or a handler runs, and no other lock is
// taken under it. The owner's destructor calls StopJobs before it frees what its jobs use.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "imaging/pool/ThreadPool.h"
#include "platform/kernel.h"

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace QVTImaging {

// What an owner and its jobs share, guarded by the owner's mutex, so that the owner can wait
// until its jobs are gone, handlers included, and a job never touches a destroyed owner.
struct JobTracker {
    int liveJobs = 0; // jobs of the owner not yet destroyed
    // Threads running the handlers of one of the jobs, once per job.
    std::vector<DWORD> completingThreads;
    EventHandleManager jobGone{false, false}; // auto-reset: signalled when a job is destroyed

    // The jobs a destructor running on this thread has to wait for: a handler that destroys
    // its own owner does not wait for the job it is part of.
    int JobsToAwait(DWORD thread) const {
        int own = 0;
        for (DWORD completing : completingThreads)
            own += completing == thread ? 1 : 0;
        return liveJobs - own;
    }
};

// Destroys a job under its owner's mutex and tells the owner's tracker it is gone.
template <class Job> void DestroyOwnedJob(Job* job) {
    if (job == nullptr)
        return;
    EventHandleManager mutex(job->ownerMutex);
    std::shared_ptr<JobTracker> tracker = job->tracker;
    const bool locked = mutex.Wait(INFINITE) == WaitSignalled;
    delete job;
    if (tracker) {
        --tracker->liveJobs;
        tracker->jobGone.Set();
    }
    if (locked)
        mutex.Set();
}

// The completion of a finished job: the completing thread is registered with the owner's
// tracker (so the owner's destructor waits for it, unless one of the handlers destroys the
// owner itself), the owner is told, the handlers run unless the job was halted meanwhile, and
// the job is destroyed.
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

template <class Job, class Handlers> class AsyncJobOwner {
public:
    AsyncJobOwner() : tracker(std::make_shared<JobTracker>()) {}
    ~AsyncJobOwner() { StopJobs(); }
    AsyncJobOwner(const AsyncJobOwner&) = delete;
    AsyncJobOwner& operator=(const AsyncJobOwner&) = delete;

    // Appends a copy of the record (duplicates kept); false when that failed.
    template <class Record> bool AddHandler(const Record& record);
    // Removes every record with the same function and target; false on failure.
    template <class Record> bool RemoveHandler(const Record& record);
    bool HasHandlers() const;

    // A new job with a copy of the handlers, taken under the lock; the arguments go before
    // what the job takes from its owner. Null when it cannot be made.
    template <class... Leading>
    Job* MakeJob(typename Job::Owner* owner, typename Job::Callback callback, Leading&&... leading);
    // Waits until no other job of this owner runs, then counts the job as live. False when a
    // wait failed; the job is then deleted, uncounted.
    bool BeginJob(Job* job);
    // Hands a begun job to the pool, where the destructor finds it to halt it. Any answer but
    // ThreadPoolSuccess destroys the job and makes the owner idle again, with GetLastError as
    // the pool left it.
    ThreadPoolResult QueueJob(ThreadPool<Job*>& pool, Job* job);
    // Destroys a begun job that ran on the caller's thread and makes the owner idle again.
    void EndJobHere(Job* job);
    // The completion's callback: the job has left the pool and the next job may begin.
    void JobFinished();
    // Halts the job in the pool and waits until every job of this owner is gone, handlers
    // included, except the one whose handler runs this on its own thread.
    void StopJobs();

private:
    void SetJobInPool(Job* job);

    Handlers handlers;
    mutable EventHandleManager mutex{true, false}; // guards handlers, jobInPool and the tracker
    EventHandleManager idle{true, false};          // one job at a time
    bool priority = false;                         // queue to the priority slot; never set
    Job* jobInPool = nullptr;
    std::shared_ptr<JobTracker> tracker;
};

template <class Job, class Handlers>
template <class Record>
bool AsyncJobOwner<Job, Handlers>::AddHandler(const Record& record) {
    EventLock guard(mutex, INFINITE);
    try {
        handlers.Add(record);
        return true;
    } catch (...) {
        return false;
    }
}

template <class Job, class Handlers>
template <class Record>
bool AsyncJobOwner<Job, Handlers>::RemoveHandler(const Record& record) {
    EventLock guard(mutex, INFINITE);
    try {
        handlers.Remove(record);
        return true;
    } catch (...) {
        return false;
    }
}

template <class Job, class Handlers> bool AsyncJobOwner<Job, Handlers>::HasHandlers() const {
    EventLock guard(mutex, INFINITE);
    return !handlers.IsEmpty();
}

template <class Job, class Handlers>
template <class... Leading>
Job* AsyncJobOwner<Job, Handlers>::MakeJob(typename Job::Owner* owner,
                                           typename Job::Callback callback, Leading&&... leading) {
    try {
        EventLock guard(mutex, INFINITE);
        return new (std::nothrow)
            Job(std::forward<Leading>(leading)..., handlers, owner, callback, mutex, tracker);
    } catch (...) {
        return nullptr;
    }
}

template <class Job, class Handlers> bool AsyncJobOwner<Job, Handlers>::BeginJob(Job* job) {
    if (idle.Wait(INFINITE) != WaitSignalled) {
        delete job;
        return false;
    }
    if (mutex.Wait(INFINITE) != WaitSignalled) {
        delete job;
        idle.Set();
        return false;
    }
    ++tracker->liveJobs;
    mutex.Set();
    return true;
}

template <class Job, class Handlers>
ThreadPoolResult AsyncJobOwner<Job, Handlers>::QueueJob(ThreadPool<Job*>& pool, Job* job) {
    SetJobInPool(job);
    const ThreadPoolResult result = priority ? pool.QueuePriority(job) : pool.Queue(job);
    if (result == ThreadPoolSuccess)
        return result;                  // the outcome reaches the handlers
    const DWORD error = GetLastError(); // kept for the caller, as the pool left it
    SetJobInPool(nullptr);
    DestroyOwnedJob(job); // the pool does not hold it
    idle.Set();
    SetLastError(error);
    return result;
}

template <class Job, class Handlers> void AsyncJobOwner<Job, Handlers>::EndJobHere(Job* job) {
    DestroyOwnedJob(job);
    idle.Set();
}

template <class Job, class Handlers> void AsyncJobOwner<Job, Handlers>::JobFinished() {
    SetJobInPool(nullptr);
    idle.Set();
}

template <class Job, class Handlers> void AsyncJobOwner<Job, Handlers>::SetJobInPool(Job* job) {
    if (mutex.Wait(INFINITE) != WaitSignalled)
        return;
    jobInPool = job;
    mutex.Set();
}

template <class Job, class Handlers> void AsyncJobOwner<Job, Handlers>::StopJobs() {
    const DWORD thread = GetCurrentThreadId();
    for (;;) {
        if (mutex.Wait(INFINITE) != WaitSignalled)
            return;
        // A halted job may be destroyed without completing: it is forgotten here.
        if (jobInPool != nullptr)
            jobInPool->halt = true;
        jobInPool = nullptr;
        const bool wait = tracker->JobsToAwait(thread) > 0;
        mutex.Set();
        if (!wait)
            return;
        // A signal left from an earlier job only makes the loop look again.
        tracker->jobGone.Wait(INFINITE);
    }
}

} // namespace QVTImaging
