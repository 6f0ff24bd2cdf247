// A format module's worker pool: worker records that get their threads only when queued work
// needs them, a first-in first-out queue of jobs and one priority slot that workers empty
// before the queue. T is the module's job pointer type; a job is run one step at a time and
// given back to the pool between steps.
//
// Ownership: a job handed to Queue, QueuePriority or Requeue belongs to the pool only when the
// answer is ThreadPoolSuccess; on any other answer the job is not held by the pool and the
// caller still owns it. Jobs the pool cannot run any more (left over when the pool goes, or
// displaced and not requeued) go to the job failure procedure given to the constructor.
//
// Lock order: queue lock, then list lock, then the list semaphore. Writers of the worker list
// hold the list lock and every unit of the list semaphore; readers hold one unit.
#pragma once

#include "foundation/numeric/SaturatingCast.h"
#include "foundation/sync/EventHandleManager.h"
#include "imaging/pool/SemaphoreHandleManager.h"
#include "imaging/pool/ThreadRunInfo.h"
#include "platform/thread.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

enum ThreadPoolResult : int {
    ThreadPoolSuccess = 0,
    ThreadPoolNoWorkerProc = 1,
    ThreadPoolThreadNotCreated = 2, // the system error stays in GetLastError
    ThreadPoolOutOfMemory = 3,
    ThreadPoolException = 4,
    ThreadPoolClosed = 5, // the pool is being destroyed
};

// What a worker does with a job after one step of it.
enum class JobStep {
    Ended,    // the step completed, dropped or destroyed the job: the pool forgets it
    GiveBack, // Requeue when the job came from the priority slot, else Queue
    Promote,  // QueuePriority (the step has cleared the job's promote flag)
};

template <class T> class ThreadPool {
public:
    // Completes a job that the pool cannot run any more with a failure, so that its owner
    // learns of the end. Called on no lock of the pool.
    using JobFailureProc = void (*)(T job, ThreadPoolResult reason);
    static constexpr int ListUnits = 5;

    explicit ThreadPool(LPTHREAD_START_ROUTINE workerProc, JobFailureProc failJob = nullptr)
        : workerProc(workerProc), failJob(failJob) {}
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    // Stops every worker and waits for its thread to end, then fails every job still held.
    virtual ~ThreadPool();

    // Makes the list hold count records; with start, new records get their threads at once.
    // Records without a thread go first when the list shrinks; then running workers are
    // stopped in list order. Answers the result of StartThreads.
    ThreadPoolResult SetThreadCount(std::size_t count, bool start);
    // Creates threads for records that have none, as far as the queued work needs them.
    ThreadPoolResult StartThreads();
    // Signals up to count workers that have a thread and are idle, clearing their idle flags.
    void WakeThreads(int count);
    ThreadPoolResult Queue(T job);
    // Makes job the priority job; a priority job already waiting moves to the back of the queue.
    ThreadPoolResult QueuePriority(T job);
    // Gives a job back after a step that came from the priority slot: back into the slot while
    // it is empty, else to the back of the queue.
    ThreadPoolResult Requeue(T job);
    // Takes the first queued job; false when the queue is empty.
    bool PopJob(T& job);
    // The number of worker records, read under the list lock.
    std::size_t WorkerCount();

    // The worker protocol, run by the worker procedure for its record until the record is
    // told to stop. step runs one step of a job and answers what becomes of it; it drops jobs
    // of a foreign tag and destroys halted ones (answering Ended). A step that throws ends its
    // job through the job failure procedure. A job that cannot be given back is stepped again
    // by this worker, or failed when the worker is stopping.
    template <class Step> DWORD RunWorker(ThreadRunInfo<T>& record, Step step);

private:
    using Record = ThreadRunInfo<T>;
    using RecordPtr = std::shared_ptr<Record>;

    ThreadPoolResult StartThreadsHoldingQueue();
    ThreadPoolResult TryStartThreadsHoldingQueue();
    ThreadPoolResult CreateNeededThreads(int& created);
    bool CreateWorkerThread(Record& record);
    void GrowList(std::size_t count, bool start);
    std::vector<RecordPtr> ShrinkList(std::size_t count);
    static void StopWorker(Record& record);
    static void JoinWorker(Record& record);
    bool TakeNextJob(T& job, bool& fromSlot);
    bool TakeLeftoverJob(T& job);
    bool HasWaitingWork();
    ThreadPoolResult GiveBack(T job, JobStep outcome, bool fromSlot);
    void FailJob(T job, ThreadPoolResult reason);

    LPTHREAD_START_ROUTINE workerProc;
    JobFailureProc failJob;
    T priorityJob{};                // under the queue lock
    std::vector<RecordPtr> workers; // under the list lock and the list semaphore
    std::deque<T> queue;            // under the queue lock
    std::atomic<bool> started{false};
    std::atomic<bool> closing{false};
    SemaphoreHandleManager listSemaphore{ListUnits};
    EventHandleManager listLock{true, false};
    EventHandleManager queueLock{true, false};
};

