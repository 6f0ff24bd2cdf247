// A counting semaphore used as a readers/writer lock over a shared structure. A reader takes
// one unit (WaitForSingleObject on Handle) and gives it back (ReleaseSemaphore by one); the
// writer side takes every unit with Wait and gives them back with Release. Writers pass a
// gate one at a time before they collect units, so two writers never hold part of the units
// each and wait for each other.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "platform/kernel.h"

#include <atomic>

class SemaphoreHandleManager {
public:
    // A semaphore of count units, all free.
    explicit SemaphoreHandleManager(int count);
    SemaphoreHandleManager(const SemaphoreHandleManager&) = delete;
    SemaphoreHandleManager& operator=(const SemaphoreHandleManager&) = delete;
    virtual ~SemaphoreHandleManager();

    // Writer side: takes every unit, one wait per unit, without a time limit. Answers count,
    // or the result of the first wait that did not succeed (the units taken until then stay
    // held until Release). A count of 0 or less answers at once with that count.
    virtual int Wait();
    // Gives back the units the writer side holds; the result of ReleaseSemaphore. Without a
    // preceding Wait nothing is released and the answer is false (ERROR_TOO_MANY_POSTS).
    virtual BOOL Release();

    HANDLE Handle() const { return handle; }
    int Count() const { return count; }

private:
    static constexpr int NoWriter = -1;

    HANDLE handle = nullptr;
    int count = 0;
    EventHandleManager writerGate{true, false};
    std::atomic<int> writerUnits{NoWriter}; // units held by the writer that passed the gate
};

// Holds every unit of a semaphore for a scope.
class SemaphoreWriteLock {
public:
    explicit SemaphoreWriteLock(SemaphoreHandleManager& semaphore) : semaphore(semaphore) {
        semaphore.Wait();
    }
    ~SemaphoreWriteLock() { semaphore.Release(); }
    SemaphoreWriteLock(const SemaphoreWriteLock&) = delete;
    SemaphoreWriteLock& operator=(const SemaphoreWriteLock&) = delete;

private:
    SemaphoreHandleManager& semaphore;
};

// Holds one unit of a semaphore for a scope.
class SemaphoreReadLock {
public:
    explicit SemaphoreReadLock(const SemaphoreHandleManager& semaphore)
        : handle(semaphore.Handle()),
          taken(WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0) {}
    ~SemaphoreReadLock() {
        if (taken)
            ReleaseSemaphore(handle, 1, nullptr);
    }
    SemaphoreReadLock(const SemaphoreReadLock&) = delete;
    SemaphoreReadLock& operator=(const SemaphoreReadLock&) = delete;
    bool Taken() const { return taken; }

private:
    HANDLE handle;
    bool taken;
};
