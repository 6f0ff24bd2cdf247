/*
 * Tests the fixed-image loaders for JPEG, TIFF and BMP, which decode the whole file at the first
 * region or image request, whatever region or resolution is asked, and then keep those pixels.
 * Each LoaderKind supplies a factory, a 100 by 80 file and the module's LoadFromFile, against
 * which ExpectWholeImage compares bytes. The tests cover header probes before decoding, the
 * clamping and refusal of regions, naming or Initialize only until a decode, CopyFrom, and
 * asynchronous loads. Callbacks run on a worker, or on the caller's thread once the image is
 * decoded. A pending load holds a lock that makes other calls fail with InternalError.
 */
#include "tests/support/BmpTestImages.h"
#include "tests/support/JpegTestImages.h"
#include "tests/support/TiffTestImages.h"
#include "tests/support/TempFolder.h"

#include "foundation/io/QuorMemory.h"
#include "imaging/loaders/FixedImageLoader.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/JPEGFormatLoader.h"
#include "imaging/tiff/TIFFDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace QVTImaging;

namespace {

// Size of every fixture file; each whole-image decode must come back at exactly this size.
constexpr int kWidth = 100;
constexpr int kHeight = 80;

ImageRectangle Rect(double x0, double y0, double x1, double y1) {
    // Builds a rectangle from its minimum corner and its maximum corner, in that order.
    return ImageRectangle(XYBox<XYPair<double>>(XYPair<double>(x0, y0), XYPair<double>(x1, y1)));
}

ImageResolution Resolution(double scale, int level) {
    // The fixed loaders report scale 1 and level 0 whatever resolution is passed in.
    ImageResolution resolution;
    resolution.SetScale(scale);
    resolution.SetLevel(level);
    return resolution;
}

// Compares all four corners as exact doubles.
void ExpectRect(const ImageRectangle& rect, double x0, double y0, double x1, double y1) {
    EXPECT_DOUBLE_EQ(rect.min.x, x0);
    EXPECT_DOUBLE_EQ(rect.min.y, y0);
    EXPECT_DOUBLE_EQ(rect.max.x, x1);
    EXPECT_DOUBLE_EQ(rect.max.y, y1);
}

std::string ToString(const std::vector<BYTE>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string JpegFile(int width, int height, int components) {
    // Grey for one component, RGB otherwise.
    jpegtest::RawImage image{
        width, height, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB, {}};
    image.samples.resize(static_cast<std::size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                image.At(x, y)[c] = static_cast<BYTE>(x * 2 + y * 3 + c * 50);
    // Each sample is x * 2 + y * 3 + c * 50 cast to BYTE, which keeps only the low eight bits. At
    // (99, 79), component 2 gives 535, stored as 23.
    return ToString(jpegtest::EncodeJpeg(image));
}

std::string BmpFile(int width, int height) {
    return bmptest::MakeBmp(bmptest::TrueColourImage(width, height, 24));
}

std::string TiffFile(int width, int height) {
    // The TIFF is built in a scratch folder that goes away when this call returns; only its bytes
    // are kept.
    tifftest::TempFolder scratch;
    tifftest::TiffLayout layout;
    layout.width = static_cast<std::uint32_t>(width);
    layout.height = static_cast<std::uint32_t>(height);
    const std::vector<std::uint8_t> bytes = tifftest::TiffBytes(scratch, layout);
    return std::string(bytes.begin(), bytes.end());
}

// One whole-image loader kind: how to make it, a 100 x 80 file of its format, and the
// module's own decode to compare with.
struct LoaderKind {
    const char* name;
    ImageTypes type;
    const char* fileName;
    // Makes a loader that is not yet named; both SetUp and Opened call it.
    std::function<std::shared_ptr<ImageLoader>()> make;
    std::function<std::string()> file;
    std::function<ReturnStatusPoolPtr(const std::wstring&, std::shared_ptr<BITMAPINFO>&,
                                      PixelBuffer&)>
        decode;
    int fileBits; // bits per pixel the module reports from the file's header
};

// Each entry's decode is the module's own whole-file LoadFromFile, the reference for
// ExpectWholeImage.
const LoaderKind kKinds[] = {
    {"JPEG", ImageTypeJPEG, "image.jpg", [] { return std::make_shared<FixedJPEGImageLoader>(); },
     [] { return JpegFile(kWidth, kHeight, 3); }, &QVTJPEG::LoadFromFile, 24},
    {"TIFF", ImageTypeTIFF, "image.tif", [] { return std::make_shared<FixedTIFFImageLoader>(); },
     [] { return TiffFile(kWidth, kHeight); }, &QVTTIFF::LoadFromFile, 24},
    {"BMP", ImageTypeBMP, "image.bmp", [] { return std::make_shared<FixedBMPImageLoader>(); },
     [] { return BmpFile(kWidth, kHeight); }, &QVTBMP::LoadFromFile, 24},
};

// Lets gtest print a parameter by its name.
void PrintTo(const LoaderKind& kind, std::ostream* out) {
    *out << kind.name;
}

class FixedImageLoaderTest : public ::testing::TestWithParam<LoaderKind> {
protected:
    // Writes this kind's file, keeps its path and makes a loader without naming it, so tests can
    // start from a fresh loader; Opened gives a named one.
    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        folder.WriteFile(GetParam().fileName, GetParam().file());
        path = folder.Wide(GetParam().fileName);
        loader = GetParam().make();
        ASSERT_TRUE(loader);
    }

    // A loader opened by name on the fixture file.
    std::shared_ptr<ImageLoader> Opened() {
        // Returns a new loader on each call, named to the fixture file but not decoded.
        std::shared_ptr<ImageLoader> made = GetParam().make();
        EXPECT_TRUE(made->SetFileName(path).IsSuccess());
        return made;
    }

    // The step-wise decode of the asynchronous loads may choose another depth than the
    // whole-image decode (TIFF RGB files), so only the size is compared.
    void ExpectWholeImageSize(const ImageBitmap& bitmap) {
        // Covers must hold for the bitmap's pixel data size, so the buffer has room for every
        // pixel byte.
        EXPECT_EQ(bitmap.Width(), kWidth);
        EXPECT_EQ(bitmap.Height(), kHeight);
        EXPECT_TRUE(bitmap.Buffer().Covers(bitmap.GetPixelDataSize()));
    }

    void ExpectWholeImage(const ImageBitmap& bitmap) {
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        // Decodes the file again with the module, then requires the same width, height and depth
        // and identical pixel bytes.
        ASSERT_TRUE(GetParam().decode(path, header, bits).IsSuccess());
        ASSERT_EQ(bitmap.Width(), header->bmiHeader.biWidth);
        ASSERT_EQ(bitmap.Height(), header->bmiHeader.biHeight);
        ASSERT_EQ(bitmap.BitCount(), header->bmiHeader.biBitCount);
        ASSERT_TRUE(bits.Covers(bitmap.GetPixelDataSize()));
        EXPECT_EQ(std::memcmp(bitmap.Bits(), bits.get(), bitmap.GetPixelDataSize()), 0);
    }

    TempFolder folder;
    std::wstring path;
    std::shared_ptr<ImageLoader> loader;
    ImageBitmap bitmap;
    ImageRectangle rect;
    // Starts at (-7, -7) so the checks can see GetBitmap overwrite it with (0, 0).
    XYPair<int> offset{-7, -7};
    ImageResolution resolution;
};

TEST_P(FixedImageLoaderTest, AnswersItsTypeAndDecodesNeitherRegionsNorResolutions) {
    EXPECT_EQ(loader->GetImageType(), GetParam().type);
    EXPECT_FALSE(loader->SupportsRegions());
    EXPECT_FALSE(loader->SupportsResolutions());
    // SetOnDemand(true) is ignored, and IsOnDemand stays false.
    loader->SetOnDemand(true);
    EXPECT_FALSE(loader->IsOnDemand());
}

TEST_P(FixedImageLoaderTest, FreshLoaderHandsOutAnEmptyBitmapAndRegion) {
    // A loader with no file succeeds with null pixels and a rectangle from (1, 1) to (0, 0), whose
    // minimum lies past its maximum.
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    EXPECT_EQ(bitmap.Bits(), nullptr);
    ExpectRect(rect, 1, 1, 0, 0);
    EXPECT_EQ(offset, XYPair<int>(0, 0));
    EXPECT_DOUBLE_EQ(resolution.GetScale(), 1.0);
    EXPECT_EQ(resolution.GetLevel(), 0);
}

TEST_P(FixedImageLoaderTest, FirstRegionRequestDecodesTheWholeFileAndClampsTheRegion) {
    loader = Opened();
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(kWidth, kHeight));
    // Before any decode, the size and depth come from the file's header.
    EXPECT_EQ(loader->GetBitsPerPixel(), GetParam().fileBits);

    // Asked for (10, 10) to (500, 500) at scale 0.5, level 2. The whole image is decoded, the
    // maximum clamps to the last pixel (99, 79), and the resolution is reported as scale 1, level
    // 0.
    ASSERT_TRUE(loader->LoadRegion(Rect(10, 10, 500, 500), Resolution(0.5, 2)).IsSuccess());
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImage(bitmap);
    ExpectRect(rect, 10, 10, kWidth - 1, kHeight - 1);
    EXPECT_EQ(offset, XYPair<int>(0, 0));
    EXPECT_DOUBLE_EQ(resolution.GetScale(), 1.0);
    EXPECT_EQ(resolution.GetLevel(), 0);
    // After decoding the depth is the decoded image's.
    EXPECT_EQ(loader->GetBitsPerPixel(), bitmap.BitCount());
    // Decoding does not change the size.
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(kWidth, kHeight));
}

