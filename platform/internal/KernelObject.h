// The handle table behind HANDLE, shared by the kernel, file and thread stand-ins.
#pragma once

#include "platform/types.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

// A kernel object. Waitable objects answer their state under the wait lock.
class KernelObject {
public:
    virtual ~KernelObject() = default;
    virtual bool IsWaitable() const { return false; }
    // Called with the wait lock held.
    virtual bool IsSignalled() const { return false; }
    // Takes the signal (an auto-reset event resets, a semaphore loses a unit); wait lock held.
    virtual void Acquire() {}

    bool closed = false; // set under the wait lock when its handle is closed
};

// Adds an object to the table and answers its new handle (never reused).
HANDLE RegisterObject(std::shared_ptr<KernelObject> object);
// The object of a handle, or null when the handle is unknown or closed.
std::shared_ptr<KernelObject> LookupObject(HANDLE handle);
template <class T> std::shared_ptr<T> LookupObjectAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupObject(handle));
}
// Removes a handle from the table; false when it was unknown.
bool UnregisterObject(HANDLE handle);

// One lock and one signal serve every wait, so that a wait may span several objects.
std::mutex& WaitLock();
// Wakes every waiter to look at its objects again; call after signalling with the lock held
// or just released.
void NotifyWaiters();
// Waits for a notification until the deadline; answers false when the deadline passed.
bool WaitForNotification(std::unique_lock<std::mutex>& lock,
                         std::chrono::steady_clock::time_point deadline, bool infinite);

} // namespace platform
