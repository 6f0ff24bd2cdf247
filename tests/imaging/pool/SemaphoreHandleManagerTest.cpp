/*
 * Checks a counting semaphore used as a reader-writer lock. A reader takes one unit, a writer's
 * Wait takes every unit and reports how many, and Release gives back all that the writer took.
 * With zero units there is no handle, and Wait and Release answer at once.
 */
#include "imaging/pool/SemaphoreHandleManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(SemaphoreHandleManager, WriterTakesEveryUnitAndGivesThemBack) {
    SemaphoreHandleManager semaphore(20);
    ASSERT_NE(semaphore.Handle(), nullptr);
    EXPECT_EQ(semaphore.Count(), 20);
    EXPECT_EQ(semaphore.Wait(), 20);
    // After the writer's Wait no unit is left.
    EXPECT_EQ(WaitForSingleObject(semaphore.Handle(), 0), WAIT_TIMEOUT);
    EXPECT_TRUE(semaphore.Release());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(WaitForSingleObject(semaphore.Handle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.Handle(), 0), WAIT_TIMEOUT);
    // Gives back the 20 units the loop took, leaving the semaphore full.
    EXPECT_TRUE(ReleaseSemaphore(semaphore.Handle(), 20, nullptr));
}

TEST(SemaphoreHandleManager, ReleaseWithoutWaitReleasesNothing) {
    SemaphoreHandleManager semaphore(5);
    SetLastError(0);
    EXPECT_FALSE(semaphore.Release());
    // With every unit free, releasing more would pass the maximum, so the system call fails with
    // this error.
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(semaphore.Wait(), 5);
    EXPECT_TRUE(semaphore.Release());
    EXPECT_FALSE(semaphore.Release()); // already given back
}

TEST(SemaphoreHandleManager, NoUnitsAnswersAtOnce) {
    SemaphoreHandleManager semaphore(0);
    EXPECT_EQ(semaphore.Handle(), nullptr);
    EXPECT_EQ(semaphore.Wait(), 0);
    EXPECT_FALSE(semaphore.Release());
}

TEST(SemaphoreHandleManager, WriterWaitsUntilReadersHaveLeft) {
    SemaphoreHandleManager semaphore(5);
    // One unit is held directly, as a reader would, so the writer cannot collect all five.
    ASSERT_EQ(WaitForSingleObject(semaphore.Handle(), 0), WAIT_OBJECT_0); // a reader
    std::atomic<bool> written{false};
    std::thread writer([&] {
        semaphore.Wait();
        written = true;
        semaphore.Release();
    });
    // Gives the writer time to block; it must not have written yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written.load());
    EXPECT_TRUE(ReleaseSemaphore(semaphore.Handle(), 1, nullptr));
    writer.join();
    EXPECT_TRUE(written.load());
}

// Writers that took units one at a time could each hold some and wait for the rest forever.
TEST(SemaphoreHandleManager, WritersAndReadersExcludeEachOtherWithoutDeadlock) {
    SemaphoreHandleManager semaphore(5);
    int shared = 0; // guarded by the semaphore only
    std::atomic<int> readerMismatches{0};
    constexpr int writers = 4;
    constexpr int rounds = 200;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                SemaphoreWriteLock lock(semaphore);
                // Read and write are split so that two writers inside at once could lose an
                // increment and leave the total short.
                int seen = shared;
                shared = seen + 1;
            }
        });
    }
    for (int r = 0; r < 3; ++r) {
        threads.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                SemaphoreReadLock lock(semaphore);
                int first = shared;
                // A second read that differs would mean a writer ran while the read lock was held.
                if (shared != first)
                    ++readerMismatches;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared, writers * rounds);
    EXPECT_EQ(readerMismatches.load(), 0);
    EXPECT_EQ(semaphore.Wait(), 5); // every unit is back
    semaphore.Release();
}

} // namespace
