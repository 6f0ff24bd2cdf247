// Threads as kernel objects. A thread handle is waitable: it is signalled once the thread's
// procedure has returned and stays signalled. Closing the handle does not stop the thread.
#pragma once

#include "platform/kernel.h"

#include <cstddef>

using SIZE_T = std::size_t;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// Starts a thread running start(parameter). Only the default stack size (0 or any value: the
// size is the system's) and no creation flags are supported; other flags fail with
// ERROR_INVALID_PARAMETER. threadId, when not null, receives the new thread's
// GetCurrentThreadId. Answers null, with GetLastError set, when the thread cannot be made.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, DWORD* threadId);

namespace platform {

// Test hook: the next count calls of CreateThread fail with ERROR_NOT_ENOUGH_MEMORY.
void FailNextThreadCreations(unsigned count);

} // namespace platform
