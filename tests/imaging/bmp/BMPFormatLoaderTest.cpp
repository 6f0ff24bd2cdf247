/*
 * Exercises the BMP loaders against small files written to a temporary folder: the synchronous
 * LoadBMP, the asynchronous LoadBMPAsync, and the handle-based open, start, row-step, finish and
 * close calls. Every decoded image is compared with what the whole-file LoadFromFile gives for the
 * same file. A loader needs a path from Initialize before Load. LoadBMPAsync decodes on the
 * calling thread when no handler is registered, and on the worker pool, reporting to the handler,
 * when one is. The error tests check the outer status code and the codes nested inside it.
 */
#include "tests/support/BmpTestImages.h"
#include "tests/support/FormatTestSupport.h"
#include "tests/support/TempFolder.h"

#include "foundation/io/QuorIOMessages.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/bmp/BMPFormatLoader.h"
#include "imaging/bmp/BMPMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using bmptest::MakeBmp;
using formattest::CompletionProbe;
using QVTImaging::PixelBuffer;

namespace {

struct Image {
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

// The reference decode. Every other path must give the same header and pixel bytes as this
// whole-file reader.
Image WholeImage(const std::wstring& path) {
    Image image;
    EXPECT_TRUE(QVTBMP::LoadFromFile(path, image.header, image.bits).IsSuccess());
    return image;
}

// Compares the full BITMAPINFO bytes first. Buffer sizes are checked before the pixel bytes, so
// memcmp never reads past the shorter buffer.
void ExpectSameImage(const Image& expected, const std::shared_ptr<BITMAPINFO>& header,
                     const PixelBuffer& bits) {
    ASSERT_TRUE(header);
    EXPECT_EQ(std::memcmp(header.get(), expected.header.get(), sizeof(BITMAPINFO)), 0);
    ASSERT_EQ(bits.size(), expected.bits.size());
    EXPECT_EQ(std::memcmp(bits.get(), expected.bits.get(), bits.size()), 0);
}

// Looks the handle up in the module's record map. A null result means the handle is not in the
// map, either never opened or already closed.
QVTBMP::bmpImageData* Record(QVTBMP::ImageHandle handle) {
    auto found = bmpImageMap().find(handle);
    return found == bmpImageMap().end() ? nullptr : found->second.get();
}

} // namespace

TEST(BMPFormatLoaderTest, InitializeChecksThePathOnce) {
    TempFolder folder;
    folder.WriteFile("a.bmp", MakeBmp(bmptest::TrueColourImage(2, 2, 24)));
    folder.WriteFile("b.bmp", MakeBmp(bmptest::TrueColourImage(2, 2, 24)));
    folder.WriteFile("text.bmp", "not a bitmap at all");
    QVTBMP::LoadBMP loader;
    // A missing file gives InvalidFile and text content gives NotBMPFile; neither failure stores
    // the path.
    EXPECT_EQ(loader.Initialize(folder.Wide("none.bmp")).Code(), QVTBMP::InvalidFile);
    EXPECT_EQ(loader.Initialize(folder.Wide("text.bmp")).Code(), QVTBMP::NotBMPFile);
    EXPECT_TRUE(loader.GetPath().empty());
    ASSERT_TRUE(loader.Initialize(folder.Wide("a.bmp")).IsSuccess());
    // Once initialised, a loader keeps its first path and refuses any other.
    EXPECT_EQ(loader.Initialize(folder.Wide("b.bmp")).Code(), QVTBMP::AlreadyInitialized);
    EXPECT_EQ(loader.GetPath(), folder.Wide("a.bmp"));
}

TEST(BMPFormatLoaderTest, SynchronousLoaderDecodesTheWholeFile) {
    TempFolder folder;
    folder.WriteFile("p.bmp", MakeBmp(bmptest::PaletteImage(5, 3, 16, 16)));
    // Two signature bytes and twelve zero bytes: fourteen bytes in all.
    folder.WriteFile("min.bmp", std::string("BM") + std::string(12, '\0'));
    QVTBMP::LoadBMP loader;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    // Load before Initialize is refused with NotInitialized.
    EXPECT_EQ(loader.Load(header, bits).Code(), QVTBMP::NotInitialized);
    ASSERT_TRUE(loader.Initialize(folder.Wide("p.bmp")).IsSuccess());
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ExpectSameImage(WholeImage(folder.Wide("p.bmp")), header, bits);

    // The signature alone passes Initialize; the header read then comes short.
    QVTBMP::LoadBMP minimal;
    ASSERT_TRUE(minimal.Initialize(folder.Wide("min.bmp")).IsSuccess());
    ReturnStatusPoolPtr status = minimal.Load(header, bits);
    // The short header read surfaces as LoadFailed with NotBMPFile nested inside.
    ASSERT_EQ(status.Code(), QVTBMP::LoadFailed);
    EXPECT_EQ(status->inner.Code(), QVTBMP::NotBMPFile);
}

TEST(BMPFormatLoaderTest, RowStepsReadThreeRowsAtATime) {
    TempFolder folder;
    folder.WriteFile("seven.bmp", MakeBmp(bmptest::TrueColourImage(5, 7, 24)));
    QVTBMP::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTBMP::OpenImageRecord(folder.Wide("seven.bmp"), handle).IsSuccess());
    ASSERT_TRUE(QVTBMP::StartDecode(handle).IsSuccess());
    // Each DecodeRows call advances three rows. Seven rows therefore take three calls, reaching 3,
    // 6 and then 7, and only the last call sets done.
    const std::uint32_t expectedRows[] = {3, 6, 7};
    for (int step = 0; step < 3; ++step) {
        bool done = false;
        ASSERT_TRUE(QVTBMP::DecodeRows(handle, done).IsSuccess());
        EXPECT_EQ(Record(handle)->rowsDone, expectedRows[step]);
        EXPECT_EQ(done, step == 2);
    }
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTBMP::FinishDecode(handle, header, bits).IsSuccess());
    ExpectSameImage(WholeImage(folder.Wide("seven.bmp")), header, bits);
    // FinishDecode hands out the record's own pixel buffer rather than a separate one.
    EXPECT_TRUE(bits.SharesWith(Record(handle)->bits));
    QVTBMP::CloseImage(handle);
    // After CloseImage the handle is no longer recognised.
    EXPECT_EQ(QVTBMP::ValidateImageHandle(handle).Code(), QVTBMP::InvalidHandle);
}