TEST_P(FixedImageLoaderTest, RegionsAreClampedOrRefused) {
    loader = Opened();
    // NaN corners show how the loader treats a value that compares unordered.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        ImageRectangle requested;
        std::int32_t code;
        ImageRectangle reported;
    };
    // A NaN minimum becomes 0 and negative corners clamp to 0. Zero width with some height, as in
    // (0, 0) to (0, 30), is accepted, while (5, 5) to (5, 5) is refused. A maximum below the
    // minimum on either axis is refused, including a NaN maximum taken as 0 against a minimum of
    // 50. The wholly outside region clamps to (0, 0, 0, 0) and is accepted, so the single-pixel
    // refusal looks at the corners as requested.
    const Case cases[] = {
        {Rect(-5, -5, 20, 20), 0, Rect(0, 0, 20, 20)},
        {Rect(nan, 3, 20, 30), 0, Rect(0, 3, 20, 30)},
        {Rect(0, 0, 0, 30), 0, Rect(0, 0, 0, 30)},       // one column
        {Rect(-50, -50, -10, -10), 0, Rect(0, 0, 0, 0)}, // wholly outside: the corner pixel
        {Rect(5, 5, 5, 5), InvalidParameter, {}},        // a single pixel
        {Rect(30, 30, 10, 10), InvalidParameter, {}},    // reversed on both axes
        {Rect(30, 5, 10, 40), InvalidParameter, {}},     // reversed on x only
        {Rect(5, 40, 30, 10), InvalidParameter, {}},     // reversed on y only
        {Rect(50, 5, nan, 40), InvalidParameter, {}},    // max becomes 0, below min
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.requested.min.x << "," << c.requested.min.y << " - "
                                        << c.requested.max.x << "," << c.requested.max.y);
        // A refused region leaves the previous one standing.
        ASSERT_TRUE(loader->LoadRegion(Rect(1, 2, 3, 4), Resolution(1.0, -1)).IsSuccess());
        // Each case first sets (1, 2) to (3, 4), so a refused case shows that rectangle still in
        // place.
        ReturnStatusPoolPtr status = loader->LoadRegion(c.requested, Resolution(1.0, -1));
        EXPECT_EQ(status.Code(), c.code);
        ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
        if (c.code == 0)
            ExpectRect(rect, c.reported.min.x, c.reported.min.y, c.reported.max.x,
                       c.reported.max.y);
        else
            ExpectRect(rect, 1, 2, 3, 4);
        // Whatever the region, the bitmap holds the whole image.
        EXPECT_EQ(bitmap.Width(), kWidth);
    }
}

