/*
 * Checks the TIFF format loaders. LoadTIFF decodes synchronously. LoadTIFFAsync decodes step by
 * step on the calling thread when no handler is added, or on a pool worker that calls its
 * handlers. The handle functions run the steps in order: OpenImageRecord, StartDecode, DecodeRows
 * repeated until done reports true, FinishDecode, then CloseImage. The step-wise output is
 * compared with the whole-image LoadFromFile decode, including for other orientations. The
 * remaining tests check refusals, truncation, handle lifetime and reuse, closing during a pool
 * decode, and the mapping of pool results to module codes.
 */
#include "imaging/tiff/TIFFFormatLoader.h"
#include "imaging/tiff/TIFFDecoder.h"
#include "imaging/tiff/TIFFMessages.h"

#include "tests/support/FormatTestSupport.h"
#include "tests/support/TiffTestImages.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tifftest;
using formattest::CompletionProbe;
using QVTImaging::PixelBuffer;
using QVTTIFF::LoadTIFF;
using QVTTIFF::LoadTIFFAsync;

namespace {

// A TIFF file in a folder of the test's own.
struct TiffFile {
    // Writes image.tif into the test's own folder on construction; written records whether that
    // worked, so tests can assert it.
    explicit TiffFile(const TiffLayout& layout) : layout(layout) {
        written = WriteTiff(folder.File("image.tif"), layout);
    }
    std::wstring Path() const { return folder.WideFile("image.tif"); }

    TempFolder folder;
    TiffLayout layout;
    bool written = false;
};

struct Image {
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

// The step-wise decode of a file on this thread, through a loader without handlers.
ReturnStatusPoolPtr LoadStepwise(const std::wstring& path, Image& image) {
    LoadTIFFAsync loader;
    ReturnStatusPoolPtr status = loader.Initialize(path);
    if (!status.IsSuccess())
        return status;
    return loader.Load(image.header, image.bits);
}

// The file made for the layout, decoded step-wise and by the whole-image decoder.
void DecodeBothWays(const TiffLayout& layout, Image& stepwise, Image& whole) {
    TiffFile file(layout);
    ASSERT_TRUE(file.written);
    ReturnStatusPoolPtr status = LoadStepwise(file.Path(), stepwise);
    ASSERT_TRUE(status.IsSuccess()) << status.Code();
    ASSERT_TRUE(QVTTIFF::LoadFromFile(file.Path(), whole.header, whole.bits).IsSuccess());
}

// Every pixel of the step-wise decode equals the whole-image decoder's.
void ExpectSamePixels(const Image& stepwise, const Image& whole) {
    const BITMAPINFOHEADER& a = stepwise.header->bmiHeader;
    const BITMAPINFOHEADER& b = whole.header->bmiHeader;
    ASSERT_EQ(a.biWidth, b.biWidth);
    ASSERT_EQ(a.biHeight, b.biHeight);
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(a.biHeight); ++y) {
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(a.biWidth); ++x) {
            const BYTE* p = DibPixel(*stepwise.header, stepwise.bits, x, y);
            const BYTE* q = DibPixel(*whole.header, whole.bits, x, y);
            ASSERT_EQ(std::memcmp(p, q, 3), 0) << x << "," << y;
            if (a.biBitCount == 32) {
                ASSERT_EQ(p[3], q[3]) << x << "," << y;
            }
        }
    }
}

// The failed Initialize calls on missing and non-TIFF files leave the loader uninitialized; only
// the first successful call is taken, and GetPath keeps its path.
TEST(TIFFFormatLoader, InitializeChecksThePathOnce) {
    TiffFile file(TiffLayout{});
    ASSERT_TRUE(file.written);
    WriteBytes(file.folder.File("text.tif"), std::vector<std::uint8_t>(64, 'a'));
    LoadTIFF loader;
    EXPECT_EQ(loader.Initialize(file.folder.WideFile("missing.tif")).Code(), QVTTIFF::InvalidFile);
    EXPECT_EQ(loader.Initialize(file.folder.WideFile("text.tif")).Code(), QVTTIFF::NotTIFFFile);
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    EXPECT_EQ(loader.Initialize(file.Path()).Code(), QVTTIFF::AlreadyInitialized);
    EXPECT_EQ(loader.GetPath(), file.Path());
}