TEST(BMPFormatLoaderTest, HaltedRecordEndsTheRows) {
    TempFolder folder;
    folder.WriteFile("a.bmp", MakeBmp(bmptest::TrueColourImage(2, 9, 32)));
    QVTBMP::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTBMP::OpenImageRecord(folder.Wide("a.bmp"), handle).IsSuccess());
    ASSERT_TRUE(QVTBMP::StartDecode(handle).IsSuccess());
    // Setting the record's halt flag before the first step makes DecodeRows stop with
    // ProcessingHalted. It also reports done, so a caller's loop ends.
    Record(handle)->halt = true;
    bool done = false;
    EXPECT_EQ(QVTBMP::DecodeRows(handle, done).Code(), QVTBMP::ProcessingHalted);
    EXPECT_TRUE(done);
    QVTBMP::CloseImage(handle);
}

TEST(BMPFormatLoaderTest, AsyncLoadOnTheCallersThreadMatchesTheWholeImageDecoder) {
    TempFolder folder;
    folder.WriteFile("24.bmp", MakeBmp(bmptest::TrueColourImage(11, 7, 24)));
    folder.WriteFile("32.bmp", MakeBmp(bmptest::TrueColourImage(6, 4, 32)));
    // No handler is registered, so Load decodes on the calling thread and fills header and bits
    // before it returns. Both 24-bit and 32-bit files must match the whole-file decoder.
    for (const char* name : {"24.bmp", "32.bmp"}) {
        QVTBMP::LoadBMPAsync loader;
        ASSERT_TRUE(loader.Initialize(folder.Wide(name)).IsSuccess());
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        ASSERT_TRUE(loader.Load(header, bits).IsSuccess()) << name;
        ExpectSameImage(WholeImage(folder.Wide(name)), header, bits);

        // The open image's file already stands after its last row.
        std::shared_ptr<BITMAPINFO> again;
        PixelBuffer againBits;
        // A second Load does not start again from the top; it fails with AsyncRequestFailed.
        EXPECT_EQ(loader.Load(again, againBits).Code(), QVTBMP::AsyncRequestFailed);
    }
}

TEST(BMPFormatLoaderTest, AsyncLoadOnThePoolMatchesTheWholeImageDecoder) {
    TempFolder folder;
    folder.WriteFile("a.bmp", MakeBmp(bmptest::TrueColourImage(13, 10, 24)));
    CompletionProbe<QVTBMP::BMPFormat> probe;
    QVTBMP::LoadBMPAsync loader;
    ASSERT_TRUE(loader.Initialize(folder.Wide("a.bmp")).IsSuccess());
    // With a handler registered, Load only queues the job. Its success says nothing about the
    // decode, whose result arrives in the probe.
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(1));
    // The worker thread writes the probe's fields, so they are read under its mutex once the first
    // call has arrived.
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_TRUE(probe.typed);
    EXPECT_EQ(probe.code, 0);
    // The handler ran on a thread other than the test's.
    EXPECT_NE(probe.thread, GetCurrentThreadId());
    ExpectSameImage(WholeImage(folder.Wide("a.bmp")), probe.header, probe.bits);
}