TEST_P(FixedImageLoaderTest, WholeImageLoadReportsWidthAndHeightAsMaximumCorner) {
    loader = Opened();
    // A whole-image load reports its maximum corner as (100, 80), the width and height. Region
    // loads instead clamp to the last pixel, (99, 79).
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImage(bitmap);
    ExpectRect(rect, 0, 0, kWidth, kHeight);

    // The resolution form ignores its resolution and hands out the same pixels.
    std::shared_ptr<ImageLoader> other = Opened();
    // A second loader is used so that this decode is its first.
    ASSERT_TRUE(other->LoadImage(Resolution(0.5, 2)).IsSuccess());
    ImageBitmap second;
    ASSERT_TRUE(other->GetBitmap(second, rect, offset, resolution).IsSuccess());
    ExpectWholeImage(second);
    ExpectRect(rect, 0, 0, kWidth, kHeight);
    EXPECT_DOUBLE_EQ(resolution.GetScale(), 1.0);
}

TEST_P(FixedImageLoaderTest, FileNameIsReplaceableUntilDecoded) {
    // Naming a file that does not exist succeeds, and its size then reads as (0, 0).
    EXPECT_TRUE(loader->SetFileName(folder.Wide("missing.img")).IsSuccess());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(0, 0));
    ASSERT_TRUE(loader->SetFileName(path).IsSuccess());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(kWidth, kHeight));
    ASSERT_TRUE(loader->LoadImage().IsSuccess());

    // After a decode the file name is fixed, so naming another file gives AlreadyInitialized.
    EXPECT_EQ(loader->SetFileName(folder.Wide("other.img")).Code(), AlreadyInitialized);
    ASSERT_TRUE(loader->LoadImage().IsSuccess()); // nothing to open: the pixels stayed
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImage(bitmap);
}

