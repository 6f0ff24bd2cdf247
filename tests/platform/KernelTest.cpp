/*
 * Tests the platform's version of Windows kernel waits on events and semaphores, plus thread ids,
 * pointer checks and MulDiv. Waiters starts threads that each make one WaitForMultipleObjects call
 * and record its answer and last error. Tests call waittest::WaitUntilBlocked with the number of
 * waits expected to be blocked before they signal, then use Join or WaitUntilEnded to see how many
 * waits were woken. platform::WaitWakeUpCount and BlockedWaitCount let tests check that signals
 * wake only the right waiters and that timed-out waits leave nothing behind.
 */
#include "platform/kernel.h"
#include "tests/support/BlockedWaits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

namespace {

// Threads that each make one wait on the given objects and keep its answer and last error.
class Waiters {
public:
    // objects is moved in before any thread starts, and the threads name it as this->objects
    // because the parameter of the same name has been moved from. answers and errors are sized up
    // front, so each thread writes only its own slot without a lock.
    Waiters(int count, std::vector<HANDLE> objects, BOOL waitAll = FALSE,
            DWORD milliseconds = INFINITE)
        : objects(std::move(objects)), answers(count), errors(count) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, i, waitAll, milliseconds] {
                answers[i] = WaitForMultipleObjects(static_cast<DWORD>(this->objects.size()),
                                                    this->objects.data(), waitAll, milliseconds);
                errors[i] = GetLastError();
                // Counts finished waits for WaitUntilEnded; it is incremented only after the
                // answer and error are stored.
                ++ended;
            });
    }
    // Joining before the members are destroyed keeps the threads from outliving the vectors they
    // write.
    ~Waiters() { Join(); }
    void Join() {
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }
    // True once count waits have answered; false after ten seconds.
    bool WaitUntilEnded(int count) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every millisecond until enough waits have ended.
        while (ended < count) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::vector<HANDLE> objects;
    std::vector<DWORD> answers;
    std::vector<DWORD> errors;
    std::atomic<int> ended{0};

private:
    std::vector<std::thread> threads;
};

// The semaphore starts with two units and a maximum of three, so two zero-time waits succeed and
// the third times out. Releasing 3 from 0 reaches the maximum, so releasing one more would make 4
// and fails. A second CloseHandle fails, and an initial count above the maximum is refused.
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

// events[0] resets automatically and events[1] manually. Wait-any answers the signalled index, and
// a successful wait-all takes the automatic event's signal.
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

// Eight threads stay blocked on release while the main thread takes and returns an uncontended
// event and semaphore 100 times; the unchanged wake-up count shows that none of those signals woke
// the blocked threads.
TEST(Kernel, SignalsWakeOnlyTheWaitersOfTheirObject) {
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Waiters idle(8, {release});
    ASSERT_TRUE(waittest::WaitUntilBlocked(8));
    HANDLE lock = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE units = CreateSemaphoreW(nullptr, 1, 1, nullptr);
    const auto wakeUpsBefore = platform::WaitWakeUpCount();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(WaitForSingleObject(lock, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(SetEvent(lock));
        EXPECT_EQ(WaitForSingleObject(units, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseSemaphore(units, 1, nullptr));
    }
    EXPECT_EQ(platform::WaitWakeUpCount(), wakeUpsBefore);
    SetEvent(release);
    idle.Join();
    EXPECT_EQ(idle.answers, std::vector<DWORD>(8, WAIT_OBJECT_0));
    for (HANDLE object : {release, lock, units})
        CloseHandle(object);
}

// With four waiters on an automatic-reset event, after signal n exactly n waits have ended and 4 -
// n are still blocked, so each signal admits one waiter and is used up by it.
TEST(Kernel, AutoResetEventAdmitsOneBlockedWaiterPerSignal) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Waiters waiters(4, {event});
    ASSERT_TRUE(waittest::WaitUntilBlocked(4));
    for (int signals = 1; signals <= 4; ++signals) {
        EXPECT_TRUE(SetEvent(event));
        ASSERT_TRUE(waiters.WaitUntilEnded(signals));
        ASSERT_TRUE(waittest::WaitUntilBlocked(static_cast<unsigned>(4 - signals)));
        EXPECT_EQ(waiters.ended.load(), signals);
    }
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT); // every signal was taken
    CloseHandle(event);
}

// Releasing 3 units to four blocked waiters admits three of them. The second release of 2 finds
// the count at 0, gives one unit to the last waiter and leaves the other on the semaphore.
TEST(Kernel, SemaphoreReleaseAdmitsAsManyBlockedWaitersAsUnits) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 10, nullptr);
    Waiters waiters(4, {semaphore});
    ASSERT_TRUE(waittest::WaitUntilBlocked(4));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(previous, 0);
    ASSERT_TRUE(waiters.WaitUntilEnded(3));
    ASSERT_TRUE(waittest::WaitUntilBlocked(1));
    EXPECT_EQ(waiters.ended.load(), 3);
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0); // the three units went to the waiters
    waiters.Join();
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0); // one unit left
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    CloseHandle(semaphore);
}

