/*
 * Tests LoadJpeg2000Async in two modes: with no handler, each request finishes on the caller's
 * thread and fills the caller's holders, and with a handler, requests run on the shared worker
 * pool and report through the handler. The fixture writes a 96 by 64 layered JP2 and resets the
 * Probe singleton. RecordCompletion stores each handler call in the Probe, which tests poll with
 * WaitFor. HoldHandlers can park a handler on its pool thread to keep a job running. Every test
 * opens the reader with Initialize before it sends any request.
 */
#include "imaging/jpeg2000/LoadJpeg2000Async.h"
#include "imaging/jpeg2000/JPEG2000EventArgs.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/JPEG2000WorkerPool.h"
#include "tests/support/J2KModuleTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace QVTJPEG2000;
using j2kmodule::DifferingPixels;
using QVTImaging::PixelBuffer;

// Upper bound for WaitFor, so a lost completion fails the test after 30 seconds instead of hanging
// it.
constexpr auto kHangGuard = std::chrono::seconds(30);

// What the completion handler received, for every call.
struct Completion {
    // Status code the handler saw; the tests expect 0 on success.
    std::int32_t code = 0;
    // True when the args were two-part (header plus bits), false when they carried a single
    // bitmap.
    bool dib = false;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    HBITMAP bitmap = nullptr;
};

// Process-wide singleton, because kRecorder passes nullptr as context and the handler has no other
// way to reach test state.
class Probe {
public:
    static Probe& Get() {
        static Probe probe;
        return probe;
    }
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        completions.clear();
        holdHandler = false;
    }
    // Stores the call and wakes waiters, then blocks while holdHandler is set. wait releases the
    // mutex, so HoldHandlers(false) can still get it and wake this thread.
    void Record(Completion completion) {
        std::unique_lock<std::mutex> lock(mutex);
        completions.push_back(std::move(completion));
        changed.notify_all();
        changed.wait(lock, [this] { return !holdHandler; });
    }
    // Counts are cumulative since Reset, so WaitFor(2) after WaitFor(1) waits for the second call.
    // Returns false on timeout.
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return completions.size() >= count; });
    }
    void HoldHandlers(bool hold) {
        std::lock_guard<std::mutex> lock(mutex);
        holdHandler = hold;
        changed.notify_all();
    }
    // Returns a copy, so callers can inspect it without holding the lock while handlers keep
    // appending.
    std::vector<Completion> Completions() {
        std::lock_guard<std::mutex> lock(mutex);
        return completions;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Completion> completions;
    bool holdHandler = false;
};

// Args of neither type are still recorded, as a default Completion with code 0 and no bitmap.
void RecordCompletion(JPEG2000HandlerArgs&, QVTDelegation::EventArgs& args) {
    Completion completion;
    if (auto* two = dynamic_cast<JPEG2000TwoPartEventArgs*>(&args)) {
        completion.code = two->GetStatus().Code();
        completion.dib = true;
        completion.header = two->Header();
        completion.bits = two->Bits();
    } else if (auto* one = dynamic_cast<JPEG2000EventArgs*>(&args)) {
        completion.code = one->GetStatus().Code();
        completion.bitmap = one->Bitmap();
    }
    Probe::Get().Record(std::move(completion));
}

// The same object is passed to AddHandler and RemoveHandler.
const JPEG2000HandlerArgs kRecorder(&RecordCompletion, nullptr);

class LoadJpeg2000AsyncTest : public ::testing::Test {
protected:
    LoadJpeg2000AsyncTest() {
        // Clears completions left by earlier tests and releases any hold.
        Probe::Get().Reset();
        bytes = j2kmodule::LayeredJp2(96, 64);
        folder.WriteFile("image.jp2", bytes);
    }
    // Releases held handlers so a test that fails while holding cannot leave a pool thread
    // blocked.
    ~LoadJpeg2000AsyncTest() override { Probe::Get().HoldHandlers(false); }

    // A reader with its image open.
    void Open(LoadJpeg2000Async& reader) {
        ASSERT_TRUE(reader.Initialize(folder.Wide("image.jp2")).IsSuccess());
        unsigned width = 0, height = 0;
        reader.GetImageSize(width, height);
        ASSERT_EQ(width, 96u);
    }