// A file whose header cannot be read is probed once: its size and depth stay unknown until
// another file is named or the file is decoded.
TEST_P(FixedImageLoaderTest, FailedHeaderProbeIsRememberedForTheFile) {
    // This content is not an image, so the header probe of late.img fails.
    folder.WriteFile("late.img", "not an image");
    const std::wstring late = folder.Wide("late.img");
    ASSERT_TRUE(loader->SetFileName(late).IsSuccess());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(0, 0));
    EXPECT_EQ(loader->GetBitsPerPixel(), 0);
    // The same name now holds a valid file, but size and depth stay 0 because the failed probe is
    // kept for that name.
    folder.WriteFile("late.img", GetParam().file());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(0, 0));
    EXPECT_EQ(loader->GetBitsPerPixel(), 0);

    // Naming another file and then late.img again clears the kept failure, so the next probe reads
    // the valid file.
    ASSERT_TRUE(loader->SetFileName(path).IsSuccess());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(kWidth, kHeight));
    ASSERT_TRUE(loader->SetFileName(late).IsSuccess());
    EXPECT_EQ(loader->GetBitsPerPixel(), GetParam().fileBits);
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(kWidth, kHeight));
}

TEST_P(FixedImageLoaderTest, MissingFileFailsWithTheStreamsCause) {
    ASSERT_TRUE(loader->SetFileName(folder.Wide("missing.img")).IsSuccess());
    ReturnStatusPoolPtr status = loader->LoadRegion(Rect(0, 0, 10, 10), Resolution(1.0, -1));
    // ImageLoadFailed carries the stream's code as its inner record, which must lie between 19000
    // and 19999.
    EXPECT_EQ(status.Code(), ImageLoadFailed);
    ASSERT_TRUE(status.get() != nullptr);
    EXPECT_GE(status->inner.Code(), 19000);
    EXPECT_LT(status->inner.Code(), 20000);
    // The failed load leaves the size and depth unknown and the loader not decoded.
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(0, 0));
    EXPECT_EQ(loader->GetBitsPerPixel(), 0);
    // Not loaded, so it may be retried with the right file.
    ASSERT_TRUE(loader->SetFileName(path).IsSuccess());
    EXPECT_TRUE(loader->LoadImage().IsSuccess());
}