// Load before Initialize gives NotInitialized; the synchronous loader then decodes to 32 bits like
// the whole-image decoder.
TEST(TIFFFormatLoader, SynchronousLoaderDecodesTheWholeFile) {
    TiffFile file(TiffLayout{7, 5, 3, 8, PHOTOMETRIC_RGB, 2});
    LoadTIFF loader;
    Image image;
    EXPECT_EQ(loader.Load(image.header, image.bits).Code(), QVTTIFF::NotInitialized);
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.Load(image.header, image.bits).IsSuccess());
    EXPECT_EQ(image.header->bmiHeader.biBitCount, 32);
    ExpectPixels(*image.header, image.bits, file.layout);
}

// Unlike the whole-image decoder, the step-wise path keeps three samples as 24 bits.
TEST(TIFFFormatLoader, StepwiseRgbDecodesTo24Bits) {
    TiffFile file(TiffLayout{}); // 3 x 2, three 8-bit samples
    Image image;
    ASSERT_TRUE(LoadStepwise(file.Path(), image).IsSuccess());
    const BITMAPINFOHEADER& info = image.header->bmiHeader;
    EXPECT_EQ(info.biBitCount, 24);
    // 3 pixels x 3 bytes = 9, padded to a 12-byte stride, times 2 rows gives 24.
    EXPECT_EQ(info.biSizeImage, 24u); // stride 12: 9 rounded up
    EXPECT_EQ(info.biXPelsPerMeter, 0);
    // Byte 9 is the first padding byte of the bottom row and must be zeroed, not left as garbage.
    EXPECT_EQ(image.bits.get()[9], 0); // padding
    ExpectPixels(*image.header, image.bits, file.layout);
}

struct LayoutCase {
    const char* name;
    TiffLayout layout;
    WORD bitCount;
};

// Strip and tiled files give, step by step, the pixels the whole-image decoder gives.
TEST(TIFFFormatLoader, StepwiseDecodeMatchesTheWholeImageDecoder) {
    // Files with three 8-bit samples give 24 bits; an alpha sample or 16-bit samples give 32 bits.
    // "strip longer than the image" asks for 100 rows per strip in a 4-row file.
    const LayoutCase cases[] = {
        {"strips of 2", TiffLayout{7, 5, 3, 8, PHOTOMETRIC_RGB, 2}, 24},
        {"default strips", TiffLayout{130, 90}, 24},
        {"one strip", TiffLayout{6, 4, 3, 8, PHOTOMETRIC_RGB, 4294967295u}, 24},
        {"strip longer than the image", TiffLayout{6, 4, 3, 8, PHOTOMETRIC_RGB, 100}, 24},
        {"tiled", TiffLayout{70, 41, 3, 8, PHOTOMETRIC_RGB, 0, 32}, 24},
        {"PackBits", TiffLayout{9, 6, 3, 8, PHOTOMETRIC_RGB, 4, 0, COMPRESSION_PACKBITS}, 24},
        {"alpha", TiffLayout{5, 3, 4, 8, PHOTOMETRIC_RGB, 2, 0, COMPRESSION_NONE, true}, 32},
        {"16-bit samples", TiffLayout{5, 4, 3, 16, PHOTOMETRIC_RGB, 3}, 32},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image stepwise;
        Image whole;
        ASSERT_NO_FATAL_FAILURE(DecodeBothWays(c.layout, stepwise, whole));
        EXPECT_EQ(stepwise.header->bmiHeader.biBitCount, c.bitCount);
        ExpectPixels(*stepwise.header, stepwise.bits, c.layout);
        ExpectSamePixels(stepwise, whole);
    }
}

