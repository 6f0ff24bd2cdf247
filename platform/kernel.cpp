#include "platform/kernel.h"
#include "platform/internal/KernelObject.h"

#include <atomic>
#include <limits>
#include <unordered_map>
#include <vector>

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

std::condition_variable& WaitSignal() {
    static auto* signal = new std::condition_variable;
    return *signal;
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
    {
        std::lock_guard guard(WaitLock());
        object->closed = true;
    }
    NotifyWaiters(); // waiters on a closed object fail
    return true;
}

std::mutex& WaitLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

void NotifyWaiters() { WaitSignal().notify_all(); }

bool WaitForNotification(std::unique_lock<std::mutex>& lock,
                         std::chrono::steady_clock::time_point deadline, bool infinite) {
    if (infinite) {
        WaitSignal().wait(lock);
        return true;
    }
    return WaitSignal().wait_until(lock, deadline) == std::cv_status::no_timeout ||
           std::chrono::steady_clock::now() < deadline;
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
    {
        std::lock_guard guard(WaitLock());
        object->signalled = state;
    }
    if (state)
        NotifyWaiters();
    return TRUE;
}

BOOL SetEvent(HANDLE event) { return SetEventState(event, true); }
BOOL ResetEvent(HANDLE event) { return SetEventState(event, false); }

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
    {
        std::lock_guard guard(WaitLock());
        if (releaseCount > object->maximum - object->count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (previousCount)
            *previousCount = object->count;
        object->count += releaseCount;
    }
    NotifyWaiters();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<KernelObject>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupObject(handles[i]);
        if (!object || !object->IsWaitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    const bool infinite = milliseconds == INFINITE;
    const auto deadline = infinite ? std::chrono::steady_clock::time_point{}
                                   : DeadlineAfter(milliseconds);
    std::unique_lock lock(WaitLock());
    for (;;) {
        bool allSignalled = true;
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->closed) {
                SetLastError(ERROR_INVALID_HANDLE);
                return WAIT_FAILED;
            }
            if (!objects[i]->IsSignalled()) {
                allSignalled = false;
            } else if (!waitAll) {
                objects[i]->Acquire();
                return WAIT_OBJECT_0 + i;
            }
        }
        if (waitAll && allSignalled) {
            for (auto& object : objects)
                object->Acquire();
            return WAIT_OBJECT_0;
        }
        if (!WaitForNotification(lock, deadline, infinite))
            return WAIT_TIMEOUT;
    }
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

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

static bool IsBadRange(const void* pointer, UINT_PTR size) {
    if (pointer == nullptr)
        return true;
    auto start = reinterpret_cast<std::uintptr_t>(pointer);
    return size > std::numeric_limits<std::uintptr_t>::max() - start;
}

BOOL IsBadReadPtr(const void* pointer, UINT_PTR size) { return IsBadRange(pointer, size); }
BOOL IsBadWritePtr(void* pointer, UINT_PTR size) { return IsBadRange(pointer, size); }

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    std::int64_t product = std::int64_t{number} * numerator;
    std::int64_t half = (denominator < 0 ? -std::int64_t{denominator} : denominator) / 2;
    // Round half away from zero.
    bool negative = (product < 0) != (denominator < 0);
    std::int64_t magnitude = (product < 0 ? -product : product) + half;
    std::int64_t quotient = magnitude / (denominator < 0 ? -std::int64_t{denominator} : denominator);
    quotient = negative ? -quotient : quotient;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(quotient);
}
