#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Kernel, SemaphoreCountsUnitsUpToItsMaximum) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 2, 3, nullptr);
    ASSERT_NE(semaphore, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr)); // past the maximum
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_TRUE(CloseHandle(semaphore));
    EXPECT_FALSE(CloseHandle(semaphore));
    EXPECT_EQ(CreateSemaphoreW(nullptr, 4, 3, nullptr), nullptr);
}

TEST(Kernel, WaitForAnyAnswersTheFirstSignalledObject) {
    HANDLE events[] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                       CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1); // manual reset
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(events[0]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_TIMEOUT); // auto reset taken
    ResetEvent(events[1]);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT);
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST(Kernel, ThreadIdsAreNonZeroAndDistinct) {
    std::set<DWORD> ids{GetCurrentThreadId()};
    EXPECT_EQ(GetCurrentThreadId(), *ids.begin());
    std::vector<std::thread> threads;
    std::vector<DWORD> seen(4);
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&seen, i] { seen[i] = GetCurrentThreadId(); });
    for (auto& thread : threads)
        thread.join();
    ids.insert(seen.begin(), seen.end());
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.count(0), 0u);
}

TEST(Kernel, PointerTestsRejectNullAndWrappingRanges) {
    int value = 0;
    EXPECT_FALSE(IsBadReadPtr(&value, sizeof value));
    EXPECT_FALSE(IsBadWritePtr(&value, sizeof value));
    EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
    EXPECT_TRUE(IsBadWritePtr(nullptr, 0));
    EXPECT_TRUE(IsBadReadPtr(&value, ~UINT_PTR{0}));
}

TEST(Kernel, MulDivRoundsWithAWideIntermediate) {
    struct Case {
        int number, numerator, denominator, expected;
    } cases[] = {
        {10, 3, 4, 8},      {-10, 3, 4, -8},  {5, 1, 2, 3},  {-5, 1, 2, -3},
        {1 << 30, 8, 16, 1 << 29}, {7, 1, 0, -1}, {100, 1, -3, -33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

} // namespace