TEST(BMPFormatLoaderTest, StepwisePathRefusesPaletteAndHighColourFiles) {
    TempFolder folder;
    folder.WriteFile("8.bmp", MakeBmp(bmptest::PaletteImage(4, 4, 16, 16)));
    folder.WriteFile("16.bmp", MakeBmp(bmptest::HighColourImage(4, 4)));
    for (const char* name : {"8.bmp", "16.bmp"}) {
        QVTBMP::LoadBMPAsync loader;
        ASSERT_TRUE(loader.Initialize(folder.Wide(name)).IsSuccess());
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        ReturnStatusPoolPtr status = loader.Load(header, bits);
        // 8-bit palette and 16-bit files pass Initialize, but the stepwise path refuses them: the
        // outer code is OutOfMemory, with DepthTooLow nested inside.
        ASSERT_EQ(status.Code(), QVTBMP::OutOfMemory) << name;
        EXPECT_EQ(status->inner.Code(), QVTBMP::DepthTooLow) << name;
    }
}

TEST(BMPFormatLoaderTest, TruncatedFileFailsTheLoad) {
    TempFolder folder;
    std::string bytes = MakeBmp(bmptest::TrueColourImage(8, 8, 24));
    // Dropping the last 30 bytes cuts into the final pixel rows of the 8 x 8 image.
    bytes.resize(bytes.size() - 30);
    folder.WriteFile("cut.bmp", bytes);

    QVTBMP::LoadBMPAsync here;
    ASSERT_TRUE(here.Initialize(folder.Wide("cut.bmp")).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    // On the calling thread, the truncation fails the call itself and the header stays empty.
    EXPECT_EQ(here.Load(header, bits).Code(), QVTBMP::AsyncRequestFailed);
    EXPECT_FALSE(header);

    CompletionProbe<QVTBMP::BMPFormat> probe;
    QVTBMP::LoadBMPAsync pooled;
    ASSERT_TRUE(pooled.Initialize(folder.Wide("cut.bmp")).IsSuccess());
    ASSERT_TRUE(pooled.AddHandler(probe.MakeRecord()));
    // On the pool, the queued Load succeeds. The failure, LoadFailed over the stream's ShortRead,
    // reaches the handler instead.
    ASSERT_TRUE(pooled.Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(1));
    EXPECT_EQ(probe.code, QVTBMP::LoadFailed);
    EXPECT_EQ(probe.innerCode, QuorIO::ShortRead);
}

TEST(BMPFormatLoaderTest, AsyncLoadBeforeInitializeReportsTheOpenFailure) {
    QVTBMP::LoadBMPAsync loader;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ReturnStatusPoolPtr status = loader.Load(header, bits);
    // Without a path the open fails. That failure is reported as OutOfMemory, wrapping LoadFailed,
    // which wraps the open's own status.
    ASSERT_EQ(status.Code(), QVTBMP::OutOfMemory);
    ASSERT_EQ(status->inner.Code(), QVTBMP::LoadFailed);
    EXPECT_FALSE(status->inner->inner.IsSuccess());
}

TEST(BMPFormatLoaderTest, ModuleNamesReachTheFrame) {
    // ThreadPoolException maps to ExceptionCaught; another pool result, here the value 7, maps to
    // InternalError.
    EXPECT_EQ(QVTBMP::PoolResultToStatus(ThreadPoolException).Code(), QVTBMP::ExceptionCaught);
    EXPECT_EQ(QVTBMP::PoolResultToStatus(static_cast<ThreadPoolResult>(7)).Code(),
              QVTBMP::InternalError);
    // The worker entry point returns 1 when given no argument.
    EXPECT_EQ(QVTBMP::WorkerThreadProc(nullptr), 1u);
    QVTBMP::LoadBMP synchronous;
    QVTBMP::OnJobFinished(&synchronous); // not an asynchronous loader: nothing happens
    QVTBMP::CloseImage(nullptr);
    // The module's pool accessor and BMPFrame::WorkerPool must return the same pool object.
    EXPECT_EQ(&bmpThreadPool(), &QVTBMP::BMPFrame::WorkerPool());
    EXPECT_EQ(bmpImageMapLock().Count(), 20);
}