TEST_P(FixedImageLoaderTest, InitializeDecodesAStreamOnce) {
    const std::string bytes = GetParam().file();
    std::vector<BYTE> data(bytes.begin(), bytes.end());
    // The memory stream reads the vector's bytes, which outlive the stream within this test.
    QuorIO::QuorMemory stream(data.data(), static_cast<std::uint32_t>(data.size()));
    ASSERT_TRUE(loader->Initialize(stream).IsSuccess());
    EXPECT_EQ(loader->GetImageSize(), XYPair<unsigned int>(kWidth, kHeight));
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImage(bitmap);

    QuorIO::QuorMemory again(data.data(), static_cast<std::uint32_t>(data.size()));
    // Once a stream has been decoded, a second Initialize is refused.
    EXPECT_EQ(loader->Initialize(again).Code(), AlreadyInitialized);

    std::shared_ptr<ImageLoader> named = Opened();
    // A loader that has only been named also refuses Initialize with AlreadyInitialized.
    EXPECT_EQ(named->Initialize(again).Code(), AlreadyInitialized);
}

TEST_P(FixedImageLoaderTest, UndecodableStreamFailsWithTheModulesCause) {
    // 64 bytes of 0x5A, expected to be refused by each module's decoder; the loader wraps the
    // module's nonzero code inside ImageLoadFailed.
    std::vector<BYTE> data(64, 0x5A);
    QuorIO::QuorMemory stream(data.data(), static_cast<std::uint32_t>(data.size()));
    ReturnStatusPoolPtr status = loader->Initialize(stream);
    EXPECT_EQ(status.Code(), ImageLoadFailed);
    ASSERT_TRUE(status.get() != nullptr);
    EXPECT_NE(status->inner.Code(), 0);
}

TEST_P(FixedImageLoaderTest, CopyFromTakesOwnCopiesOfTheDecodedImage) {
    std::shared_ptr<ImageLoader> source = Opened();
    ASSERT_TRUE(source->LoadRegion(Rect(5, 6, 20, 30), Resolution(1.0, -1)).IsSuccess());
    ImageBitmap sourceBitmap;
    ASSERT_TRUE(source->GetBitmap(sourceBitmap, rect, offset, resolution).IsSuccess());

    // Only the cast matching this parameter's kind is non-null. The source comes from the same
    // factory, so its cast matches too.
    auto* copy = dynamic_cast<FixedJPEGImageLoader*>(loader.get());
    auto* tiff = dynamic_cast<FixedTIFFImageLoader*>(loader.get());
    auto* bmp = dynamic_cast<FixedBMPImageLoader*>(loader.get());
    ReturnStatusPoolPtr status;
    if (copy != nullptr)
        status = copy->CopyFrom(*dynamic_cast<FixedJPEGImageLoader*>(source.get()));
    else if (tiff != nullptr)
        status = tiff->CopyFrom(*dynamic_cast<FixedTIFFImageLoader*>(source.get()));
    else
        status = bmp->CopyFrom(*dynamic_cast<FixedBMPImageLoader*>(source.get()));
    ASSERT_TRUE(status.IsSuccess());
    // The source is destroyed before the copy is read, so the copy must hold pixels of its own.
    source.reset();

    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImage(bitmap);
    // The two buffers share no storage.
    EXPECT_FALSE(bitmap.Buffer().SharesWith(sourceBitmap.Buffer()));
    // A copied loader counts as decoded and refuses a new file name.
    EXPECT_EQ(loader->SetFileName(path).Code(), AlreadyInitialized);
}

// ---------------------------------------------------------------------------------------------
// Asynchronous loads

// Records the completion of an asynchronous request.
struct Completion {
    // The mutex guards every field below, and changed wakes WaitForCall once calls grows.
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool success = false;
    ImageLoader* loader = nullptr;
    std::thread::id thread;
    // What GetBitmap answered inside the callback.
    std::int32_t bitmapCode = -1;
    LONG bitmapWidth = 0;

    // Calls GetBitmap from inside the callback before taking the mutex. It then records the
    // outcome, the loader and the thread, and wakes any waiters.
    static void Callback(bool success, ImageLoader* loader, void* userData) {
        auto* self = static_cast<Completion*>(userData);
        ImageBitmap bitmap;
        ImageRectangle rect;
        XYPair<int> offset;
        ImageResolution resolution;
        const std::int32_t code = loader->GetBitmap(bitmap, rect, offset, resolution).Code();
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->calls;
        self->success = success;
        self->loader = loader;
        self->thread = std::this_thread::get_id();
        self->bitmapCode = code;
        self->bitmapWidth = bitmap.Width();
        self->changed.notify_all();
    }

