// A handle value shared by copies through a reference count. The count never closes the
// handle: closing is the owner's business.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <cstdint>

class CountedHandle {
public:
    CountedHandle();
    explicit CountedHandle(HANDLE handle);
    CountedHandle(const CountedHandle& other);
    CountedHandle& operator=(const CountedHandle& other);
    ~CountedHandle();

    // Adds a reference, first allocating a count cell (holding 0) when there is none.
    void AddRef();
    // Drops a reference; at 0 the cell is freed and none is held. Answers true when this
    // call dropped the last reference.
    bool Release();
    CountedHandle Assign(const CountedHandle& other);
    CountedHandle Swap(CountedHandle& other);

    HANDLE Handle() const { return handle; }
    // The number of references, 0 when there is no count cell.
    std::int32_t Count() const;
    bool HasCount() const { return refCount != nullptr; }
    // Forgets the handle value and the cell without touching the count.
    void Detach();

private:
    HANDLE handle = nullptr;
    std::atomic<std::int32_t>* refCount = nullptr;
};
