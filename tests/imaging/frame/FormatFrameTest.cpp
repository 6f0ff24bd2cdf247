/*
 * Tests FormatFrame, the layer that hands out handles for images of a format, runs decoding in
 * steps through StartDecode, DecodeRows and FinishDecode, and maps thread-pool results to module
 * codes. A configurable FakeFormat stands in for the format; each test gives it its own template
 * number, so it gets separate instantiations and Fresh clears the counters those tests read.
 * Handles are looked up on every call, so closed or unknown ones fail with InvalidHandle and are
 * not reused. Threaded tests hold a step inside the fake with a Gate, to show that a close waits
 * for a running step and that a step queued behind a close ends without the image.
 */
#include "tests/support/FormatTestSupport.h"
#include "tests/support/TempFolder.h"

#include "imaging/bmp/BMPMessages.h"
#include "imaging/frame/FormatModule.h"
#include "imaging/pool/ThreadRunInfo.h"
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using formattest::FakeFormat;
using formattest::Gate;
using QVTImaging::FormatImageHandle;
using QVTImaging::PixelBuffer;

namespace {

// Writes a small file into a temporary folder and opens it, then closes the handle when the
// fixture goes out of scope, so each test starts with one open image.
template <class Format> struct OpenFake {
    using Frame = QVTImaging::FormatFrame<Format>;
    OpenFake() {
        folder.WriteFile("image.fake", "pixels");
        EXPECT_TRUE(Frame::OpenImageRecord(folder.Wide("image.fake"), handle).IsSuccess());
    }
    ~OpenFake() { Frame::CloseImage(handle); }
    TempFolder folder;
    FormatImageHandle handle = nullptr;
};

} // namespace

