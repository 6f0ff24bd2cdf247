/*
 * Keeps a handle value together with a count cell on the heap that every copy shares. Copying adds
 * to the cell, while destruction and reassignment subtract from it. The holder that brings the
 * count from 1 to 0 frees the cell. The handle itself is never closed here.
 */
#include "foundation/sync/CountedHandle.h"

#include <new>
#include <utility>

// Even a default holder gets its own cell with a count of 1; when the nothrow allocation fails,
// the holder has no cell.
CountedHandle::CountedHandle() : refCount(new (std::nothrow) std::atomic<std::int32_t>(1)) {}

CountedHandle::CountedHandle(HANDLE handle)
    : handle(handle), refCount(new (std::nothrow) std::atomic<std::int32_t>(1)) {}

CountedHandle::CountedHandle(const CountedHandle& other)
    : handle(other.handle), refCount(other.refCount) {
    AddRef();
}

CountedHandle& CountedHandle::operator=(const CountedHandle& other) {
    Assign(other);
    return *this;
}

CountedHandle::~CountedHandle() { Release(); }

void CountedHandle::AddRef() {
    if (refCount == nullptr) {
        refCount = new (std::nothrow) std::atomic<std::int32_t>(0);
        if (refCount == nullptr)
            return;
    }
    refCount->fetch_add(1);
}

bool CountedHandle::Release() {
    if (refCount == nullptr)
        return false;
    std::int32_t before = refCount->load();
    // The loop retries the decrement until it wins against other holders and stops at 0, so the
    // count never goes negative; before ends as the value this call replaced.
    while (before > 0 && !refCount->compare_exchange_weak(before, before - 1)) {
    }
    if (before != 1)
        return false;
    delete refCount;
    refCount = nullptr;
    return true;
}

CountedHandle CountedHandle::Assign(const CountedHandle& other) {
    // Holders that already share a cell keep the count as it is and only take the handle value.
    if (this != &other && refCount != other.refCount) {
        Release();
        handle = other.handle;
        refCount = other.refCount;
        AddRef();
    } else {
        handle = other.handle;
    }
    return *this;
}

CountedHandle CountedHandle::Swap(CountedHandle& other) {
    std::swap(handle, other.handle);
    std::swap(refCount, other.refCount);
    return *this;
}

std::int32_t CountedHandle::Count() const { return refCount ? refCount->load() : 0; }

void CountedHandle::Detach() {
    handle = nullptr;
    refCount = nullptr;
}