template <class T> ThreadPool<T>::~ThreadPool() {
    closing = true;
    {
        EventLock list(listLock, INFINITE);
        SemaphoreWriteLock units(listSemaphore);
        for (auto& record : workers) {
            if (record->thread != nullptr)
                StopWorker(*record);
        }
    }
    // No thread is created from here on, so the list stays as it is; a worker still finishing
    // its step may read it.
    for (auto& record : workers) {
        if (record->thread != nullptr)
            WaitForSingleObject(record->thread, INFINITE);
    }
    T job{};
    while (TakeLeftoverJob(job))
        FailJob(job, ThreadPoolClosed);
    queueLock.Close();
    listLock.Close();
    workers.clear();
}

template <class T> ThreadPoolResult ThreadPool<T>::SetThreadCount(std::size_t count, bool start) {
    if (workerProc == nullptr)
        return ThreadPoolNoWorkerProc;
    std::vector<RecordPtr> stopped;
    {
        EventLock list(listLock, INFINITE);
        SemaphoreWriteLock units(listSemaphore);
        if (workers.size() < count)
            GrowList(count, start);
        else if (workers.size() > count)
            stopped = ShrinkList(count);
    }
    // Stopped workers are waited for outside the locks: they may need them to finish a step.
    for (auto& record : stopped)
        JoinWorker(*record);
    ThreadPoolResult result = StartThreads();
    // A stopped worker may have taken a wake-up meant for a queued job.
    if (!stopped.empty())
        WakeThreads(SaturatingCast<int>(count));
    return result;
}

template <class T> ThreadPoolResult ThreadPool<T>::StartThreads() {
    EventLock lock(queueLock, INFINITE);
    return TryStartThreadsHoldingQueue();
}

template <class T> void ThreadPool<T>::WakeThreads(int count) {
    if (count <= 0)
        return;
    SemaphoreReadLock unit(listSemaphore);
    try {
        for (const auto& record : workers) {
            if (count <= 0)
                break;
            // Clearing the flag claims the worker, so the next wake-up goes to another one.
            if (record->thread == nullptr || !record->idle.exchange(false))
                continue;
            --count;
            try {
                record->wake.Set();
            } catch (...) {
                // go on with the next record
            }
        }
    } catch (...) {
        // the unit is given back by the lock
    }
}

template <class T> ThreadPoolResult ThreadPool<T>::Queue(T job) {
    ThreadPoolResult result = ThreadPoolSuccess;
    {
        EventLock lock(queueLock, INFINITE);
        bool appended = false;
        try {
            queue.push_back(job);
            appended = true;
            result = StartThreadsHoldingQueue();
        } catch (...) {
            result = ThreadPoolException;
        }
        // Still under the queue lock, so the job is still at the back: withdraw it.
        if (result != ThreadPoolSuccess && appended)
            queue.pop_back();
    }
    if (result == ThreadPoolSuccess)
        WakeThreads(1);
    return result;
}