    TempFolder folder;
    std::string bytes;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

TEST_F(LoadJpeg2000AsyncTest, FirstReaderGivesThePoolTwoWorkers) {
    LoadJpeg2000Async reader;
    // Constructing a reader sets the shared pool to two workers.
    EXPECT_EQ(jp2kThreadPool().WorkerCount(), 2u);
}

TEST_F(LoadJpeg2000AsyncTest, WithoutHandlersRequestsAnswerOnTheCallersThread) {
    LoadJpeg2000Async reader;
    Open(reader);
    // Region at x 10, y 8, 50 wide, 40 high, checked against the same crop of a full OpenJPEG
    // decode.
    ASSERT_TRUE(reader.LoadRegion(10, 8, 50, 40, 0, header, bits).IsSuccess());
    EXPECT_EQ(DifferingPixels(j2ktest::FromDib(header->bmiHeader, bits),
                              j2ktest::Crop(j2ktest::DecodeWithOpenJpeg(bytes), 10, 8, 50, 40)),
              0);
    // A refinement hands out the pixels alone.
    PixelBuffer refined;
    // The refinement's buffer must cover biSizeImage bytes of the header from the LoadRegion call
    // above.
    ASSERT_TRUE(reader.RefineRegion(1, refined).IsSuccess());
    EXPECT_TRUE(refined.Covers(header->bmiHeader.biSizeImage));
    HBITMAP bitmap = nullptr;
    ASSERT_TRUE(reader.RenderRegion(0, 0, 16, 16, 0, bitmap).IsSuccess());
    EXPECT_NE(bitmap, nullptr);
    // No handler is registered, so nothing may reach the Probe.
    EXPECT_TRUE(Probe::Get().Completions().empty());
}

TEST_F(LoadJpeg2000AsyncTest, AFailedRequestKeepsTheCallersHoldersAndNamesTheCause) {
    LoadJpeg2000Async reader;
    Open(reader);
    ASSERT_TRUE(reader.LoadRegion(0, 0, 8, 8, 0, header, bits).IsSuccess());
    const auto oldHeader = header;
    const PixelBuffer oldBits = bits;
    // A region that misses the image.
    ReturnStatusPoolPtr status = reader.RenderRegion(500, 500, 8, 8, 0, header, bits);
    EXPECT_EQ(status.Code(), AsyncRequestFailed);
    ASSERT_NE(status->inner.get(), nullptr);
    EXPECT_EQ(status->inner.Code(), InvalidImageParameter);
    EXPECT_EQ(header, oldHeader);
    EXPECT_TRUE(bits.SharesWith(oldBits));
}

TEST_F(LoadJpeg2000AsyncTest, WithAHandlerRequestsRunOnThePoolAndCompleteOnce) {
    LoadJpeg2000Async reader;
    Open(reader);
    ASSERT_TRUE(reader.AddHandler(kRecorder));
    ASSERT_TRUE(reader.HasHandlers());
    auto keptHeader = std::make_shared<BITMAPINFO>();
    header = keptHeader;
    // With a handler, success means only that the request was submitted. The header stays as given
    // and bits stays empty.
    ASSERT_TRUE(reader.RenderRegion(0, 0, 96, 64, 0, header, bits).IsSuccess());
    // The caller's holders are not touched; the outcome reaches the handler.
    EXPECT_EQ(header, keptHeader);
    EXPECT_FALSE(bits);
    ASSERT_TRUE(Probe::Get().WaitFor(1));
    std::vector<Completion> completions = Probe::Get().Completions();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].code, 0);
    ASSERT_TRUE(completions[0].dib && completions[0].header);
    EXPECT_EQ(
        DifferingPixels(j2ktest::FromDib(completions[0].header->bmiHeader, completions[0].bits),
                        j2ktest::DecodeWithOpenJpeg(bytes)),
        0);

    // LoadRegion in pool mode leaves the caller's holders empty.
    header = keptHeader;
    // Unlike RenderRegion, LoadRegion in pool mode clears the caller's header too.
    ASSERT_TRUE(reader.LoadRegion(0, 0, 8, 8, 0, header, bits).IsSuccess());
    EXPECT_FALSE(header);
    EXPECT_FALSE(bits);
    ASSERT_TRUE(Probe::Get().WaitFor(2));
}

