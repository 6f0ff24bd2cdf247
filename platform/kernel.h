// Kernel objects: events, semaphores and waits, thread identifiers, pointer tests, MulDiv.
//
// A HANDLE names an entry of a process-wide table; identifiers are never reused, so a
// closed or stale handle is simply not found and every call on it fails cleanly.
#pragma once

#include "platform/types.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080u;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;

struct SECURITY_ATTRIBUTES;

HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES* attributes, LONG initialCount, LONG maximumCount,
                        LPCWSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

// Waits until the object is signalled (taking it: an auto-reset event resets, a semaphore
// loses one unit) or the time-out passes. A signal wakes only the waits blocked on its object,
// oldest first; a wait allocates nothing.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// waitAll false: answers WAIT_OBJECT_0 + index of the first signalled object.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll,
                             DWORD milliseconds);

BOOL CloseHandle(HANDLE object);

DWORD GetCurrentThreadId();
DWORD GetLastError();
void SetLastError(DWORD error);

// No portable test tells whether memory is readable: null and wrapping ranges are bad.
BOOL IsBadReadPtr(const void* pointer, UINT_PTR size);
BOOL IsBadWritePtr(void* pointer, UINT_PTR size);

namespace platform {

// Test hooks: the number of waits blocked now, and how often blocked waits have woken so far,
// over the whole process.
unsigned BlockedWaitCount();
unsigned long long WaitWakeUpCount();

} // namespace platform

// number * numerator / denominator with a 64-bit intermediate, rounded; -1 when dividing by 0.
int MulDiv(int number, int numerator, int denominator);
