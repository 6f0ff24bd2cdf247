/*
 * These tests drive FormatLoaderAsync over a fake format module. Each test uses its own
 * FakeFormat<N> and calls Fresh() first, so the static control block and FormatFrame state it
 * reads are reset. A loader is given a path with Initialize, optionally given handler records, and
 * then asked to Load. With no handlers, Load runs the row steps on the caller's thread and fills
 * the caller's outputs. With handlers, it queues a job on the format's worker pool, and the result
 * reaches CompletionProbe on a worker thread. Gate holds a worker inside a row step, so the tests
 * can watch destruction and serialisation while a job is running.
 */
#include "tests/support/FormatTestSupport.h"
#include "tests/support/TempFolder.h"

#include "imaging/bmp/BMPMessages.h"
#include "imaging/frame/FormatModule.h"
#include "platform/kernel.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using formattest::CompletionProbe;
using formattest::FakeFormat;
using formattest::Gate;
using QVTImaging::FormatLoaderAsync;
using QVTImaging::PixelBuffer;

namespace {

// A readable file for the fake module to open.
struct FakeImageFile {
    // Initialize refuses a path that does not exist (see InitializeChecksAndKeepsTheFirstPath), so
    // the file is written before any loader sees the path.
    FakeImageFile() { folder.WriteFile("image.fake", "pixels"); }
    std::wstring Path() const { return folder.Wide("image.fake"); }
    TempFolder folder;
};

// The fake module writes one 4-byte pixel per row, whose first byte is the row index. For rows =
// 3, the buffer must cover 12 bytes, with bytes 0, 4 and 8 holding 0, 1 and 2.
void ExpectFakeImage(const std::shared_ptr<BITMAPINFO>& header, const PixelBuffer& bits, int rows) {
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bmiHeader.biHeight, rows);
    // Coverage is asserted before the loop, so a short buffer fails here instead of being read
    // past its end.
    ASSERT_TRUE(bits.Covers(4u * rows));
    for (int row = 0; row < rows; ++row)
        EXPECT_EQ(bits.get()[4 * row], row);
}

} // namespace

// Constructing the first loader of a format is enough to make that format's worker pool report two
// workers.
TEST(FormatLoaderAsyncTest, FirstLoaderGivesThePoolTwoIdleRecords) {
    using Format = FakeFormat<1>;
    Format::Fresh();
    FormatLoaderAsync<Format> loader;
    EXPECT_EQ(QVTImaging::FormatFrame<Format>::WorkerPool().WorkerCount(), 2u);
}

TEST(FormatLoaderAsyncTest, LoadWithoutHandlersRunsOnTheCallersThread) {
    using Format = FakeFormat<2>;
    Format::Fresh();
    FakeImageFile file;
    FormatLoaderAsync<Format> loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ExpectFakeImage(header, bits, 3);
    // rowThread records the thread that ran the fake's row step; matching the test thread shows
    // the load ran synchronously.
    EXPECT_EQ(Format::Control().rowThread, GetCurrentThreadId());
    // The handle the loader hands out must be accepted by the frame's own validation after a
    // direct load.
    EXPECT_TRUE(
        QVTImaging::FormatFrame<Format>::ValidateImageHandle(loader.GetImageHandle()).IsSuccess());
}

TEST(FormatLoaderAsyncTest, LoadWithHandlersCompletesOnAWorkerThread) {
    using Format = FakeFormat<3>;
    Format::Fresh();
    FakeImageFile file;
    CompletionProbe<Format> probe;
    FormatLoaderAsync<Format> loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    // The completion happens on a worker, so the test waits for it before reading anything the
    // probe recorded.
    ASSERT_TRUE(probe.WaitForCalls(1));
    // The worker writes the probe's fields under this mutex, so the reads below take it as well.
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_TRUE(probe.typed);
    EXPECT_EQ(probe.code, 0);
    EXPECT_NE(probe.thread, GetCurrentThreadId());
    ExpectFakeImage(probe.header, probe.bits, 3);
    EXPECT_FALSE(header); // the caller's outputs are left to the handlers
}

// Adding an equal record twice keeps both entries, since one load produces two calls. One
// RemoveHandler with an equal record then empties the list.
TEST(FormatLoaderAsyncTest, HandlersAreAddedWithDuplicatesAndRemovedTogether) {
    using Format = FakeFormat<4>;
    Format::Fresh();
    FakeImageFile file;
    CompletionProbe<Format> probe;
    FormatLoaderAsync<Format> loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    EXPECT_FALSE(loader.HasHandlers());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(2));
    EXPECT_EQ(probe.Calls(), 2);

    ASSERT_TRUE(loader.RemoveHandler(probe.MakeRecord()));
    EXPECT_FALSE(loader.HasHandlers());
}

