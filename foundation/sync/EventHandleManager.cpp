/*
 * Wraps a Win32 event whose handle is shared by copies through a CountedHandle. The holder that
 * drops the last reference closes the event, but only when it owns it. Waits map the Win32 wait
 * codes onto WaitResult.
 */
#include "foundation/sync/EventHandleManager.h"

#include "platform/kernel.h"

EventHandleManager::EventHandleManager(bool initialState, bool manualReset)
    : manualReset(manualReset), ownsHandle(true),
      handle(CreateEventW(nullptr, manualReset, initialState, nullptr)) {}

EventHandleManager::EventHandleManager(const EventHandleManager& other)
    : manualReset(other.manualReset), ownsHandle(other.ownsHandle), handle(other.handle) {}

EventHandleManager& EventHandleManager::operator=(const EventHandleManager& other) {
    if (this == &other)
        return *this;
    // The old event is released first, so assigning a holder of another event can close the one
    // held before.
    Close();
    manualReset = other.manualReset;
    handle.Assign(other.handle);
    ownsHandle = other.ownsHandle;
    return *this;
}

EventHandleManager::~EventHandleManager() { Close(); }

WaitResult EventHandleManager::Wait(std::uint32_t milliseconds) {
    switch (WaitForSingleObject(handle.Handle(), milliseconds)) {
    case WAIT_ABANDONED:
        return WaitAbandoned;
    case WAIT_TIMEOUT:
        return WaitTimedOut;
    case WAIT_FAILED:
        return WaitFailed;
    // WAIT_OBJECT_0 and any other code count as signalled.
    default:
        return WaitSignalled;
    }
}

WaitResult EventHandleManager::Set() {
    if (manualReset)
        return WaitSignalled;
    return SetEvent(handle.Handle()) ? WaitSignalled : WaitFailed;
}

void EventHandleManager::Close() {
    HANDLE held = handle.Handle();
    // Dropping the last counted reference decides atomically who closes the event.
    bool wasLast = handle.Release();
    if (wasLast && ownsHandle && held != nullptr)
        CloseHandle(held);
    // The handle value is forgotten whether or not the cell was freed, so a later Close or the
    // destructor does nothing.
    handle.Detach();
    manualReset = false;
    ownsHandle = false;
}

bool EventHandleManager::IsValid() const { return handle.Handle() != nullptr; }