template <class T> ThreadPoolResult ThreadPool<T>::QueuePriority(T job) {
    ThreadPoolResult result = ThreadPoolSuccess;
    T orphan{};
    {
        EventLock lock(queueLock, INFINITE);
        T previous = priorityJob;
        bool previousQueued = false;
        if (previous != T{}) {
            try {
                queue.push_back(previous);
                previousQueued = true;
            } catch (...) {
                // failed below, once the locks are given back
            }
        }
        priorityJob = job;
        result = TryStartThreadsHoldingQueue();
        if (result != ThreadPoolSuccess) {
            if (previousQueued)
                queue.pop_back();
            priorityJob = previous;
        } else if (previous != T{} && !previousQueued) {
            orphan = previous;
        }
    }
    if (orphan != T{})
        FailJob(orphan, ThreadPoolException);
    if (result == ThreadPoolSuccess)
        WakeThreads(1);
    return result;
}

template <class T> ThreadPoolResult ThreadPool<T>::Requeue(T job) {
    ThreadPoolResult result = ThreadPoolSuccess;
    {
        EventLock lock(queueLock, INFINITE);
        if (priorityJob == T{}) {
            priorityJob = job;
            result = TryStartThreadsHoldingQueue();
            if (result != ThreadPoolSuccess)
                priorityJob = T{};
        } else {
            try {
                queue.push_back(job);
            } catch (...) {
                result = ThreadPoolException;
            }
        }
    }
    if (result == ThreadPoolSuccess)
        WakeThreads(1);
    return result;
}

template <class T> bool ThreadPool<T>::PopJob(T& job) {
    EventLock lock(queueLock, INFINITE);
    if (queue.empty())
        return false;
    job = queue.front();
    queue.pop_front();
    return true;
}

template <class T> std::size_t ThreadPool<T>::WorkerCount() {
    EventLock list(listLock, INFINITE);
    return workers.size();
}

template <class T>
template <class Step>
DWORD ThreadPool<T>::RunWorker(ThreadRunInfo<T>& record, Step step) {
    T job{};
    bool fromSlot = false;
    for (;;) {
        if (job == T{}) {
            if (record.stop) {
                record.done.Set();
                return 0;
            }
            // Idle before looking, so that work queued after the look wakes this worker.
            record.idle = true;
            if (!TakeNextJob(job, fromSlot)) {
                // A wake-up that came since the queue was looked at is kept by the event.
                record.wake.Wait(INFINITE);
                continue;
            }
            // A wake-up that claimed this worker while it took its job itself was meant for
            // other work: pass it on.
            if (!record.idle.exchange(false) && HasWaitingWork())
                WakeThreads(1);
        }
        JobStep outcome = JobStep::Ended;
        try {
            outcome = step(job);
        } catch (...) {
            FailJob(job, ThreadPoolException);
            job = T{};
            continue;
        }
        if (outcome == JobStep::Ended) {
            job = T{};
            continue;
        }
        ThreadPoolResult result = GiveBack(job, outcome, fromSlot);
        if (result == ThreadPoolSuccess) {
            job = T{};
        } else if (record.stop || result == ThreadPoolClosed) {
            FailJob(job, result);
            job = T{};
        }
        // Otherwise this worker keeps the job and steps it again.
    }
}

template <class T> ThreadPoolResult ThreadPool<T>::StartThreadsHoldingQueue() {
    if (closing)
        return ThreadPoolClosed;
    if (started)
        return ThreadPoolSuccess;
    if (workerProc == nullptr)
        return ThreadPoolNoWorkerProc;
    int created = 0;
    ThreadPoolResult result = ThreadPoolSuccess;
    {
        EventLock list(listLock, INFINITE);
        if (closing)
            return ThreadPoolClosed;
        SemaphoreWriteLock units(listSemaphore);
        result = CreateNeededThreads(created);
    }
    if (created > 0)
        WakeThreads(created);
    return result;
}

template <class T> ThreadPoolResult ThreadPool<T>::TryStartThreadsHoldingQueue() {
    try {
        return StartThreadsHoldingQueue();
    } catch (...) {
        return ThreadPoolException;
    }
}

