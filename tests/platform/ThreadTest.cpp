/*
 * Tests the thread calls: CreateThread, waiting on thread handles singly and in groups,
 * CloseHandle, and failures of creation, both on bad arguments and when injected. Each worker
 * thread runs RunGatedWork on its own GatedWork object and blocks until the test sets that
 * object's gate. The test can therefore hold a thread alive for exactly as long as it needs to
 * observe the handle in its unsignalled state. The done event and the recorded thread id let a
 * test observe the worker even after it has closed the thread handle.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Waits for its gate event, then records its thread id and signals its done event.
struct GatedWork {
    // Both events are manual-reset and start unsignalled, so once set they stay set for every
    // later wait.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Atomic because the worker writes it while the test thread reads it.
    std::atomic<DWORD> threadId{0};
    // The events are closed when the object goes out of scope, so every test waits for its workers
    // to get past SetEvent(done) before returning.
    ~GatedWork() {
        CloseHandle(gate);
        CloseHandle(done);
    }
};

// Touches the GatedWork only before its return, so the test may destroy the object once done is
// signalled.
DWORD RunGatedWork(LPVOID parameter) {
    auto* work = static_cast<GatedWork*>(parameter);
    WaitForSingleObject(work->gate, INFINITE);
    work->threadId = GetCurrentThreadId();
    SetEvent(work->done);
    return 0;
}

TEST(Thread, HandleIsSignalledOnceTheProcedureReturnsAndStaysSo) {
    GatedWork work;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RunGatedWork, &work, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // The worker is still blocked on its gate, so a short wait must time out.
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    SetEvent(work.gate);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    // A thread handle stays signalled after the thread ends, so a second wait with zero timeout
    // still succeeds.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_EQ(work.threadId.load(), id);
    EXPECT_TRUE(CloseHandle(thread));
    // After CloseHandle the handle no longer names a thread, so waiting on it fails.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
}

TEST(Thread, ClosingTheHandleLeavesTheThreadRunning) {
    GatedWork work;
    HANDLE thread = CreateThread(nullptr, 0, RunGatedWork, &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // Closing the only handle must not stop the thread. Its completion is then seen through done,
    // since no handle is left to wait on.
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(work.gate);
    EXPECT_EQ(WaitForSingleObject(work.done, 10000), WAIT_OBJECT_0);
}

TEST(Thread, WaitForAllEndsWhenEveryThreadHasEnded) {
    GatedWork works[3];
    HANDLE threads[3];
    for (int i = 0; i < 3; ++i) {
        threads[i] = CreateThread(nullptr, 0, RunGatedWork, &works[i], 0, nullptr);
        ASSERT_NE(threads[i], nullptr);
    }
    // Thread 1's gate stays closed, so only threads 0 and 2 can finish.
    SetEvent(works[0].gate);
    SetEvent(works[2].gate);
    // Wait-any returns the offset of a finished handle, which here can only be 0 or 2.
    DWORD first = WaitForMultipleObjects(3, threads, FALSE, INFINITE);
    EXPECT_TRUE(first == WAIT_OBJECT_0 || first == WAIT_OBJECT_0 + 2) << first;
    // Wait-all cannot finish while thread 1 is still blocked.
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, 20), WAIT_TIMEOUT);
    SetEvent(works[1].gate);
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    for (HANDLE thread : threads)
        CloseHandle(thread);
}

TEST(Thread, CreationFailsWithoutProcedureOrWithFlags) {
    GatedWork work;
    // Clearing the error first proves that the failed call set it.
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, &work, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    // CreateThread refuses any nonzero creation flag, this value included.
    constexpr DWORD createSuspended = 4;
    EXPECT_EQ(CreateThread(nullptr, 0, RunGatedWork, &work, createSuspended, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Thread, InjectedFailuresFailTheNextCreations) {
    GatedWork work;
    // The gate is opened first so that the one thread that is created runs straight through.
    SetEvent(work.gate);
    // Arms a counter that fails the next two creations with ERROR_NOT_ENOUGH_MEMORY. The third
    // call finds the counter used up and succeeds.
    platform::FailNextThreadCreations(2);
    for (int i = 0; i < 2; ++i) {
        SetLastError(0);
        EXPECT_EQ(CreateThread(nullptr, 0, RunGatedWork, &work, 0, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    }
    HANDLE thread = CreateThread(nullptr, 0, RunGatedWork, &work, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
}

} // namespace