// Rows and columns of files stored in another orientation land where the whole-image decoder
// puts them: for orientations 1 to 4, the stored pixel of the flipped place.
TEST(TIFFFormatLoader, StepwiseDecodeFollowsTheOrientationAsTheWholeImageDecoderDoes) {
    // Orientations 5 to 8 swap rows and columns, so for them only the agreement with the
    // whole-image decoder is checked.
    const struct {
        std::uint16_t orientation;
        bool checkPlaces;
        bool flipColumns;
        bool flipRows;
    } cases[] = {
        {ORIENTATION_TOPLEFT, true, false, false},   {ORIENTATION_TOPRIGHT, true, true, false},
        {ORIENTATION_BOTRIGHT, true, true, true},    {ORIENTATION_BOTLEFT, true, false, true},
        {ORIENTATION_LEFTTOP, false, false, false},  {ORIENTATION_RIGHTTOP, false, false, false},
        {ORIENTATION_RIGHTBOT, false, false, false}, {ORIENTATION_LEFTBOT, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        TiffLayout layout{5, 7, 3, 8, PHOTOMETRIC_RGB, 2};
        layout.orientation = c.orientation;
        Image stepwise;
        Image whole;
        ASSERT_NO_FATAL_FAILURE(DecodeBothWays(layout, stepwise, whole));
        ExpectSamePixels(stepwise, whole);
        if (!c.checkPlaces)
            continue;
        for (std::uint32_t y = 0; y < layout.height; ++y) {
            for (std::uint32_t x = 0; x < layout.width; ++x) {
                // For TOPRIGHT with width 5, the pixel shown at x = 0 is the stored pixel at x =
                // 4.
                const Rgba want = Expected(layout, c.flipColumns ? layout.width - 1 - x : x,
                                           c.flipRows ? layout.height - 1 - y : y);
                const BYTE* pixel = DibPixel(*stepwise.header, stepwise.bits, x, y);
                // DIB pixel bytes are blue, green, red, so byte 2 is red.
                ASSERT_EQ(pixel[2], want.r) << x << "," << y;
                ASSERT_EQ(pixel[1], want.g) << x << "," << y;
                ASSERT_EQ(pixel[0], want.b) << x << "," << y;
            }
        }
    }
}

// 5 rows in strips of 2 give 3 strips, of 2, 2 and 1 rows, so done turns true only on the third
// DecodeRows call.
TEST(TIFFFormatLoader, StripStepsConvertOneStripEach) {
    TiffFile file(TiffLayout{4, 5, 3, 8, PHOTOMETRIC_RGB, 2});
    QVTTIFF::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTTIFF::OpenImageRecord(file.Path(), handle).IsSuccess());
    ASSERT_TRUE(QVTTIFF::StartDecode(handle).IsSuccess());
    const bool expectedDone[] = {false, false, true};
    for (bool expected : expectedDone) {
        // done starts opposite to the expected value, so each call must write it.
        bool done = !expected;
        ASSERT_TRUE(QVTTIFF::DecodeRows(handle, done).IsSuccess());
        EXPECT_EQ(done, expected);
    }
    Image image;
    ASSERT_TRUE(QVTTIFF::FinishDecode(handle, image.header, image.bits).IsSuccess());
    ExpectPixels(*image.header, image.bits, file.layout);
    QVTTIFF::CloseImage(handle);
}

TEST(TIFFFormatLoader, HaltedRecordEndsTheRowsWithHalted) {
    TiffFile file(TiffLayout{4, 6, 3, 8, PHOTOMETRIC_RGB, 2});
    QVTTIFF::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTTIFF::OpenImageRecord(file.Path(), handle).IsSuccess());
    ASSERT_TRUE(QVTTIFF::StartDecode(handle).IsSuccess());
    // The halt flag is set on the record held in tiffImageMap under this handle.
    tiffImageMap().at(handle)->halt = true;
    bool done = false;
    // A halted record ends the rows with ProcessingHalted and sets done, so a loop over DecodeRows
    // stops.
    EXPECT_EQ(QVTTIFF::DecodeRows(handle, done).Code(), QVTTIFF::ProcessingHalted);
    EXPECT_TRUE(done);
    QVTTIFF::CloseImage(handle);
}

// A tiled 40 x 33 file is converted by one DecodeRows call, which reports done at once.
TEST(TIFFFormatLoader, TiledFileIsConvertedInOneRowStep) {
    TiffFile file(TiffLayout{40, 33, 3, 8, PHOTOMETRIC_RGB, 0, 32});
    QVTTIFF::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTTIFF::OpenImageRecord(file.Path(), handle).IsSuccess());
    ASSERT_TRUE(QVTTIFF::StartDecode(handle).IsSuccess());
    bool done = false;
    ASSERT_TRUE(QVTTIFF::DecodeRows(handle, done).IsSuccess());
    EXPECT_TRUE(done);
    Image image;
    ASSERT_TRUE(QVTTIFF::FinishDecode(handle, image.header, image.bits).IsSuccess());
    EXPECT_EQ(image.header->bmiHeader.biBitCount, 24);
    ExpectPixels(*image.header, image.bits, file.layout);
    QVTTIFF::CloseImage(handle);
}

