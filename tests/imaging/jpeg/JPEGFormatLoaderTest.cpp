/*
 * Checks the file-based JPEG loaders against the whole-image decoder LoadFromFile, which serves as
 * the reference. JpegFiles writes four files into a temporary folder, and Blocks gives the images
 * content that changes block by block. ExpectSameImage compares headers and pixels after clearing
 * the densities that only the step-wise path fills in. The tests cover LoadJPEGAsync run on the
 * caller's thread or on the worker pool with a completion handler, and the handle sequence
 * OpenImageRecord, StartDecode, DecodeRows until done, FinishDecode and CloseImage. They also
 * cover the synchronous LoadJPEG with its Initialize checks and a few module-level names.
 */
#include "tests/imaging/jpeg/LibraryFrames.h"
#include "tests/support/FormatTestSupport.h"
#include "tests/support/JpegTestImages.h"
#include "tests/support/TempFolder.h"

#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/JPEGFormatLoader.h"
#include "imaging/jpeg/JPEGMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using formattest::CompletionProbe;
using jpegtest::EncodeJpeg;
using jpegtest::FilledImage;
using jpegtest::RawImage;
using QVTImaging::PixelBuffer;

namespace {

struct Image {
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

std::string AsString(const std::vector<BYTE>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A colour image with a different colour in every 8 x 8 block.
RawImage Blocks(int width, int height, int components, J_COLOR_SPACE space) {
    // Starts from a black image with four fill bytes, enough for either colour space used, then
    // sets every byte. At x 9, y 0, channel 1 the value is 40 + 0 + 50 = 90. The largest value in
    // the 21 x 13 image is 80 + 70 + 100 = 250, so no byte wraps.
    RawImage image = FilledImage(width, height, components, space, std::vector<BYTE>(4, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                image.At(x, y)[c] = static_cast<BYTE>(40 * (x / 8) + 70 * (y / 8) + 50 * c);
    return image;
}

Image WholeImage(const std::wstring& path) {
    Image image;
    EXPECT_TRUE(QVTJPEG::LoadFromFile(path, image.header, image.bits).IsSuccess());
    return image;
}

// The step-wise path reports the file's density; everything else is the same.
void ExpectSameImage(const Image& expected, const std::shared_ptr<BITMAPINFO>& header,
                     const PixelBuffer& bits) {
    ASSERT_TRUE(header);
    BITMAPINFOHEADER got = header->bmiHeader;
    // With the densities cleared, the memcmp passes only when the reference header has zero
    // densities and every other field matches.
    got.biXPelsPerMeter = got.biYPelsPerMeter = 0;
    EXPECT_EQ(std::memcmp(&got, &expected.header->bmiHeader, sizeof got), 0);
    ASSERT_EQ(bits.size(), expected.bits.size());
    EXPECT_EQ(std::memcmp(bits.get(), expected.bits.get(), bits.size()), 0);
}

struct JpegFiles {
    JpegFiles() {
        // Widths of 21 and 10 give rows that need padding, and neither size fills whole 8 x 8
        // blocks at the right and bottom edges.
        RawImage colour = Blocks(21, 13, 3, JCS_RGB);
        RawImage grey = Blocks(10, 9, 1, JCS_GRAYSCALE);
        jpegtest::JpegOptions dense;
        dense.densityUnit = 2; // dots per centimetre
        dense.xDensity = 37;
        dense.yDensity = 37;
        folder.WriteFile("colour.jpg", AsString(EncodeJpeg(colour)));
        folder.WriteFile("grey.jpg", AsString(EncodeJpeg(grey)));
        folder.WriteFile("dense.jpg", AsString(EncodeJpeg(colour, dense)));
        // Plain text, which drives the loaders' refusal paths.
        folder.WriteFile("text.jpg", "not a JPEG file");
    }
    std::wstring Path(const char* name) const { return folder.Wide(name); }
    TempFolder folder;
};

} // namespace

TEST(JPEGFormatLoaderTest, AsyncLoadOnTheCallersThreadMatchesTheWholeImageDecoder) {
    JpegFiles files;
    for (const char* name : {"colour.jpg", "grey.jpg"}) {
        QVTJPEG::LoadJPEGAsync loader;
        ASSERT_TRUE(loader.Initialize(files.Path(name)).IsSuccess());
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        ASSERT_TRUE(loader.Load(header, bits).IsSuccess()) << name;
        // The grey file is also handed out as 24-bit, so both files compare against the 24-bit
        // reference.
        EXPECT_EQ(header->bmiHeader.biBitCount, 24) << name;
        ExpectSameImage(WholeImage(files.Path(name)), header, bits);

        // A decompressor runs once: the library refuses to start it again.
        std::shared_ptr<BITMAPINFO> again;
        PixelBuffer againBits;
        EXPECT_EQ(loader.Load(again, againBits).Code(), QVTJPEG::AsyncRequestFailed);
    }
}

TEST(JPEGFormatLoaderTest, AsyncLoadOnThePoolMatchesTheWholeImageDecoder) {
    JpegFiles files;
    CompletionProbe<QVTJPEG::JPEGFormat> probe;
    QVTJPEG::LoadJPEGAsync loader;
    ASSERT_TRUE(loader.Initialize(files.Path("colour.jpg")).IsSuccess());
    // With a handler record added, the decoded image reaches the probe from a pool thread.
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(1));
    // The probe's fields are written on the worker thread, so they are read here under its mutex.
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_TRUE(probe.typed);
    EXPECT_EQ(probe.code, 0);
    EXPECT_NE(probe.thread, GetCurrentThreadId());
    ExpectSameImage(WholeImage(files.Path("colour.jpg")), probe.header, probe.bits);
}

TEST(JPEGFormatLoaderTest, RowStepsReadOneScanlineEach) {
    JpegFiles files;
    QVTJPEG::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTJPEG::OpenImageRecord(files.Path("colour.jpg"), handle).IsSuccess());
    ASSERT_TRUE(QVTJPEG::StartDecode(handle).IsSuccess());
    int steps = 0;
    bool done = false;
    // The cap of 100 ends the loop if done never comes.
    while (!done && steps < 100) {
        ASSERT_TRUE(QVTJPEG::DecodeRows(handle, done).IsSuccess());
        ++steps;
    }
    // One step per scanline, since the colour image is 13 rows high.
    EXPECT_EQ(steps, 13);
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTJPEG::FinishDecode(handle, header, bits).IsSuccess());
    ExpectSameImage(WholeImage(files.Path("colour.jpg")), header, bits);
    QVTJPEG::CloseImage(handle);
    EXPECT_EQ(QVTJPEG::ValidateImageHandle(handle).Code(), QVTJPEG::InvalidHandle);
}

TEST(JPEGFormatLoaderTest, ScanlineThatDoesNotComeFailsTheRowStep) {
    JpegFiles files;
    QVTJPEG::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTJPEG::OpenImageRecord(files.Path("colour.jpg"), handle).IsSuccess());
    ASSERT_TRUE(QVTJPEG::StartDecode(handle).IsSuccess());
    // With a limit of 0, the very first jpeg_read_scanlines call returns no row, and DecodeRows
    // reports this as LoadFailed.
    jpegframes::ScanlinesStopAfter stop(0);
    bool done = false;
    EXPECT_EQ(QVTJPEG::DecodeRows(handle, done).Code(), QVTJPEG::LoadFailed);
    QVTJPEG::CloseImage(handle);
}

