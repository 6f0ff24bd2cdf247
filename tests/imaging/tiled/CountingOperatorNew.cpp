// The program's operator new counts what tests ask to count (tests/support/AllocationCount.h).
#include "tests/support/AllocationCount.h"
#include "tests/support/MallocOperatorDelete.h"

#include <cstdlib>
#include <new>

// Both plain and array new go through allocationcount::Allocate.
void* operator new(std::size_t size) {
    return allocationcount::Allocate(size);
}

void* operator new[](std::size_t size) {
    return allocationcount::Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocationcount::Count(size);
    // A size of 0 asks malloc for one byte, since a null result from malloc(0) would read as
    // failure.
    return std::malloc(size > 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    // Forwards to the single nothrow form, so both are counted alike.
    return operator new(size, tag);
}