// Palette and grey files are refused by the start step; synchronous mode reports 24021.
TEST(TIFFFormatLoader, ShallowFilesAreRefusedStepwise) {
    const TiffLayout layouts[] = {TiffLayout{6, 3, 1, 8, PHOTOMETRIC_PALETTE},
                                  TiffLayout{6, 3, 1, 8, PHOTOMETRIC_MINISBLACK}};
    for (const TiffLayout& layout : layouts) {
        SCOPED_TRACE(layout.photometric);
        TiffFile file(layout);
        Image image;
        // Step-wise Load only reports AsyncRequestFailed; the DepthTooLow cause shows when
        // StartDecode is called directly.
        EXPECT_EQ(LoadStepwise(file.Path(), image).Code(), QVTTIFF::AsyncRequestFailed);
        EXPECT_FALSE(image.bits);

        QVTTIFF::ImageHandle handle = nullptr;
        ASSERT_TRUE(QVTTIFF::OpenImageRecord(file.Path(), handle).IsSuccess());
        EXPECT_EQ(QVTTIFF::StartDecode(handle).Code(), QVTTIFF::DepthTooLow);
        QVTTIFF::CloseImage(handle);
    }
}

TEST(TIFFFormatLoader, OpeningNonTiffOrMissingFilesFails) {
    TempFolder folder;
    WriteBytes(folder.File("text.tif"), std::vector<std::uint8_t>(64, 'a'));
    QVTTIFF::ImageHandle handle = nullptr;
    EXPECT_EQ(QVTTIFF::OpenImageRecord(folder.WideFile("text.tif"), handle).Code(),
              QVTTIFF::NotTIFFFile);
    ReturnStatusPoolPtr missing = QVTTIFF::OpenImageRecord(folder.WideFile("none.tif"), handle);
    EXPECT_EQ(missing.Code(), QVTTIFF::LoadFailed);
    EXPECT_NE(missing->inner.Code(), 0);
    // The missing-file failure leaves the handle null.
    EXPECT_EQ(handle, nullptr);

    // A loader without a path cannot open its image.
    LoadTIFFAsync loader;
    Image image;
    ReturnStatusPoolPtr status = loader.Load(image.header, image.bits);
    EXPECT_EQ(status.Code(), QVTTIFF::OutOfMemory);
    EXPECT_EQ(status->inner.Code(), QVTTIFF::LoadFailed);
}

// 65536 x 65536 is 2^32 pixels, 0 when multiplied in 32 bits. Opening only reads the header and
// succeeds; StartDecode refuses the size, and DecodeRows after a failed start finds no image data.
TEST(TIFFFormatLoader, HugeSizesAreRefusedBeforeAllocation) {
    TempFolder folder;
    std::vector<std::uint8_t> bytes = TiffBytes(folder, TiffLayout{4, 4, 3, 8, PHOTOMETRIC_RGB, 4});
    ASSERT_TRUE(PatchTag(bytes, TIFFTAG_IMAGEWIDTH, 65536));
    ASSERT_TRUE(PatchTag(bytes, TIFFTAG_IMAGELENGTH, 65536));
    ASSERT_TRUE(PatchTag(bytes, TIFFTAG_ROWSPERSTRIP, 4294967295u));
    WriteBytes(folder.File("huge.tif"), bytes);
    QVTTIFF::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTTIFF::OpenImageRecord(folder.WideFile("huge.tif"), handle).IsSuccess());
    EXPECT_EQ(QVTTIFF::StartDecode(handle).Code(), QVTTIFF::OutOfMemory);
    bool done = false;
    EXPECT_EQ(QVTTIFF::DecodeRows(handle, done).Code(), QVTTIFF::ImageDataNotFound);
    QVTTIFF::CloseImage(handle);
}

// 8 rows in strips of 2 give 4 strips; strip 2, the third, is pointed 10 bytes before the end of
// the file.
TEST(TIFFFormatLoader, TruncatedStripFailsItsRowStep) {
    TempFolder folder;
    std::vector<std::uint8_t> bytes = TiffBytes(folder, TiffLayout{8, 8, 3, 8, PHOTOMETRIC_RGB, 2});
    ASSERT_TRUE(PatchArrayEntry(bytes, TIFFTAG_STRIPOFFSETS, 2,
                                static_cast<std::uint32_t>(bytes.size()) - 10));
    WriteBytes(folder.File("cut.tif"), bytes);
    QVTTIFF::ImageHandle handle = nullptr;
    ASSERT_TRUE(QVTTIFF::OpenImageRecord(folder.WideFile("cut.tif"), handle).IsSuccess());
    ASSERT_TRUE(QVTTIFF::StartDecode(handle).IsSuccess());
    bool done = true;
    // The first two strips convert, so the failure shows only at the step that reaches the moved
    // strip, and that step also sets done.
    for (int strip = 0; strip < 2; ++strip) {
        ASSERT_TRUE(QVTTIFF::DecodeRows(handle, done).IsSuccess());
        EXPECT_FALSE(done);
    }
    EXPECT_EQ(QVTTIFF::DecodeRows(handle, done).Code(), QVTTIFF::LoadFailed);
    EXPECT_TRUE(done);
    QVTTIFF::CloseImage(handle);

    Image image;
    EXPECT_EQ(LoadStepwise(folder.WideFile("cut.tif"), image).Code(), QVTTIFF::AsyncRequestFailed);
}

