/*
 * Writer side of the semaphore lock: Wait passes the gate, collects units one at a time and
 * records how many it took, and Release gives back exactly that many and reopens the gate.
 */
#include "imaging/pool/SemaphoreHandleManager.h"

SemaphoreHandleManager::SemaphoreHandleManager(int count)
    : handle(CreateSemaphoreW(nullptr, count, count, nullptr)), count(count) {}

SemaphoreHandleManager::~SemaphoreHandleManager() {
    if (handle != nullptr)
        CloseHandle(handle);
}

int SemaphoreHandleManager::Wait() {
    if (count <= 0)
        return count;
    if (writerGate.Wait(INFINITE) != WaitSignalled)
        return static_cast<int>(WAIT_FAILED);
    int taken = 0;
    int result = count;
    for (; taken < count; ++taken) {
        DWORD wait = WaitForSingleObject(handle, INFINITE);
        if (wait != WAIT_OBJECT_0) {
            result = static_cast<int>(wait);
            break;
        }
    }
    // Recorded even after a failed wait, so Release returns only the units actually taken.
    writerUnits = taken;
    return result;
}

BOOL SemaphoreHandleManager::Release() {
    // The exchange resets the record, so a second Release without a Wait finds NoWriter and fails.
    int units = writerUnits.exchange(NoWriter);
    if (units == NoWriter) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    BOOL result = FALSE;
    if (units > 0)
        result = ReleaseSemaphore(handle, units, nullptr);
    else
        SetLastError(ERROR_INVALID_HANDLE);
    writerGate.Set();
    return result;
}
