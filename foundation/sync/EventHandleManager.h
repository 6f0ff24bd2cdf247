// A Win32 event shared by copies. Created auto-reset and signalled it is the system's lock:
// enter is Wait, leave is Set; the thread that leaves need not be the one that entered.
#pragma once

#include "foundation/sync/CountedHandle.h"

#include <cstdint>

enum WaitResult : std::int32_t {
    WaitSignalled = 0,
    WaitAbandoned = 1,
    WaitTimedOut = 2,
    WaitFailed = 3,
};

class EventHandleManager {
public:
    EventHandleManager(bool initialState, bool manualReset);
    EventHandleManager(const EventHandleManager& other);
    EventHandleManager& operator=(const EventHandleManager& other);
    virtual ~EventHandleManager();

    virtual WaitResult Wait(std::uint32_t milliseconds);
    virtual WaitResult Set();
    // Closes the event when this is its owning, only holder; then holds nothing.
    virtual void Close();
    virtual bool IsValid() const;

    // Holders that share this event, this one included.
    std::int32_t ShareCount() const { return handle.Count(); }

private:
    bool manualReset = false;
    bool ownsHandle = false;
    CountedHandle handle;
};

// Takes an event lock for a scope; answers whether it was taken.
class EventLock {
public:
    EventLock(EventHandleManager& event, std::uint32_t milliseconds)
        : event(event), taken(event.Wait(milliseconds) == WaitSignalled) {}
    ~EventLock() {
        if (taken)
            event.Set();
    }
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;
    bool Taken() const { return taken; }

private:
    EventHandleManager& event;
    bool taken;
};