// Runs under the queue lock, the list lock and every unit of the list semaphore.
template <class T> ThreadPoolResult ThreadPool<T>::CreateNeededThreads(int& created) {
    const std::size_t queued = queue.size();
    // Records with a thread, counted no further than the number of queued jobs.
    std::size_t running = 0;
    for (const auto& record : workers) {
        if (running == queued)
            break;
        if (record->thread != nullptr)
            ++running;
    }
    // A priority job alone needs a thread only when no record has one.
    bool anyThread = false;
    for (const auto& record : workers)
        anyThread = anyThread || record->thread != nullptr;
    const bool needed =
        (running < queued && running < workers.size()) || (!anyThread && priorityJob != T{});
    ThreadPoolResult result = ThreadPoolSuccess;
    if (needed) {
        for (auto& record : workers) {
            if (record->thread != nullptr)
                continue;
            if (!CreateWorkerThread(*record)) {
                result = ThreadPoolThreadNotCreated;
                break;
            }
            ++created;
            ++running;
            if (running >= queued)
                break;
        }
    }
    if (running == workers.size())
        started = true;
    return result;
}

template <class T> bool ThreadPool<T>::CreateWorkerThread(Record& record) {
    HANDLE thread = CreateThread(nullptr, 0, workerProc, &record, 0, nullptr);
    if (thread == nullptr)
        return false;
    record.thread = thread;
    return true;
}

// Runs under the list lock and every unit of the list semaphore.
template <class T> void ThreadPool<T>::GrowList(std::size_t count, bool start) {
    try {
        while (workers.size() < count) {
            auto record = std::make_shared<Record>(this);
            workers.push_back(record);
            if (start)
                CreateWorkerThread(*record); // a failure leaves the record without a thread
        }
    } catch (...) {
        // the list ends where the allocation failed
    }
    started = false;
}

// Runs under the list lock and every unit of the list semaphore. Answers the stopped records,
// which stay alive until their threads have ended.
template <class T>
std::vector<typename ThreadPool<T>::RecordPtr> ThreadPool<T>::ShrinkList(std::size_t count) {
    std::vector<RecordPtr> stopped;
    std::size_t excess = workers.size() - count;
    for (auto it = workers.begin(); it != workers.end() && excess > 0;) {
        if ((*it)->thread != nullptr) {
            ++it;
            continue;
        }
        it = workers.erase(it);
        --excess;
    }
    try {
        stopped.reserve(excess);
    } catch (...) {
        return stopped;
    }
    for (auto it = workers.begin(); it != workers.end() && excess > 0; --excess) {
        StopWorker(**it);
        stopped.push_back(*it);
        it = workers.erase(it);
    }
    return stopped;
}

// A worker whose wake event cannot be signalled fails its waits at once, so it still sees stop.
template <class T> void ThreadPool<T>::StopWorker(Record& record) {
    record.stop = true;
    record.wake.Set();
}

template <class T> void ThreadPool<T>::JoinWorker(Record& record) {
    WaitForSingleObject(record.thread, INFINITE);
    CloseHandle(record.thread);
    record.thread = nullptr;
}

template <class T> bool ThreadPool<T>::TakeNextJob(T& job, bool& fromSlot) {
    {
        EventLock lock(queueLock, INFINITE);
        if (priorityJob != T{}) {
            job = priorityJob;
            priorityJob = T{};
            fromSlot = true;
            return true;
        }
    }
    fromSlot = false;
    return PopJob(job);
}

template <class T> bool ThreadPool<T>::HasWaitingWork() {
    EventLock lock(queueLock, INFINITE);
    return priorityJob != T{} || !queue.empty();
}

template <class T> bool ThreadPool<T>::TakeLeftoverJob(T& job) {
    bool fromSlot = false;
    return TakeNextJob(job, fromSlot);
}

template <class T> ThreadPoolResult ThreadPool<T>::GiveBack(T job, JobStep outcome, bool fromSlot) {
    if (outcome == JobStep::Promote)
        return QueuePriority(job);
    return fromSlot ? Requeue(job) : Queue(job);
}

template <class T> void ThreadPool<T>::FailJob(T job, ThreadPoolResult reason) {
    if (failJob == nullptr)
        return;
    try {
        failJob(job, reason);
    } catch (...) {
        // the job's owner has been told as far as the procedure got
    }
}