TEST(FormatFrameTest, StepsRunThroughTheImageByHandle) {
    using Format = FakeFormat<101>;
    Format::Fresh();
    using Frame = QVTImaging::FormatFrame<Format>;
    OpenFake<Format> image;
    ASSERT_TRUE(Frame::StartDecode(image.handle).IsSuccess());
    bool done = false;
    int steps = 0;
    // The cap of 10 stops the loop if done is never set; the fake's three rows take exactly three
    // steps.
    while (!done && steps < 10) {
        ASSERT_TRUE(Frame::DecodeRows(image.handle, done).IsSuccess());
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(Frame::FinishDecode(image.handle, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biHeight, 3);
    EXPECT_EQ(bits.get()[8], 2);
}

TEST(FormatFrameTest, ClosedHandleNeverNamesAnotherImage) {
    using Format = FakeFormat<102>;
    Format::Fresh();
    using Frame = QVTImaging::FormatFrame<Format>;
    TempFolder folder;
    folder.WriteFile("image.fake", "pixels");
    FormatImageHandle first = nullptr;
    ASSERT_TRUE(Frame::OpenImageRecord(folder.Wide("image.fake"), first).IsSuccess());
    Frame::CloseImage(first);
    // A second close of the same handle must not reach the format: the count of 21 below is the
    // first close plus the twenty in the loop.
    Frame::CloseImage(first); // a second close does nothing
    for (int i = 0; i < 20; ++i) {
        FormatImageHandle next = nullptr;
        ASSERT_TRUE(Frame::OpenImageRecord(folder.Wide("image.fake"), next).IsSuccess());
        // Twenty reopenings never give back the closed handle's value, so a stale handle cannot
        // come to name a newer image.
        EXPECT_NE(next, first);
        EXPECT_EQ(Frame::ValidateImageHandle(first).Code(), QVTBMP::InvalidHandle);
        Frame::CloseImage(next);
    }
    EXPECT_EQ(Format::Control().closed, 21);
}

TEST(FormatFrameTest, UnknownHandlesFailEveryStep) {
    using Format = FakeFormat<103>;
    Format::Fresh();
    using Frame = QVTImaging::FormatFrame<Format>;
    // An arbitrary value that no open returned, used to check that every call looks the handle up
    // instead of dereferencing it.
    FormatImageHandle bogus = reinterpret_cast<FormatImageHandle>(0x1234);
    bool done = true;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    EXPECT_EQ(Frame::ValidateImageHandle(nullptr).Code(), QVTBMP::InvalidHandle);
    EXPECT_EQ(Frame::StartDecode(bogus).Code(), QVTBMP::InvalidHandle);
    EXPECT_EQ(Frame::DecodeRows(bogus, done).Code(), QVTBMP::InvalidHandle);
    // done starts true and is cleared even though the call fails, so a caller's loop cannot read a
    // stale done.
    EXPECT_FALSE(done);
    EXPECT_EQ(Frame::FinishDecode(bogus, header, bits).Code(), QVTBMP::InvalidHandle);
    Frame::CloseImage(bogus);
    EXPECT_EQ(Format::Control().closed, 0);
}

TEST(FormatFrameTest, OpenFailureReportsTheStream) {
    using Format = FakeFormat<104>;
    Format::Fresh();
    using Frame = QVTImaging::FormatFrame<Format>;
    TempFolder folder;
    FormatImageHandle handle = nullptr;
    // No file is written, so the open fails, and the failed stream's status travels as the inner
    // status of LoadFailed.
    ReturnStatusPoolPtr status = Frame::OpenImageRecord(folder.Wide("none.fake"), handle);
    ASSERT_EQ(status.Code(), QVTBMP::LoadFailed);
    EXPECT_FALSE(status->inner.IsSuccess());
    EXPECT_EQ(handle, nullptr);
}

TEST(FormatFrameTest, CloseWaitsForARunningStep) {
    using Format = FakeFormat<105>;
    Format::Fresh();
    using Frame = QVTImaging::FormatFrame<Format>;
    OpenFake<Format> image;
    ASSERT_TRUE(Frame::StartDecode(image.handle).IsSuccess());
    Gate gate;
    gate.Close();
    Format::Control().rowGate = &gate;
    ReturnStatusPoolPtr stepStatus;
    std::thread stepper([&] {
        bool done = false;
        stepStatus = Frame::DecodeRows(image.handle, done);
    });
    // Waits until the stepper is held inside the fake's row step, so the close below certainly
    // starts while a step is running.
    ASSERT_TRUE(gate.WaitForWaiting(1));
    std::atomic<bool> closedNow{false};
    std::thread closer([&] {
        Frame::CloseImage(image.handle);
        closedNow = true;
    });
    // The pause gives the closer time to finish if it did not wait, so closedNow and the close
    // count still being unset show it is blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(closedNow);
    EXPECT_EQ(Format::Control().closed, 0);
    gate.Open();
    stepper.join();
    closer.join();
    Format::Control().rowGate = nullptr;
    EXPECT_TRUE(stepStatus.IsSuccess());
    EXPECT_EQ(Format::Control().closed, 1);
    // The fake records any close made while a step is inside it, and it must not have seen one.
    EXPECT_FALSE(Format::Control().closedDuringStep);
    bool done = false;
    EXPECT_EQ(Frame::DecodeRows(image.handle, done).Code(), QVTBMP::InvalidHandle);
}

TEST(FormatFrameTest, StepWaitingBehindACloseEndsWithoutTheImage) {
    using Format = FakeFormat<106>;
    Format::Fresh();
    using Frame = QVTImaging::FormatFrame<Format>;
    // 100 rows keep the first step from finishing the image, so the second step still has work if
    // it runs before the close.
    Format::Control().rows = 100;
    OpenFake<Format> image;
    ASSERT_TRUE(Frame::StartDecode(image.handle).IsSuccess());
    Gate gate;
    gate.Close();
    Format::Control().rowGate = &gate;
    std::thread first([&] {
        bool done = false;
        EXPECT_TRUE(Frame::DecodeRows(image.handle, done).IsSuccess());
    });
    ASSERT_TRUE(gate.WaitForWaiting(1));
    std::thread closer([&] { Frame::CloseImage(image.handle); });
    ReturnStatusPoolPtr late;
    std::thread second([&] {
        bool done = false;
        late = Frame::DecodeRows(image.handle, done);
    });
    // The pause lets the closer and then the second step queue up behind the running step before
    // the gate opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.Open();
    first.join();
    closer.join();
    second.join(); // never left waiting for a lock nobody gives back
    Format::Control().rowGate = nullptr;
    const std::int32_t code = late.Code();
    // The order in which the closer and the second step get in is not fixed, so success, missing
    // image data and an invalid handle are all accepted.
    EXPECT_TRUE(code == 0 || code == QVTBMP::ImageDataNotFound || code == QVTBMP::InvalidHandle)
        << code;
    EXPECT_FALSE(Format::Control().closedDuringStep);
}

TEST(FormatFrameTest, PoolResultsMapToModuleCodes) {
    using Frame = QVTImaging::FormatFrame<FakeFormat<107>>;
    EXPECT_TRUE(Frame::PoolResultToStatus(ThreadPoolSuccess).IsSuccess());
    EXPECT_EQ(Frame::PoolResultToStatus(ThreadPoolNoWorkerProc).Code(), QVTBMP::NotInitialized);
    // Set before the call so the ThreadNotCreated status can be shown to carry the thread's last
    // error as its first argument.
    SetLastError(1450);
    ReturnStatusPoolPtr thread = Frame::PoolResultToStatus(ThreadPoolThreadNotCreated);
    EXPECT_EQ(thread.Code(), QVTBMP::NotInitialized);
    EXPECT_EQ(thread->argument1.value, 1450);
    EXPECT_EQ(Frame::PoolResultToStatus(ThreadPoolOutOfMemory).Code(), QVTBMP::OutOfMemory);
    EXPECT_EQ(Frame::PoolResultToStatus(ThreadPoolException).Code(), QVTBMP::ExceptionCaught);
    // An unlisted result value falls through to InternalError.
    EXPECT_EQ(Frame::PoolResultToStatus(static_cast<ThreadPoolResult>(7)).Code(),
              QVTBMP::InternalError);
}

TEST(FormatFrameTest, WorkerProcedureRefusesWhatIsNotItsOwn) {
    using Format = FakeFormat<108>;
    Format::Fresh();
    using Frame = QVTImaging::FormatFrame<Format>;
    // Null, memory that is not a ThreadRunInfo, and a ThreadRunInfo without a job are each refused
    // with 1, and none is run.
    EXPECT_EQ(Frame::WorkerThreadProc(nullptr), 1u);
    int foreign[4] = {99, 0, 0, 0};
    EXPECT_EQ(Frame::WorkerThreadProc(foreign), 1u);
    ThreadRunInfo<Frame::Job*> orphan(nullptr);
    EXPECT_EQ(Frame::WorkerThreadProc(&orphan), 1u);
}

TEST(FormatFrameTest, JobFinishedIgnoresASynchronousLoader) {
    using Format = FakeFormat<109>;
    Format::Fresh();
    TempFolder folder;
    folder.WriteFile("image.fake", "pixels");
    // On the heap, so a write meant for an asynchronous loader's job state lands outside it.
    auto loader = std::make_unique<QVTImaging::FormatLoader<Format>>();
    ASSERT_TRUE(loader->Initialize(folder.Wide("image.fake")).IsSuccess());
    // OnJobFinished given a synchronous loader, or given null, must leave the loader's path and
    // its ability to load untouched.
    QVTImaging::FormatFrame<Format>::OnJobFinished(loader.get());
    QVTImaging::FormatFrame<Format>::OnJobFinished(nullptr);
    EXPECT_EQ(loader->GetPath(), folder.Wide("image.fake"));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader->Load(header, bits).IsSuccess());
    EXPECT_NE(header, nullptr);
    EXPECT_NE(bits.get(), nullptr);
}

TEST(FormatFrameTest, CompletionArgumentsHandOutTheWholeStatusEachTime) {
    ReturnStatusPoolPtr inner = MakeStatus(19009, L"short", StatusArgument(5));
    ReturnStatusPoolPtr status = MakeStatus(25010, L"load", inner);
    auto header = std::make_shared<BITMAPINFO>();
    // The constructor takes over the status, leaving the caller's pointer empty.
    QVTImaging::FormatEventArgs<FakeFormat<110>> args(header, PixelBuffer::Allocate(4), status);
    EXPECT_FALSE(status.get()); // taken over
    // Two passes show that GetStatus hands out a whole copy, inner status and argument included,
    // without using up the one held.
    for (int i = 0; i < 2; ++i) {
        ReturnStatusPoolPtr copy = args.GetStatus();
        ASSERT_EQ(copy.Code(), 25010);
        EXPECT_EQ(copy.Message(), L"load");
        ASSERT_EQ(copy->inner.Code(), 19009);
        EXPECT_EQ(copy->inner->argument1.value, 5);
    }
    EXPECT_EQ(args.Header(), header);
    EXPECT_TRUE(args.Bits().Covers(4));
}