TEST(JPEGFormatLoaderTest, StepwiseHeaderCarriesTheFileDensity) {
    JpegFiles files;
    QVTJPEG::LoadJPEGAsync loader;
    ASSERT_TRUE(loader.Initialize(files.Path("dense.jpg")).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    // The file's 37 dots per centimetre reach the header as 3700 per metre.
    EXPECT_EQ(header->bmiHeader.biXPelsPerMeter, 3700);
    EXPECT_EQ(header->bmiHeader.biYPelsPerMeter, 3700);
}

TEST(JPEGFormatLoaderTest, ImageClosedHalfwayIsReleased) {
    JpegFiles files;
    QVTJPEG::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTJPEG::OpenImageRecord(files.Path("colour.jpg"), handle).IsSuccess());
    ASSERT_TRUE(QVTJPEG::StartDecode(handle).IsSuccess());
    bool done = false;
    ASSERT_TRUE(QVTJPEG::DecodeRows(handle, done).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    // Closing in the middle of a decode drops the record from the shared image map, so the handle
    // is no longer accepted.
    QVTJPEG::CloseImage(handle);
    EXPECT_EQ(QVTJPEG::FinishDecode(handle, header, bits).Code(), QVTJPEG::InvalidHandle);
    EXPECT_TRUE(jpegImageMap().find(handle) == jpegImageMap().end());
}

TEST(JPEGFormatLoaderTest, OpenRefusesWhatIsNotAJpegImage) {
    JpegFiles files;
    QVTJPEG::ImageHandle handle = nullptr;
    EXPECT_EQ(QVTJPEG::OpenImageRecord(files.Path("text.jpg"), handle).Code(),
              QVTJPEG::ExceptionCaught); // the library's error exit
    // A failed open leaves the handle at null.
    EXPECT_EQ(handle, nullptr);

    QVTJPEG::LoadJPEGAsync loader;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ReturnStatusPoolPtr status = loader.Load(header, bits); // before Initialize
    // Load before Initialize reports OutOfMemory, with LoadFailed and a further failure nested
    // inside it.
    ASSERT_EQ(status.Code(), QVTJPEG::OutOfMemory);
    ASSERT_EQ(status->inner.Code(), QVTJPEG::LoadFailed);
    EXPECT_FALSE(status->inner->inner.IsSuccess());
}

TEST(JPEGFormatLoaderTest, InitializeAndSynchronousLoad) {
    JpegFiles files;
    QVTJPEG::LoadJPEG loader;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    EXPECT_EQ(loader.Load(header, bits).Code(), QVTJPEG::NotInitialized);
    // Initialize gives a distinct code for a missing file, a non-JPEG file and a second call. The
    // failed attempts still leave the loader open to a later successful one.
    EXPECT_EQ(loader.Initialize(files.Path("none.jpg")).Code(), QVTJPEG::InvalidFile);
    EXPECT_EQ(loader.Initialize(files.Path("text.jpg")).Code(), QVTJPEG::NotJPEGFile);
    ASSERT_TRUE(loader.Initialize(files.Path("grey.jpg")).IsSuccess());
    EXPECT_EQ(loader.Initialize(files.Path("colour.jpg")).Code(), QVTJPEG::AlreadyInitialized);
    ASSERT_TRUE(loader.Load(header, bits).IsSuccess());
    Image whole = WholeImage(files.Path("grey.jpg"));
    // Unlike the step-wise path, the synchronous header is compared whole, densities included.
    EXPECT_EQ(std::memcmp(header.get(), whole.header.get(), sizeof(BITMAPINFO)), 0);
}

TEST(JPEGFormatLoaderTest, ModuleNamesReachTheFrame) {
    // Pins behaviour of module-level names reached from the frame: pool result 7 maps to
    // InternalError, and a null thread argument returns 1. The test's pool accessor is the same
    // object as the frame's, and the image map lock's count is 20.
    EXPECT_EQ(QVTJPEG::PoolResultToStatus(static_cast<ThreadPoolResult>(7)).Code(),
              QVTJPEG::InternalError);
    EXPECT_EQ(QVTJPEG::WorkerThreadProc(nullptr), 1u);
    QVTJPEG::LoadJPEG synchronous;
    QVTJPEG::OnJobFinished(&synchronous);
    EXPECT_EQ(&jpegThreadPool(), &QVTJPEG::JPEGFrame::WorkerPool());
    EXPECT_EQ(jpegImageMapLock().Count(), 20);
}
