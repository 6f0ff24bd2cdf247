/*
 * Implements CreateThread on std::thread: each thread is a kernel object registered under a
 * handle, and it becomes signalled once its procedure returns. CreateThread makes and registers
 * the object, then starts a std::thread whose lambda holds a shared reference to it, so the object
 * lives at least as long as the procedure runs. RunThread first hands the new thread's id back
 * through a promise, then runs the procedure, then marks the object ended under the wait lock and
 * wakes its waiters. A counter of injected failures lets tests make the next creations fail.
 */
#include "platform/thread.h"
#include "platform/internal/KernelObject.h"

#include <atomic>
#include <future>
#include <system_error>
#include <thread>

namespace platform {
namespace {

class Thread : public KernelObject {
public:
    // Joining from another thread waits until the procedure has finished, but a thread cannot join
    // itself, so that case detaches.
    ~Thread() override {
        if (!worker.joinable())
            return;
        // The last reference may be dropped by the thread itself, after its procedure.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return ended; }

    bool ended = false; // under the wait lock
    std::thread worker;
};

std::atomic<unsigned> injectedFailures{0};

// Decrements only while the counter is above 0; the compare-exchange retry keeps two racing
// callers from both taking the last failure.
bool TakeInjectedFailure() {
    unsigned left = injectedFailures.load();
    while (left > 0) {
        if (injectedFailures.compare_exchange_weak(left, left - 1))
            return true;
    }
    return false;
}

void RunThread(const std::shared_ptr<Thread>& self, LPTHREAD_START_ROUTINE start, LPVOID parameter,
               std::promise<DWORD>& idPromise) {
    // The id is set before start runs, so a CreateThread waiting for it is released even if the
    // procedure blocks.
    idPromise.set_value(GetCurrentThreadId());
    start(parameter);
    std::lock_guard guard(WaitLock());
    self->ended = true;
    SignalWaiters(*self);
}

} // namespace

void FailNextThreadCreations(unsigned count) {
    injectedFailures = count;
}

} // namespace platform

using namespace platform;

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId) {
    if (start == nullptr || creationFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (TakeInjectedFailure()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::shared_ptr<Thread> thread;
    HANDLE handle = nullptr;
    try {
        thread = std::make_shared<Thread>();
        handle = RegisterObject(thread);
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::future<DWORD> id;
    try {
        std::promise<DWORD> idPromise; // owned by the thread, so it outlives its last use
        id = idPromise.get_future();
        thread->worker = std::thread(
            [self = thread, start, parameter, idPromise = std::move(idPromise)]() mutable {
                RunThread(self, start, parameter, idPromise);
            });
    } catch (const std::exception&) {
        UnregisterObject(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // id.get() blocks until the new thread has published its id.
    if (threadId)
        *threadId = id.get();
    return handle;
}
