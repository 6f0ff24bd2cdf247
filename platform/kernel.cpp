#include "platform/kernel.h"
#include "platform/internal/KernelObject.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t next = 4;
};

HandleTable& Table() {
    static auto* table = new HandleTable; // outlives every static destructor that closes handles
    return *table;
}

class Event : public KernelObject {
public:
    Event(bool manual, bool initial) : manualReset(manual), signalled(initial) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return signalled; }
    void Acquire() override {
        if (!manualReset)
            signalled = false;
    }
    bool manualReset;
    bool signalled;
};

class Semaphore : public KernelObject {
public:
    Semaphore(LONG initial, LONG maximum) : count(initial), maximum(maximum) {}
    bool IsWaitable() const override { return true; }
    bool IsSignalled() const override { return count > 0; }
    void Acquire() override { --count; }
    LONG count;
    LONG maximum;
};

thread_local DWORD lastError = 0;

std::chrono::steady_clock::time_point DeadlineAfter(DWORD milliseconds) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// Scan's answer while no object of the wait lets it end.
constexpr DWORD NotYet = WAIT_TIMEOUT;

unsigned blockedWaits = 0; // under the wait lock
std::atomic<unsigned long long> wakeUps{0};

} // namespace

// One wait of one thread, on its stack: the waiting thread sleeps on its own condition, and
// whoever ends the wait (a signal, a close) sets the answer under the wait lock and wakes it.
struct WaitBlock {
    WaitBlock(WaitLink* links, DWORD count, bool waitAll)
        : links(links), count(count), waitAll(waitAll) {}

    WaitLink* links; // one per object, in the caller's order
    DWORD count;
    bool waitAll;
    bool ended = false;
    DWORD answer = NotYet;
    std::condition_variable wake;
};

// Enters one wait block in the waiter list of one of its objects.
struct WaitLink {
    WaitBlock* block = nullptr;
    KernelObject* object = nullptr;
    WaitLink* previous = nullptr;
    WaitLink* next = nullptr;
};

namespace {

void Link(WaitLink& link) {
    KernelObject& object = *link.object;
    link.previous = object.lastWaiter;
    link.next = nullptr;
    (object.lastWaiter ? object.lastWaiter->next : object.firstWaiter) = &link;
    object.lastWaiter = &link;
}

void Unlink(WaitLink& link) {
    KernelObject& object = *link.object;
    (link.previous ? link.previous->next : object.firstWaiter) = link.next;
    (link.next ? link.next->previous : object.lastWaiter) = link.previous;
    link.previous = link.next = nullptr;
}

// Takes what the wait needs when its objects allow it now, in the caller's order: a closed
// object fails the wait, the first signalled one ends a wait for any, all of them signalled end
// a wait for all. Answers NotYet, taking nothing, otherwise. Wait lock held.
DWORD Scan(WaitBlock& block) {
    bool allSignalled = true;
    for (DWORD i = 0; i < block.count; ++i) {
        KernelObject& object = *block.links[i].object;
        if (object.closed)
            return WAIT_FAILED;
        if (!object.IsSignalled()) {
            allSignalled = false;
        } else if (!block.waitAll) {
            object.Acquire();
            return WAIT_OBJECT_0 + i;
        }
    }
    if (!block.waitAll || !allSignalled)
        return NotYet;
    for (DWORD i = 0; i < block.count; ++i)
        block.links[i].object->Acquire();
    return WAIT_OBJECT_0;
}

// Ends a blocked wait with its answer and wakes its thread. Wait lock held.
void EndWait(WaitBlock& block, DWORD answer) {
    for (DWORD i = 0; i < block.count; ++i)
        Unlink(block.links[i]);
    block.answer = answer;
    block.ended = true;
    block.wake.notify_one();
}

// Sleeps until the wait is ended for it or the time-out passes. Wait lock held.
DWORD Block(WaitBlock& block, std::unique_lock<std::mutex>& lock, DWORD milliseconds) {
    if (milliseconds == 0)
        return WAIT_TIMEOUT;
    const bool infinite = milliseconds == INFINITE;
    const auto deadline =
        infinite ? std::chrono::steady_clock::time_point{} : DeadlineAfter(milliseconds);
    for (DWORD i = 0; i < block.count; ++i)
        Link(block.links[i]);
    ++blockedWaits;
    while (!block.ended) {
        bool timedOut = false;
        if (infinite)
            block.wake.wait(lock);
        else
            timedOut = block.wake.wait_until(lock, deadline) == std::cv_status::timeout;
        ++wakeUps;
        if (timedOut && !block.ended)
            EndWait(block, WAIT_TIMEOUT);
    }
    --blockedWaits;
    return block.answer;
}

} // namespace