// A second load of the same object decodes again into fresh bits.
TEST(TIFFFormatLoader, SecondLoadDecodesAgain) {
    TiffFile file(TiffLayout{6, 5, 3, 8, PHOTOMETRIC_RGB, 2});
    LoadTIFFAsync loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    Image first;
    Image second;
    ASSERT_TRUE(loader.Load(first.header, first.bits).IsSuccess());
    const QVTTIFF::ImageHandle handle = loader.GetImageHandle();
    ASSERT_TRUE(loader.Load(second.header, second.bits).IsSuccess());
    EXPECT_EQ(loader.GetImageHandle(), handle);
    EXPECT_FALSE(first.bits.SharesWith(second.bits));
    ExpectPixels(*first.header, first.bits, file.layout);
    ExpectPixels(*second.header, second.bits, file.layout);
}

// Begun RGBA states end once whatever the order of the steps and the close (a second end or
// a leak shows under the sanitizers).
TEST(TIFFFormatLoader, ClosingAfterAnyStepReleasesTheDecoderOnce) {
    TiffFile file(TiffLayout{6, 5, 3, 8, PHOTOMETRIC_RGB, 2});
    // steps picks how far the handle gets before closing: 0 opened only, 1 started, 2 started
    // twice, 3 all rows decoded, 4 finished.
    for (int steps = 0; steps <= 4; ++steps) {
        SCOPED_TRACE(steps);
        QVTTIFF::ImageHandle handle = nullptr;
        ASSERT_TRUE(QVTTIFF::OpenImageRecord(file.Path(), handle).IsSuccess());
        if (steps >= 1) {
            ASSERT_TRUE(QVTTIFF::StartDecode(handle).IsSuccess());
        }
        if (steps >= 2) {
            ASSERT_TRUE(QVTTIFF::StartDecode(handle).IsSuccess()); // begun again
        }
        bool done = false;
        while (steps >= 3 && !done)
            ASSERT_TRUE(QVTTIFF::DecodeRows(handle, done).IsSuccess());
        Image image;
        if (steps >= 4) {
            ASSERT_TRUE(QVTTIFF::FinishDecode(handle, image.header, image.bits).IsSuccess());
        }
        QVTTIFF::CloseImage(handle);
        QVTTIFF::CloseImage(handle); // nothing more happens
        // After the close, the handle is no longer valid for any step.
        EXPECT_EQ(QVTTIFF::ValidateImageHandle(handle).Code(), QVTTIFF::InvalidHandle);
        EXPECT_EQ(QVTTIFF::StartDecode(handle).Code(), QVTTIFF::InvalidHandle);
        if (steps >= 4) {
            ExpectPixels(*image.header, image.bits, file.layout); // the caller keeps its rows
        }
    }
}

// A closed image's handle never names the next image opened.
TEST(TIFFFormatLoader, StaleHandleDoesNotNameANewImage) {
    TiffFile file(TiffLayout{});
    QVTTIFF::ImageHandle first = nullptr;
    ASSERT_TRUE(QVTTIFF::OpenImageRecord(file.Path(), first).IsSuccess());
    QVTTIFF::CloseImage(first);
    QVTTIFF::ImageHandle second = nullptr;
    ASSERT_TRUE(QVTTIFF::OpenImageRecord(file.Path(), second).IsSuccess());
    EXPECT_NE(first, second);
    EXPECT_EQ(QVTTIFF::ValidateImageHandle(first).Code(), QVTTIFF::InvalidHandle);
    QVTTIFF::CloseImage(second);
}