    // Waits up to 20 seconds. A false result lets the ASSERT end the test instead of hanging.
    bool WaitForCall() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return calls > 0; });
    }
};

TEST_P(FixedImageLoaderTest, AsyncWholeImageLoadCompletesOnAWorker) {
    loader = Opened();
    Completion done;
    ASSERT_TRUE(loader->LoadImageAsync(&Completion::Callback, &done).IsSuccess());
    ASSERT_TRUE(done.WaitForCall());
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.success);
    EXPECT_EQ(done.loader, loader.get());
    // The callback ran on a thread other than the test's.
    EXPECT_NE(done.thread, std::this_thread::get_id());
    // GetBitmap inside the callback gave code 0 and the full 100-pixel width.
    EXPECT_EQ(done.bitmapCode, 0);
    EXPECT_EQ(done.bitmapWidth, kWidth);

    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImageSize(bitmap);
    ExpectRect(rect, 0, 0, kWidth, kHeight);
    // The lock was given back by the completion.
    EXPECT_TRUE(loader->LoadImage().IsSuccess());
}

TEST_P(FixedImageLoaderTest, AsyncLoadOfADecodedImageCallsBackBeforeReturning) {
    loader = Opened();
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    Completion done;
    // The image is already decoded, so the callback runs on the calling thread before
    // LoadImageAsync returns, and calls can be read without waiting.
    ASSERT_TRUE(
        loader->LoadImageAsync(Resolution(0.25, 3), &Completion::Callback, &done).IsSuccess());
    EXPECT_EQ(done.calls, 1);
    EXPECT_TRUE(done.success);
    EXPECT_EQ(done.thread, std::this_thread::get_id());

    Completion region;
    ASSERT_TRUE(loader
                    ->LoadRegionAsync(Rect(-3, 4, 200, 20), Resolution(1.0, -1),
                                      &Completion::Callback, &region)
                    .IsSuccess());
    EXPECT_EQ(region.calls, 1);
    EXPECT_TRUE(region.success);
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    // The requested (-3, 4) to (200, 20) clamps to (0, 4) to (99, 20).
    ExpectRect(rect, 0, 4, kWidth - 1, 20);
}

TEST_P(FixedImageLoaderTest, AsyncRegionRequestKeepsItsRegionAndAttachesOnGetBitmap) {
    loader = Opened();
    Completion done;
    ASSERT_TRUE(loader
                    ->LoadRegionAsync(Rect(10, 20, 30, 40), Resolution(1.0, -1),
                                      &Completion::Callback, &done)
                    .IsSuccess());
    ASSERT_TRUE(done.WaitForCall());
    EXPECT_TRUE(done.success);
    EXPECT_EQ(done.bitmapCode, 0); // the callback may take the bitmap
    EXPECT_EQ(done.bitmapWidth, kWidth);

    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImageSize(bitmap);
    // The region lies inside the image, so it is reported exactly as asked.
    ExpectRect(rect, 10, 20, 30, 40);
}

TEST_P(FixedImageLoaderTest, AsyncLoadWithoutCallbackDecodesOnTheCallersThread) {
    loader = Opened();
    // With no callback, the decode runs on the caller's thread before the call returns.
    ASSERT_TRUE(loader->LoadImageAsync(nullptr, nullptr).IsSuccess());
    const int bits = loader->GetBitsPerPixel();
    // Decoded, not yet attached: the first whole-image load attaches without reading.
    std::filesystem::remove(folder.Native(GetParam().fileName));
    // The file is gone, so this load can succeed only by attaching pixels that were already
    // decoded.
    ASSERT_TRUE(loader->LoadImage().IsSuccess());
    ASSERT_TRUE(loader->GetBitmap(bitmap, rect, offset, resolution).IsSuccess());
    ExpectWholeImageSize(bitmap);
    EXPECT_EQ(bits, bitmap.BitCount()); // the decoded depth, not the file's
    ExpectRect(rect, 0, 0, kWidth, kHeight);
}