TEST_F(LoadJpeg2000AsyncTest, EveryRequestTypeCompletesOnThePool) {
    LoadJpeg2000Async reader;
    Open(reader);
    ASSERT_TRUE(reader.AddHandler(kRecorder));
    HBITMAP bitmap = nullptr;
    PixelBuffer pixels;
    ASSERT_TRUE(reader.RenderRegion(0, 0, 32, 32, 1, header, bits).IsSuccess());
    ASSERT_TRUE(reader.RenderRegion(0, 0, 32, 32, 1, bitmap).IsSuccess());
    ASSERT_TRUE(reader.RefineRegion(0, pixels).IsSuccess());
    ASSERT_TRUE(reader.RefineRegion(0, bitmap).IsSuccess());
    ASSERT_TRUE(reader.GetRegion(pixels).IsSuccess());
    ASSERT_TRUE(reader.GetRegion(bitmap).IsSuccess());
    // Six requests of four kinds were submitted, so six handler calls must arrive.
    ASSERT_TRUE(Probe::Get().WaitFor(6));
    const std::vector<Completion> completions = Probe::Get().Completions();
    ASSERT_EQ(completions.size(), 6u);
    // Handlers of consecutive jobs may run side by side, so the order is not fixed: three DIB
    // completions (one of them, the region rendering, with a header) and three bitmaps.
    int dibs = 0;
    int headers = 0;
    for (const Completion& completion : completions) {
        EXPECT_EQ(completion.code, 0);
        if (completion.dib) {
            ++dibs;
            EXPECT_TRUE(completion.bits);
            headers += completion.header ? 1 : 0;
        } else {
            EXPECT_NE(completion.bitmap, nullptr);
        }
    }
    EXPECT_EQ(dibs, 3);
    EXPECT_EQ(headers, 1);
}

TEST_F(LoadJpeg2000AsyncTest, AFailedJobReachesTheHandlerWithItsCause) {
    LoadJpeg2000Async reader;
    Open(reader);
    ASSERT_TRUE(reader.AddHandler(kRecorder));
    // The region misses the image, yet submission succeeds; the failure code arrives through the
    // handler instead.
    ASSERT_TRUE(reader.RenderRegion(1000, 1000, 8, 8, 0, header, bits).IsSuccess());
    ASSERT_TRUE(Probe::Get().WaitFor(1));
    EXPECT_EQ(Probe::Get().Completions()[0].code, InvalidImageParameter);
    // The reader takes its next request.
    ASSERT_TRUE(reader.RemoveHandler(kRecorder));
    EXPECT_FALSE(reader.HasHandlers());
    EXPECT_TRUE(reader.LoadRegion(0, 0, 8, 8, 0, header, bits).IsSuccess());
}

TEST_F(LoadJpeg2000AsyncTest, DestructorWaitsForARunningJob) {
    auto reader = std::make_unique<LoadJpeg2000Async>();
    Open(*reader);
    ASSERT_TRUE(reader->AddHandler(kRecorder));
    // Parks the next handler inside Record, so the job stays running.
    Probe::Get().HoldHandlers(true);
    ASSERT_TRUE(reader->RenderRegion(0, 0, 96, 64, 0, header, bits).IsSuccess());
    ASSERT_TRUE(Probe::Get().WaitFor(1)); // the handler runs, and is held there
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        reader.reset();
        destroyed = true;
    });
    // Gives the destructor 100 ms; if it did not wait for the job, destroyed would already be
    // true.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(destroyed);
    // Releasing the handler lets the job finish, and only then can the destructor return.
    Probe::Get().HoldHandlers(false);
    destroyer.join();
    EXPECT_TRUE(destroyed);
}

TEST_F(LoadJpeg2000AsyncTest, WorkerProcedureRefusesWhatIsNotAJob) {
    // A null pointer and an int array that is not a job are both refused with 1.
    EXPECT_EQ(WorkerThreadProc(nullptr), 1u);
    int foreign[4] = {7, 0, 0, 0};
    EXPECT_EQ(WorkerThreadProc(foreign), 1u);
}

TEST_F(LoadJpeg2000AsyncTest, PoolResultsMapToModuleCodes) {
    struct Case {
        int result;
        std::int32_t code;
    } cases[] = {{0, 0},           {1, NotInitialized},  {2, NotInitialized},
                 {3, OutOfMemory}, {4, ExceptionCaught}, {7, InternalError}};
    for (const Case& c : cases)
        EXPECT_EQ(PoolResultToStatus(static_cast<ThreadPoolResult>(c.result)).Code(), c.code)
            << c.result;
}

} // namespace
