// A fixed pool of records handed out through move-only handles. A handle gives its record,
// and the chain of inner records behind it, back to the pool that owns each of them.
#pragma once

#include "foundation/sync/EventHandleManager.h"
#include "platform/kernel.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace vql {

template <class T, class Derived> class pool_ptr;

// The pool interface a handle gives its record back through.
template <class T, class Derived> class pool_ptr_support {
public:
    virtual ~pool_ptr_support() = default;
    // Gives the handle's record back; the handle then holds none.
    virtual void Release(pool_ptr<T, Derived>& handle) = 0;
    // Gives back the record's inner chain.
    virtual void BeforeRelease(pool_ptr<T, Derived>&) {}
};

template <class T, class Derived> class pool_ptr {
public:
    using support_type = pool_ptr_support<T, Derived>;

    pool_ptr() = default;
    pool_ptr(T* record, support_type* owner) : info(record), pool(owner) {}
    pool_ptr(const pool_ptr&) = delete;
    pool_ptr& operator=(const pool_ptr&) = delete;
    virtual ~pool_ptr() { GiveBack(); }

    // Holds another record; the one held before goes back through this handle's pool.
    void Reset(T* record) {
        if (record == info)
            return;
        GiveBack();
        info = record;
    }

    T* get() const { return info; }
    support_type* owner() const { return pool; }
    // Takes the record out without giving it back; the pool pointer stays.
    T* release() {
        T* record = info;
        info = nullptr;
        return record;
    }

protected:
    // Takes the other's record (leaving it none) and then its pool pointer.
    void TakeFrom(pool_ptr& other) {
        T* record = other.release();
        Reset(record);
        pool = other.pool;
    }

private:
    void GiveBack() {
        if (pool == nullptr || info == nullptr)
            return;
        pool->BeforeRelease(*this);
        pool->Release(*this);
    }

    T* info = nullptr;
    support_type* pool = nullptr;
};

// Gives back the inner chain of the handle's record, innermost last, without recursion.
// Each record goes back through the pool that its own handle names.
template <class T, class Derived> void ReleaseInnerChain(pool_ptr<T, Derived>& handle) {
    T* head = handle.get();
    if (head == nullptr)
        return;
    Derived local(std::move(head->inner));
    while (local.get() != nullptr) {
        Derived next(std::move(local.get()->inner));
        local = std::move(next);
    }
}

// The free records in the order they were given back, in storage set aside when the pool is made:
// giving a record back never allocates, so it is safe from a destructor.
template <class T> class FreeRing {
public:
    bool Reserve(std::size_t capacity) {
        entries.reset(new (std::nothrow) T*[capacity]);
        this->capacity = entries ? capacity : 0;
        return entries != nullptr;
    }
    // False when the ring is full (a record given back that the pool never handed out).
    bool PushBack(T* record) {
        if (count == capacity)
            return false;
        entries[(head + count) % capacity] = record;
        ++count;
        return true;
    }
    T* PopFront() {
        T* record = entries[head];
        head = (head + 1) % capacity;
        --count;
        return record;
    }
    T* Front() const { return entries[head]; }
    bool empty() const { return count == 0; }
    std::size_t size() const { return count; }

private:
    std::unique_ptr<T*[]> entries;
    std::size_t capacity = 0;
    std::size_t head = 0;
    std::size_t count = 0;
};

// An empty policy base for the pool template.
struct NoSupport {};

template <class T, class Support, class Ptr>
class fixed_pool : public Support, public pool_ptr_support<T, Ptr> {
public:
    explicit fixed_pool(std::size_t count) {
        records.reset(new (std::nothrow) T[count]);
        if (!records || !freeRecords.Reserve(count))
            return;
        inUseRecords.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            freeRecords.PushBack(&records[i]);
    }
    ~fixed_pool() override = default;

    // A handle holding a free record and this pool, or only this pool when none is free.
    virtual Ptr Allocate() {
        Ptr handle(nullptr, this);
        if (freeRecords.empty())
            return handle;
        T* record = freeRecords.PopFront();
        inUseRecords.push_back(record); // within the capacity reserved at construction
        handle.Reset(record);
        return handle;
    }

    void Release(pool_ptr<T, Ptr>& handle) override {
        if (handle.get() == nullptr)
            return;
        RemoveInUse(handle);
        handle.release();
    }

    void BeforeRelease(pool_ptr<T, Ptr>& handle) override { ReleaseInnerChain(handle); }

    // Moves the handle's record from the in-use list to the back of the free list.
    bool RemoveInUse(pool_ptr<T, Ptr>& handle) {
        for (auto it = inUseRecords.begin(); it != inUseRecords.end(); ++it) {
            if (*it == handle.get()) {
                inUseRecords.erase(it);
                freeRecords.PushBack(handle.get());
                return true;
            }
        }
        return false;
    }

    std::size_t FreeCount() const { return freeRecords.size(); }
    std::size_t InUseCount() const { return inUseRecords.size(); }
    // The record that the next allocation will hand out, or null.
    const T* NextFree() const { return freeRecords.empty() ? nullptr : freeRecords.Front(); }

protected:
    std::unique_ptr<T[]> records;
    FreeRing<T> freeRecords;
    std::vector<T*> inUseRecords;
};

// The fixed pool behind an event lock that the owning thread may re-enter.
template <class T, class Support, class Ptr>
class LockedFixedPool : public fixed_pool<T, Support, Ptr> {
public:
    explicit LockedFixedPool(std::size_t count) : fixed_pool<T, Support, Ptr>(count) {}
    ~LockedFixedPool() override { lock.Close(); }

    Ptr Allocate() override {
        bool took = Enter();
        Ptr handle = fixed_pool<T, Support, Ptr>::Allocate();
        Leave(took);
        return handle;
    }

    void Release(pool_ptr<T, Ptr>& handle) override {
        bool took = Enter();
        fixed_pool<T, Support, Ptr>::Release(handle);
        Leave(took);
    }

private:
    bool Enter() {
        DWORD self = GetCurrentThreadId();
        if (ownerThreadId.load() == self)
            return false;
        lock.Wait(INFINITE);
        ownerThreadId.store(self);
        return true;
    }
    void Leave(bool took) {
        if (!took)
            return;
        ownerThreadId.store(0);
        lock.Set();
    }

    std::atomic<DWORD> ownerThreadId{0};
    EventHandleManager lock{true, false};
};

} // namespace vql
