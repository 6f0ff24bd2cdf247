// Counts the bytes that one thread asks of operator new while a CountedAllocations lives. A
// test program that uses it replaces operator new once, in one of its files, with forms that
// call allocationcount::Allocate (or call allocationcount::Count from its own replacement).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace allocationcount {

inline thread_local std::uint64_t* counted = nullptr;

inline void Count(std::size_t size) {
    if (counted != nullptr)
        *counted += size;
}

// malloc, counted; throws bad_alloc when memory is short.
inline void* Allocate(std::size_t size) {
    Count(size);
    if (void* memory = std::malloc(size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// Counts this thread's allocations from its construction on; nests.
class CountedAllocations {
public:
    CountedAllocations() : outer(counted) { counted = &bytes; }
    ~CountedAllocations() {
        counted = outer;
        if (outer != nullptr)
            *outer += bytes;
    }
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;

    std::uint64_t Bytes() const { return bytes; }

private:
    std::uint64_t bytes = 0;
    std::uint64_t* outer;
};

} // namespace allocationcount