TEST(TIFFFormatLoader, PoolLoadReachesTheHandlersWithTheSamePixels) {
    // 90 rows in strips of 7 give 13 strips, 12 of 7 rows and one of 6.
    TiffFile file(TiffLayout{130, 90, 3, 8, PHOTOMETRIC_RGB, 7});
    CompletionProbe<QVTTIFF::TIFFFormat> probe;
    LoadTIFFAsync loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    Image caller;
    ASSERT_TRUE(loader.Load(caller.header, caller.bits).IsSuccess());
    // The handler runs on a pool worker; the probe's mutex is held while reading the fields that
    // worker wrote.
    ASSERT_TRUE(probe.WaitForCalls(1));
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_TRUE(probe.typed);
    EXPECT_EQ(probe.code, 0);
    EXPECT_NE(probe.thread, GetCurrentThreadId());
    ASSERT_TRUE(probe.header);
    EXPECT_EQ(probe.header->bmiHeader.biBitCount, 24);
    ExpectPixels(*probe.header, probe.bits, file.layout);
    Image whole;
    ASSERT_TRUE(QVTTIFF::LoadFromFile(file.Path(), whole.header, whole.bits).IsSuccess());
    ExpectSamePixels(Image{probe.header, probe.bits}, whole);
}

// Load itself succeeds because the decode is queued; the palette file's DepthTooLow reaches the
// handler instead, with no bits.
TEST(TIFFFormatLoader, PoolLoadPassesTheStepFailureToTheHandlers) {
    TiffFile file(TiffLayout{6, 3, 1, 8, PHOTOMETRIC_PALETTE});
    CompletionProbe<QVTTIFF::TIFFFormat> probe;
    LoadTIFFAsync loader;
    ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
    ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
    Image caller;
    ASSERT_TRUE(loader.Load(caller.header, caller.bits).IsSuccess());
    ASSERT_TRUE(probe.WaitForCalls(1));
    std::lock_guard<std::mutex> lock(probe.mutex);
    EXPECT_EQ(probe.code, QVTTIFF::DepthTooLow);
    EXPECT_FALSE(probe.bits);
}

// Closing the image while a worker decodes it never tears libtiff down under the step.
TEST(TIFFFormatLoader, CloseDuringPoolDecodeIsSafe) {
    // 200 one-row strips give 200 row steps, and closing after 0 to 4 ms lands at different points
    // of the worker's decode.
    TiffFile file(TiffLayout{300, 200, 3, 8, PHOTOMETRIC_RGB, 1});
    for (int round = 0; round < 5; ++round) {
        CompletionProbe<QVTTIFF::TIFFFormat> probe;
        LoadTIFFAsync loader;
        ASSERT_TRUE(loader.Initialize(file.Path()).IsSuccess());
        ASSERT_TRUE(loader.AddHandler(probe.MakeRecord()));
        Image caller;
        ASSERT_TRUE(loader.Load(caller.header, caller.bits).IsSuccess());
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        QVTTIFF::CloseImage(loader.GetImageHandle());
        ASSERT_TRUE(probe.WaitForCalls(1));
        std::lock_guard<std::mutex> lock(probe.mutex);
        if (probe.code == 0) {
            ExpectPixels(*probe.header, probe.bits, file.layout);
        } else {
            // A decode that loses the race to the close ends with InvalidHandle or
            // ImageDataNotFound and never with other codes.
            EXPECT_TRUE(probe.code == QVTTIFF::InvalidHandle ||
                        probe.code == QVTTIFF::ImageDataNotFound)
                << probe.code;
        }
    }
}

// Each named pool result maps to its module code, and an unlisted value such as 7 gives
// InternalError.
TEST(TIFFFormatLoader, PoolResultsMapToTheModuleCodes) {
    EXPECT_TRUE(QVTTIFF::PoolResultToStatus(ThreadPoolSuccess).IsSuccess());
    EXPECT_EQ(QVTTIFF::PoolResultToStatus(ThreadPoolNoWorkerProc).Code(), QVTTIFF::NotInitialized);
    EXPECT_EQ(QVTTIFF::PoolResultToStatus(ThreadPoolOutOfMemory).Code(), QVTTIFF::OutOfMemory);
    EXPECT_EQ(QVTTIFF::PoolResultToStatus(ThreadPoolException).Code(), QVTTIFF::ExceptionCaught);
    EXPECT_EQ(QVTTIFF::PoolResultToStatus(static_cast<ThreadPoolResult>(7)).Code(),
              QVTTIFF::InternalError);
}

} // namespace