TEST(FormatLoaderAsyncTest, LoadsOfOneLoaderRunOneAtATime) {
    using Format = FakeFormat<5>;
    Format::Fresh();
    // Six rows make each job longer, which gives overlapping jobs more chance to show up in
    // maxInStep.
    Format::Control().rows = 6;
    FakeImageFile file;
    CompletionProbe<Format> probe;
    FormatLoaderAsync<Format> loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    for (int i = 0; i < 4; ++i) {
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    }
    ASSERT_TRUE(probe.WaitForCalls(4));
    // maxInStep is the peak number of threads inside the fake's steps at once. A value of 1 means
    // the four queued jobs of one loader never overlapped.
    EXPECT_EQ(Format::Control().maxInStep, 1);
}

TEST(FormatLoaderAsyncTest, DestructorWaitsForTheRunningJobAndHaltsIt) {
    using Format = FakeFormat<6>;
    Format::Fresh();
    FakeImageFile file;
    Gate gate;
    // The closed gate blocks the worker in its first row step until Open is called.
    gate.Close();
    Format::Control().rowGate = &gate;
    CompletionProbe<Format> probe;
    auto* loader = new FormatLoaderAsync<Format>;
    ASSERT_TRUE(loader->Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader->AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader->Load(header, bits).IsSuccess());
    ASSERT_TRUE(gate.WaitForWaiting(1)); // a worker is inside a row step

    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        delete loader;
        destroyed = true;
    });
    // While the worker is held, delete must still be waiting after 100 ms, and the file must not
    // yet be closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(destroyed); // still waiting for the job
    EXPECT_EQ(Format::Control().closed, 0);
    // Opening the gate lets the step finish. The destructor then halts the job before completion
    // and closes the file once, outside any step.
    gate.Open();
    destroyer.join();
    // The gate is a local, so the static control must not keep pointing at it after the test.
    Format::Control().rowGate = nullptr;

    EXPECT_EQ(probe.Calls(), 0); // a halted job reaches no handler
    EXPECT_EQ(Format::Control().closed, 1);
    EXPECT_FALSE(Format::Control().closedDuringStep);
}

// The probe's handler deletes the loader from the worker thread during that loader's own
// completion. The test passes only if this neither deadlocks nor closes the file twice.
TEST(FormatLoaderAsyncTest, HandlerMayDestroyItsOwnLoader) {
    using Format = FakeFormat<7>;
    Format::Fresh();
    FakeImageFile file;
    CompletionProbe<Format> probe;
    auto* loader = new FormatLoaderAsync<Format>;
    std::atomic<bool> destroyed{false};
    probe.onCall = [&](auto&) {
        delete loader;
        destroyed = true;
    };
    ASSERT_TRUE(loader->Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader->AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader->Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(1));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(Format::Control().closed, 1);
}

TEST(FormatLoaderAsyncTest, ThreadCreationFailureIsReportedAndTheLoaderStaysUsable) {
    using Format = FakeFormat<8>;
    Format::Fresh();
    // Pool threads outlive a test, so on a repeated run in the same process the injected failure
    // would never be hit. The static flag skips those later runs.
    static bool poolHasThreads = false; // from an earlier run in this process
    if (poolHasThreads)
        GTEST_SKIP() << "the pool's threads exist already";
    poolHasThreads = true;
    FakeImageFile file;
    CompletionProbe<Format> probe;
    FormatLoaderAsync<Format> loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    // The next thread creation fails. Load reports this as AsyncRequestFailed wrapping
    // NotInitialized, carrying ERROR_NOT_ENOUGH_MEMORY, and no handler runs.
    platform::FailNextThreadCreations(1);
    ReturnStatusPoolPtr status = loader.Load(header, bits);
    ASSERT_EQ(status.Code(), QVTBMP::AsyncRequestFailed);
    ASSERT_EQ(status->inner.Code(), QVTBMP::NotInitialized);
    EXPECT_EQ(status->inner->argument1.value, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(probe.Calls(), 0);

    // The failed job gave the idle event back: the next load runs.
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(1));
    EXPECT_EQ(probe.code, 0);
}

TEST(FormatLoaderAsyncTest, FailedStepReachesTheHandlersWithItsStatus) {
    using Format = FakeFormat<9>;
    Format::Fresh();
    // failStart makes the fake's first step fail. Load only queues the job, so it still succeeds,
    // and the LoadFailed code reaches the handler instead.
    Format::Control().failStart = true;
    FakeImageFile file;
    CompletionProbe<Format> probe;
    FormatLoaderAsync<Format> loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(1));
    EXPECT_EQ(probe.code, QVTBMP::LoadFailed);
}

TEST(FormatLoaderAsyncTest, FailedRunOnTheCallersThreadKeepsTheOutputs) {
    using Format = FakeFormat<10>;
    Format::Fresh();
    // With no handlers the failure comes back from Load itself. The inner status is success, and
    // the caller's header and 8-byte buffer stay as they were.
    Format::Control().failStart = true;
    FakeImageFile file;
    FormatLoaderAsync<Format> loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    auto header = std::make_shared<BITMAPINFO>();
    PixelBuffer bits = PixelBuffer::Allocate(8);
    const auto headerBefore = header;
    ReturnStatusPoolPtr status = loader.Load(header, bits);
    EXPECT_EQ(status.Code(), QVTBMP::AsyncRequestFailed);
    EXPECT_TRUE(status->inner.IsSuccess()); // no cause
    EXPECT_EQ(header, headerBefore);
    EXPECT_EQ(bits.size(), 8u);
}

