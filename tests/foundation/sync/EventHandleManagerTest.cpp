/*
 * Checks two pieces of synchronisation code: CountedHandle, whose copies share one reference-count
 * cell, and EventHandleManager, which wraps a kernel event made from an initially-signalled flag
 * and a manual-reset flag, with Wait and Set returning Wait* codes. Copies of an
 * EventHandleManager share one event, and Close on one copy leaves the event open for the others.
 * An auto-reset event that starts signalled works as a lock: Wait takes it and Set gives it back
 * from any thread, and EventLock does the same for a scope. One test calls the kernel functions
 * directly to pin down what a wait does when its handle is closed under it.
 */
#include "foundation/sync/EventHandleManager.h"

#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(CountedHandle, CopiesShareOneCount) {
    CountedHandle a(reinterpret_cast<HANDLE>(0x10));
    EXPECT_EQ(a.Count(), 1);
    {
        CountedHandle b(a);
        EXPECT_EQ(a.Count(), 2);
        CountedHandle c;
        // Assign joins b's cell, so a, b and c all count the same cell, giving 3.
        c.Assign(b);
        EXPECT_EQ(a.Count(), 3);
        EXPECT_EQ(c.Handle(), a.Handle());
    }
    // Leaving the scope drops b and c, so the shared count falls back from 3 to 1.
    EXPECT_EQ(a.Count(), 1);
    CountedHandle d;
    // Swap moves both the handle and its count cell and leaves a with a null handle.
    d.Swap(a);
    EXPECT_EQ(d.Handle(), reinterpret_cast<HANDLE>(0x10));
    EXPECT_EQ(a.Handle(), nullptr);
    // Release on the last share returns true and leaves d with no count cell at all.
    EXPECT_TRUE(d.Release());
    EXPECT_FALSE(d.HasCount());
    d.AddRef(); // a new cell of its own
    EXPECT_EQ(d.Count(), 1);
}

TEST(EventHandleManager, SignalledAutoResetEventIsALock) {
    EventHandleManager lock(true, false);
    EXPECT_TRUE(lock.IsValid());
    // The zero-timeout wait takes the initial signal, and auto-reset clears it, so the next wait
    // times out.
    EXPECT_EQ(lock.Wait(0), WaitSignalled);
    EXPECT_EQ(lock.Wait(0), WaitTimedOut);
    EXPECT_EQ(lock.Set(), WaitSignalled);
    EXPECT_EQ(lock.Wait(0), WaitSignalled);
}

TEST(EventHandleManager, UnsignalledEventWaitsForSet) {
    EventHandleManager signal(false, false);
    EXPECT_EQ(signal.Wait(0), WaitTimedOut);
    // A 10 ms wait times out as well, because nothing sets the event.
    EXPECT_EQ(signal.Wait(10), WaitTimedOut);
    signal.Set();
    EXPECT_EQ(signal.Wait(0), WaitSignalled);
}

TEST(EventHandleManager, ManualResetSetDoesNothing) {
    EventHandleManager manual(false, true);
    // Set reports success, yet a wait right after it still times out.
    EXPECT_EQ(manual.Set(), WaitSignalled);
    EXPECT_EQ(manual.Wait(0), WaitTimedOut);
}

TEST(EventHandleManager, CopiesShareTheEventAndTheLastClosesIt) {
    EventHandleManager source(true, false);
    EventHandleManager copy(source);
    EXPECT_EQ(source.ShareCount(), 2);
    // The copy takes the one signal of the shared event.
    EXPECT_EQ(copy.Wait(0), WaitSignalled);
    EXPECT_EQ(source.Wait(0), WaitTimedOut); // one event behind both
    source.Close();
    EXPECT_FALSE(source.IsValid());
    // Once closed, the wrapper answers WaitFailed for both Wait and Set.
    EXPECT_EQ(source.Wait(0), WaitFailed);
    EXPECT_EQ(source.Set(), WaitFailed);
    EXPECT_EQ(copy.Set(), WaitSignalled); // still open: count was 2
    EXPECT_EQ(copy.ShareCount(), 1);
    copy.Close();
    EXPECT_FALSE(copy.IsValid());
}

TEST(EventHandleManager, AssignmentClosesTheOldEventAndSelfAssignmentKeepsIt) {
    EventHandleManager a(true, false);
    EventHandleManager b(false, false);
    // b gives up its own event, of which it held the only share, and joins a's, so the count is 2
    // and b sees a's signal.
    b = a;
    EXPECT_EQ(a.ShareCount(), 2);
    EXPECT_EQ(b.Wait(0), WaitSignalled);
    EventHandleManager& alias = a;
    // Self-assignment through an alias must not give up the event first: a stays valid and the
    // count stays 2.
    a = alias;
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.ShareCount(), 2);
}

TEST(EventHandleManager, LockTakenByOneThreadIsReleasedByAnother) {
    EventHandleManager lock(true, false);
    // The main thread holds the lock, so the waiter's first, 20 ms wait has to time out.
    ASSERT_EQ(lock.Wait(INFINITE), WaitSignalled);
    std::atomic<bool> waiting{false};
    std::atomic<int> result{-1};
    std::thread waiter([&] {
        waiting = true;
        result = lock.Wait(20); // times out: the lock is held
        result = lock.Wait(INFINITE);
    });
    while (!waiting)
        std::this_thread::yield();
    // The 60 ms sleep lets the waiter's 20 ms wait expire, so it is blocked in the infinite wait
    // before Set runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // A third thread releases a lock that the main thread took, because an event has no owning
    // thread.
    std::thread releaser([&] { lock.Set(); });
    releaser.join();
    waiter.join();
    EXPECT_EQ(result.load(), WaitSignalled);
    EXPECT_EQ(lock.Wait(0), WaitTimedOut); // the waiter holds it now
}

TEST(EventHandleManager, WaitOnAnEventClosedMeanwhileFails) {
    // A raw auto-reset, unsignalled event, created without the wrapper.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{0};
    std::thread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    CloseHandle(event);
    waiter.join();
    // The blocked wait ends with WAIT_FAILED, and later waits and sets on the closed handle fail
    // too.
    EXPECT_EQ(result.load(), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(event));
}

TEST(EventLock, TakesAndGivesBack) {
    EventHandleManager lock(true, false);
    {
        // With a zero timeout the lock is taken at once or not at all, and Taken reports which
        // happened.
        EventLock scope(lock, 0);
        EXPECT_TRUE(scope.Taken());
        EventLock second(lock, 0);
        EXPECT_FALSE(second.Taken());
    }
    // Leaving the scope gives the lock back, so it can be taken again.
    EXPECT_EQ(lock.Wait(0), WaitSignalled);
}

} // namespace