HANDLE RegisterObject(std::shared_ptr<KernelObject> object) {
    auto& table = Table();
    std::lock_guard guard(table.lock);
    std::uintptr_t id = table.next;
    table.next += 4;
    table.objects.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<KernelObject> LookupObject(HANDLE handle) {
    auto& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == table.objects.end() ? nullptr : found->second;
}

bool UnregisterObject(HANDLE handle) {
    std::shared_ptr<KernelObject> object;
    {
        auto& table = Table();
        std::lock_guard guard(table.lock);
        auto found = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == table.objects.end())
            return false;
        object = std::move(found->second);
        table.objects.erase(found);
    }
    if (!object->IsWaitable())
        return true; // no wait ever holds it
    std::lock_guard guard(WaitLock());
    object->closed = true;
    SignalWaiters(*object);
    return true;
}

std::mutex& WaitLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

void SignalWaiters(KernelObject& object) {
    WaitLink* link = object.firstWaiter;
    while (link != nullptr && (object.closed || object.IsSignalled())) {
        DWORD answer = Scan(*link->block);
        if (answer == NotYet) {
            link = link->next; // a wait for all whose other objects are not signalled yet
            continue;
        }
        EndWait(*link->block, answer);
        link = object.firstWaiter; // the ended wait left every list it was on
    }
}

unsigned BlockedWaitCount() {
    std::lock_guard guard(WaitLock());
    return blockedWaits;
}

unsigned long long WaitWakeUpCount() {
    return wakeUps;
}

} // namespace platform

using namespace platform;

HANDLE CreateEventW(SECURITY_ATTRIBUTES*, BOOL manualReset, BOOL initialState, LPCWSTR) {
    return RegisterObject(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

static BOOL SetEventState(HANDLE event, bool state) {
    auto object = LookupObjectAs<Event>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard guard(WaitLock());
    object->signalled = state;
    if (state)
        SignalWaiters(*object);
    return TRUE;
}

BOOL SetEvent(HANDLE event) {
    return SetEventState(event, true);
}
BOOL ResetEvent(HANDLE event) {
    return SetEventState(event, false);
}

HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES*, LONG initialCount, LONG maximumCount, LPCWSTR) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return RegisterObject(std::make_shared<Semaphore>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
    auto object = LookupObjectAs<Semaphore>(semaphore);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(WaitLock());
    if (releaseCount > object->maximum - object->count) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (previousCount)
        *previousCount = object->count;
    object->count += releaseCount;
    SignalWaiters(*object);
    return TRUE;
}

// Waits on count objects with room for them given by the caller, so that a wait allocates
// nothing. The objects are held until the wait has ended and let go after the wait lock: a
// thread object's last reference may join its thread.
static DWORD WaitForObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds,
                            std::shared_ptr<KernelObject>* objects, WaitLink* links) {
    WaitBlock block{links, count, waitAll};
    for (DWORD i = 0; i < count; ++i) {
        objects[i] = LookupObject(handles[i]);
        if (!objects[i] || !objects[i]->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        links[i].block = &block;
        links[i].object = objects[i].get();
    }
    DWORD answer = NotYet;
    {
        std::unique_lock lock(WaitLock());
        answer = Scan(block);
        if (answer == NotYet)
            answer = Block(block, lock, milliseconds);
    }
    if (answer == WAIT_FAILED)
        SetLastError(ERROR_INVALID_HANDLE);
    return answer;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    std::shared_ptr<KernelObject> held;
    WaitLink link;
    return WaitForObjects(1, &object, false, milliseconds, &held, &link);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::array<std::shared_ptr<KernelObject>, MAXIMUM_WAIT_OBJECTS> held;
    std::array<WaitLink, MAXIMUM_WAIT_OBJECTS> links;
    return WaitForObjects(count, handles, waitAll != FALSE, milliseconds, held.data(),
                          links.data());
}

BOOL CloseHandle(HANDLE object) {
    if (UnregisterObject(object))
        return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

DWORD GetCurrentThreadId() {
    static std::atomic<DWORD> nextId{1};
    thread_local DWORD id = nextId.fetch_add(1);
    return id;
}

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD error) {
    lastError = error;
}

static bool IsBadRange(const void* pointer, UINT_PTR size) {
    if (pointer == nullptr)
        return true;
    auto start = reinterpret_cast<std::uintptr_t>(pointer);
    return size > std::numeric_limits<std::uintptr_t>::max() - start;
}

BOOL IsBadReadPtr(const void* pointer, UINT_PTR size) {
    return IsBadRange(pointer, size);
}
BOOL IsBadWritePtr(void* pointer, UINT_PTR size) {
    return IsBadRange(pointer, size);
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    std::int64_t product = std::int64_t{number} * numerator;
    std::int64_t half = (denominator < 0 ? -std::int64_t{denominator} : denominator) / 2;
    // Round half away from zero.
    bool negative = (product < 0) != (denominator < 0);
    std::int64_t magnitude = (product < 0 ? -product : product) + half;
    std::int64_t quotient =
        magnitude / (denominator < 0 ? -std::int64_t{denominator} : denominator);
    quotient = negative ? -quotient : quotient;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(quotient);
}