TEST_P(FixedImageLoaderTest, FailedAsyncStartCallsNothingAndCanBeRetried) {
    ASSERT_TRUE(loader->SetFileName(folder.Wide("missing.img")).IsSuccess());
    Completion done;
    ReturnStatusPoolPtr status = loader->LoadImageAsync(&Completion::Callback, &done);
    // Both starts fail at once with ImageLoadFailed for the missing file, and neither calls the
    // callback.
    EXPECT_EQ(status.Code(), ImageLoadFailed);
    status = loader->LoadRegionAsync(Rect(0, 0, 5, 5), Resolution(1.0, -1), &Completion::Callback,
                                     &done);
    EXPECT_EQ(status.Code(), ImageLoadFailed);
    EXPECT_EQ(done.calls, 0);

    // The lock was given back; the decoder never took the missing path.
    ASSERT_TRUE(loader->SetFileName(path).IsSuccess());
    // The retry with the right file starts, which shows the failed starts left no lock held.
    ASSERT_TRUE(loader->LoadImageAsync(&Completion::Callback, &done).IsSuccess());
    ASSERT_TRUE(done.WaitForCall());
    EXPECT_TRUE(done.success);
    // A short wait gives any stray second callback time to arrive before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(done.calls, 1);
}

TEST_P(FixedImageLoaderTest, PlaceholderOfAFailedAsyncRegionStartIsNotHandedOut) {
    // An empty file is refused by the decoder at the start.
    folder.WriteFile("empty.img", "");
    std::shared_ptr<ImageLoader> empty = GetParam().make();
    ASSERT_TRUE(empty->SetFileName(folder.Wide("empty.img")).IsSuccess());
    Completion done;
    // The empty file is refused at the start with ImageLoadFailed.
    EXPECT_EQ(
        empty->LoadRegionAsync(Rect(0, 0, 5, 5), Resolution(1.0, -1), &Completion::Callback, &done)
            .Code(),
        ImageLoadFailed);
    // The placeholder is there but no decoded image: nothing is handed out.
    EXPECT_EQ(empty->GetBitmap(bitmap, rect, offset, resolution).Code(), InternalError);
}

// Names each instantiated test after its format.
INSTANTIATE_TEST_SUITE_P(Formats, FixedImageLoaderTest, ::testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<LoaderKind>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------------------
// Format-specific cases

TEST(FixedImageLoader, GreyJpegReportsItsComponentsBeforeDecodingAndTheDibAfter) {
    TempFolder folder;
    folder.WriteFile("grey.jpg", JpegFile(40, 30, 1));
    FixedJPEGImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(folder.Wide("grey.jpg")).IsSuccess());
    // A grey JPEG reports 8 bits from its header before decoding and 24 after, the depth of the
    // decoded DIB.
    EXPECT_EQ(loader.GetBitsPerPixel(), 8);
    EXPECT_EQ(loader.GetImageSize(), XYPair<unsigned int>(40, 30));
    ASSERT_TRUE(loader.LoadImage().IsSuccess());
    EXPECT_EQ(loader.GetBitsPerPixel(), 24);
}

TEST(FixedImageLoader, TruncatedBmpFailsItsAsyncDecodeThroughTheCallback) {
    TempFolder folder;
    std::string bytes = BmpFile(50, 40);
    // Only the first half of the file remains.
    bytes.resize(bytes.size() / 2);
    folder.WriteFile("cut.bmp", bytes);
    FixedBMPImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(folder.Wide("cut.bmp")).IsSuccess());
    Completion done;
    // The start succeeds; the failure arrives later in the callback, with success false.
    ASSERT_TRUE(loader.LoadImageAsync(&Completion::Callback, &done).IsSuccess());
    ASSERT_TRUE(done.WaitForCall());
    EXPECT_FALSE(done.success);
    EXPECT_EQ(done.bitmapCode, 0); // nothing pending: the empty bitmap
    EXPECT_EQ(done.bitmapWidth, 0);

    // The decoder refuses a second start; the ordinary load still reads the file and fails.
    EXPECT_EQ(loader.LoadImageAsync(&Completion::Callback, &done).Code(), ImageLoadFailed);
    // A second async start is refused, and LoadImage still reads the cut file and fails.
    EXPECT_EQ(loader.LoadImage().Code(), ImageLoadFailed);
}

