// The program's operator new counts what tests ask to count (tests/support/AllocationCount.h):
// included by one file of a test program.
// Not under ThreadSanitizer: the test HTTP server's threads free what others allocated, behind
// locks TSan cannot see in that uninstrumented library, and only TSan's own operator new and
// delete are exempt from its reports there.
#pragma once

#ifndef __SANITIZE_THREAD__
#include "tests/support/AllocationCount.h"
#include "tests/support/MallocOperatorDelete.h"

#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
    return allocationcount::Allocate(size);
}

void* operator new[](std::size_t size) {
    return allocationcount::Allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocationcount::Count(size);
    return std::malloc(size > 0 ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}

#endif