// One waiter is blocked on two automatic-reset events; signalling only the second wakes it with
// index 1 and uses up that signal.
TEST(Kernel, BlockedWaitForAnyAnswersTheObjectSignalled) {
    HANDLE events[] = {CreateEventW(nullptr, FALSE, FALSE, nullptr),
                       CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    Waiters waiter(1, {events[0], events[1]});
    ASSERT_TRUE(waittest::WaitUntilBlocked(1));
    SetEvent(events[1]);
    waiter.Join();
    EXPECT_EQ(waiter.answers[0], WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT); // taken by the waiter
    for (HANDLE event : events)
        CloseHandle(event);
}

// Signalling only the automatic event must not let the wait-all take it. The waiter stays blocked
// until both are set, then takes the automatic signal and leaves the manual one set.
TEST(Kernel, BlockedWaitForAllEndsOnlyWhenEveryObjectIsSignalled) {
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE manualEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Waiters waiter(1, {autoEvent, manualEvent}, TRUE);
    ASSERT_TRUE(waittest::WaitUntilBlocked(1));
    SetEvent(autoEvent);
    ASSERT_TRUE(waittest::WaitUntilBlocked(1)); // one of two is not enough
    EXPECT_EQ(waiter.ended.load(), 0);
    SetEvent(manualEvent);
    waiter.Join();
    EXPECT_EQ(waiter.answers[0], WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);    // taken by the waiter
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0); // still signalled
    CloseHandle(autoEvent);
    CloseHandle(manualEvent);
}

// Both threads wait on other and closed. Closing one handle fails both waits with
// ERROR_INVALID_HANDLE and removes them from other as well, so a later SetEvent on other stays
// signalled.
TEST(Kernel, ClosingAnObjectFailsTheWaitsBlockedOnIt) {
    HANDLE closed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Waiters waiters(2, {other, closed});
    ASSERT_TRUE(waittest::WaitUntilBlocked(2));
    EXPECT_TRUE(CloseHandle(closed));
    waiters.Join();
    EXPECT_EQ(waiters.answers, std::vector<DWORD>(2, WAIT_FAILED));
    EXPECT_EQ(waiters.errors, std::vector<DWORD>(2, ERROR_INVALID_HANDLE));
    SetEvent(other);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0); // no waiter left on it
    EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
    CloseHandle(other);
}

// A 20 ms wait with no signal times out and leaves no blocked wait behind, so the signal set
// afterwards is still there for the next wait.
TEST(Kernel, TimedOutWaitLeavesALaterSignalToTheNextWaiter) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    Waiters waiter(1, {event}, FALSE, 20);
    waiter.Join();
    EXPECT_EQ(waiter.answers[0], WAIT_TIMEOUT);
    EXPECT_EQ(platform::BlockedWaitCount(), 0u);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
}

// A failed wait on a mix of a signalled event and an unknown handle must not take the event's
// signal; a count of zero or more than MAXIMUM_WAIT_OBJECTS is rejected as well.
TEST(Kernel, WaitsOnUnknownHandlesOrBadArgumentsFail) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE unknown = reinterpret_cast<HANDLE>(std::uintptr_t{0x7ffffff0});
    HANDLE mixed[] = {event, unknown};
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(unknown, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0); // the failed wait took nothing
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, mixed, FALSE, 0), WAIT_FAILED);
    CloseHandle(event);
}

// The main thread's id plus the four ids recorded by the other threads must make five distinct
// non-zero values; the threads are joined before seen is read.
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

// A length of all ones wraps past the end of the address space, so the range counts as bad even
// from a valid pointer, and a null pointer is bad even for a write of zero bytes.
TEST(Kernel, PointerTestsRejectNullAndWrappingRanges) {
    int value = 0;
    EXPECT_FALSE(IsBadReadPtr(&value, sizeof value));
    EXPECT_FALSE(IsBadWritePtr(&value, sizeof value));
    EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
    EXPECT_TRUE(IsBadWritePtr(nullptr, 0));
    EXPECT_TRUE(IsBadReadPtr(&value, ~UINT_PTR{0}));
}

// Results round half away from zero: 10*3/4 = 7.5 gives 8, -7.5 gives -8, and 5/2 = 2.5 gives 3.
// (1 << 30) * 8 overflows int but not the wide intermediate, giving 1 << 29. A zero denominator
// answers -1, and 100/-3 = -33.3 gives -33.
TEST(Kernel, MulDivRoundsWithAWideIntermediate) {
    struct Case {
        int number, numerator, denominator, expected;
    } cases[] = {
        {10, 3, 4, 8}, {-10, 3, 4, -8},   {5, 1, 2, 3}, {-5, 1, 2, -3}, {1 << 30, 8, 16, 1 << 29},
        {7, 1, 0, -1}, {100, 1, -3, -33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << "*" << c.numerator << "/" << c.denominator;
}

} // namespace