// Holds up the JPEG pool: the blockers' completion callbacks wait until released, so a worker
// that completes a blocker sits in its callback. Jobs are stepped in turn, one scanline a step,
// so the blockers' tiny images complete before a larger image queued after them, whichever
// worker runs them; once one blocker has called back, no worker gets to that image until the
// release.
class JpegPoolBlocker {
public:
    // Two loaders on the same 8 by 8 file, each started with Hold as its callback.
    explicit JpegPoolBlocker(const TempFolder& folder) {
        folder.WriteFile("blocker.jpg", JpegFile(8, 8, 3));
        for (int i = 0; i < 2; ++i) {
            auto loader = std::make_shared<FixedJPEGImageLoader>();
            EXPECT_TRUE(loader->SetFileName(folder.Wide("blocker.jpg")).IsSuccess());
            loaders.push_back(loader);
        }
    }
    // Release runs in the destructor's body, before the members are destroyed, so callbacks
    // waiting in Hold return and the loaders' destruction can finish.
    ~JpegPoolBlocker() { Release(); }

    bool Start() {
        // Stops at the first start that fails.
        for (auto& loader : loaders)
            if (!loader->LoadImageAsync(&JpegPoolBlocker::Hold, this).IsSuccess())
                return false;
        return true;
    }
    // True once a blocker has called back.
    bool WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(mutex);
        // Waits up to 20 seconds for a blocker's callback.
        return changed.wait_for(lock, std::chrono::seconds(20), [this] { return held > 0; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    static void Hold(bool, ImageLoader*, void* userData) {
        auto* self = static_cast<JpegPoolBlocker*>(userData);
        // Counts the call and wakes waiters, then holds the worker until Release. The wait gives
        // up the mutex while blocked, so WaitUntilHeld and Release can lock it.
        std::unique_lock<std::mutex> lock(self->mutex);
        ++self->held;
        self->changed.notify_all();
        self->changed.wait(lock, [self] { return self->released; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    // Number of blocker callbacks entered so far.
    std::size_t held = 0;
    bool released = false;
    // Destroyed first: each waits for its job's callback to return.
    std::vector<std::shared_ptr<FixedJPEGImageLoader>> loaders;
};

TEST(FixedImageLoader, LockHeldByAPendingAsyncLoadTimesOutWithInternalError) {
    TempFolder folder;
    folder.WriteFile("image.jpg", JpegFile(kWidth, kHeight, 3));
    FixedJPEGImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(folder.Wide("image.jpg")).IsSuccess());
    Completion done;
    {
        // The blocker lives only in this block, so its destructor releases any held worker even
        // when an ASSERT leaves early.
        JpegPoolBlocker blocker(folder);
        ASSERT_TRUE(blocker.Start());
        // Queued behind the blockers: the load keeps the lock until it completes.
        ASSERT_TRUE(loader.LoadImageAsync(&Completion::Callback, &done).IsSuccess());
        // Once a blocker has called back, no worker reaches the queued load until the release.
        ASSERT_TRUE(blocker.WaitUntilHeld());

        const auto start = std::chrono::steady_clock::now();
        // LoadImage waits for the lock held by the pending load and gives up with InternalError.
        // At least 900 milliseconds passing shows it waited rather than failing at once.
        EXPECT_EQ(loader.LoadImage().Code(), InternalError);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
        // SetFileName meets the same lock and fails the same way.
        EXPECT_EQ(loader.SetFileName(folder.Wide("other.jpg")).Code(), InternalError);
        // The queued load has not called back yet.
        EXPECT_EQ(done.calls, 0);

        // Releasing the blockers lets a worker reach the queued load, whose callback must report
        // success.
        blocker.Release();
        ASSERT_TRUE(done.WaitForCall());
        EXPECT_TRUE(done.success);
    }
    // The completion gave the lock back.
    EXPECT_TRUE(loader.LoadImage().IsSuccess());
}

} // namespace