// Without Initialize there is no file to open. The chain reads OutOfMemory, then LoadFailed, then
// the stream's own failing status.
TEST(FormatLoaderAsyncTest, LoadBeforeInitializeReportsTheOpenFailure) {
    using Format = FakeFormat<11>;
    Format::Fresh();
    FormatLoaderAsync<Format> loader;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ReturnStatusPoolPtr status = loader.Load(header, bits);
    ASSERT_EQ(status.Code(), QVTBMP::OutOfMemory);
    ASSERT_EQ(status->inner.Code(), QVTBMP::LoadFailed);
    EXPECT_FALSE(status->inner->inner.IsSuccess()); // the stream's status
}

// Failed calls leave the path empty. The first successful path is kept, and a second Initialize
// returns AlreadyInitialized without replacing it.
TEST(FormatLoaderAsyncTest, InitializeChecksAndKeepsTheFirstPath) {
    using Format = FakeFormat<12>;
    Format::Fresh();
    TempFolder folder;
    folder.WriteFile("a.fake", "a");
    folder.WriteFile("b.fake", "b");
    folder.WriteFile("c.bad", "c");
    FormatLoaderAsync<Format> loader;
    EXPECT_EQ(loader.Initialize(folder.Wide("none.fake")).Code(), QVTBMP::InvalidFile);
    // The .bad file exists, but the fake module does not accept it as its format, so the code
    // differs from the missing-file case.
    EXPECT_EQ(loader.Initialize(folder.Wide("c.bad")).Code(), QVTBMP::NotBMPFile);
    EXPECT_TRUE(loader.GetPath().empty());
    ASSERT_TRUE(loader.Initialize(folder.Wide("a.fake")).IsSuccess());
    EXPECT_EQ(loader.Initialize(folder.Wide("b.fake")).Code(), QVTBMP::AlreadyInitialized);
    EXPECT_EQ(loader.GetPath(), folder.Wide("a.fake"));
}

TEST(FormatLoaderAsyncTest, ManyLoadersOnManyThreads) {
    using Format = FakeFormat<13>;
    Format::Fresh();
    FakeImageFile file;
    CompletionProbe<Format> probe;
    constexpr int kThreads = 6;
    constexpr int kLoadsPerThread = 8;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each of the 6 threads makes 8 loaders. Because (t + i) % 2 alternates with i, exactly 4
        // per thread (24 in all) use the pool, and the other 24 load directly.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLoadsPerThread; ++i) {
                FormatLoaderAsync<Format> loader;
                const bool pooled = (t + i) % 2 == 0;
                if (!loader.Initialize(file.Path()).IsSuccess() ||
                    (pooled && !loader.AddHandler(probe.MakeRecord())))
                    ++failures;
                std::shared_ptr<BITMAPINFO> header;
                PixelBuffer bits;
                if (!loader.Load(header, bits).IsSuccess())
                    ++failures;
                // A direct load must produce the fake's 3-row image: 12 bytes, with byte 8 holding
                // row index 2.
                if (!pooled && !(header && bits.Covers(12) && bits.get()[8] == 2))
                    ++failures;
                // Pooled loaders go while their jobs may still run.
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    // The bound is at most, not equal, because a pooled loader destroyed while its job runs halts
    // the job, and that job reaches no handler.
    EXPECT_LE(probe.Calls(), kThreads * kLoadsPerThread / 2);
    // After every loader is gone, the frame's image registry must hold no entries.
    EXPECT_TRUE(QVTImaging::FormatFrame<Format>::Images().empty());
}

// A handler that adds to its loader's handlers (as a loader that changes its records on
// completion does) while the caller makes the next load: the handler list is shared between
// threads and guarded by the loader's lock. The handler tells the test thread through a relaxed
// flag, which orders nothing, so only that lock orders the change before the next load's copy.
TEST(FormatLoaderAsyncTest, HandlerMayChangeTheHandlersWhileTheNextLoadIsMade) {
    using Format = FakeFormat<14>;
    using Record = CompletionProbe<Format>::Record;
    Format::Fresh();
    FakeImageFile file;
    CompletionProbe<Format> probe;
    FormatLoaderAsync<Format> loader;
    // The no-op record has a null context. It is distinct from the probe's record, so adding it
    // changes the list without adding probe calls.
    const Record other([](Record&, QVTDelegation::EventArgs&) {}, nullptr);
    std::atomic<bool> changed{false};
    // The flag makes the handler add other only on its first call; the second load's completion
    // leaves the list alone.
    probe.onCall = [&](Record&) {
        if (changed.load(std::memory_order_relaxed))
            return;
        loader.AddHandler(other);
        changed.store(true, std::memory_order_relaxed);
    };
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    // The second load is made only after the handler's AddHandler has returned on the worker
    // thread.
    while (!changed.load(std::memory_order_relaxed))
        std::this_thread::yield();
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(2));
    // Exactly two probe calls, one per load, show that the added record did not duplicate or drop
    // the probe's entry.
    EXPECT_EQ(probe.Calls(), 2);
}
