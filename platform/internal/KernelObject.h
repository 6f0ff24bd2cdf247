// The handle table behind HANDLE, shared by the kernel, file and thread stand-ins.
#pragma once

#include "platform/types.h"

#include <memory>
#include <mutex>

namespace platform {

struct WaitLink;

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
    // The waits blocked on this object, oldest first; under the wait lock.
    WaitLink* firstWaiter = nullptr;
    WaitLink* lastWaiter = nullptr;
};

// Adds an object to the table and answers its new handle (never reused).
HANDLE RegisterObject(std::shared_ptr<KernelObject> object);
// The object of a handle, or null when the handle is unknown or closed.
std::shared_ptr<KernelObject> LookupObject(HANDLE handle);
template <class T> std::shared_ptr<T> LookupObjectAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupObject(handle));
}
// Removes a handle from the table and fails the waits blocked on its object; false when the
// handle was unknown.
bool UnregisterObject(HANDLE handle);

// One lock guards the state of every waitable object and its waiters, so that a wait may span
// several objects.
std::mutex& WaitLock();
// Hands the object's signal to the waits blocked on it, oldest first, for as long as it stays
// signalled, and wakes only the waits it ends; a closed object fails them. Call with the wait
// lock held, after the object became signalled or closed.
void SignalWaiters(KernelObject& object);

} // namespace platform
