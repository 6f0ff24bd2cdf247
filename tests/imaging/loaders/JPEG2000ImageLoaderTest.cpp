/*
 * Tests JPEG2000ImageLoader against OpenJPEG's decode of a generated three-layer image. The tests
 * cover setup from a file or from a memory stream, region loads into a buffer tracked per block by
 * the LoadedBlockMap, clipping and refusal of rectangles, on-demand decoding at the requested
 * scale, asynchronous loads with completion callbacks, CopyFrom, and the status chains of damaged
 * files. Take collects what GetBitmap hands out and turns it into pixels. ExpectRegion compares
 * those pixels with a crop of the fixture's full decode. RetryWhileLocked repeats a call that
 * meets a pending load at the loader's lock. Callbacks lets a test wait until a given number of
 * completions have arrived.
 */
#include "imaging/loaders/JPEG2000ImageLoader.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "imaging/loaders/JPEG2000ImageLoaderFactory.h"
#include "tests/support/J2KModuleTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace QVTImaging;
using j2kmodule::DifferingPixels;
using j2ktest::Rgb;

// The block-map value expected for blocks decoded with every layer. Other blocks of a filled
// buffer read 1.
constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

// Requests pass inclusive max corners, so Rect(0, 0, 299, 299) asks for 300 by 300 pixels. Handed
// rectangles come back with exclusive ones, such as Rect(0, 0, 300, 300).
ImageRectangle Rect(double minX, double minY, double maxX, double maxY) {
    return ImageRectangle(
        XYBox<XYPair<double>>(XYPair<double>(minX, minY), XYPair<double>(maxX, maxY)));
}

// Every test passes level -1, so only the scale changes between requests.
ImageResolution Resolution(double scale, int level) {
    ImageResolution resolution;
    resolution.SetScale(scale);
    resolution.SetLevel(level);
    return resolution;
}

// What GetBitmap hands out.
struct Handed {
    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset;
    ImageResolution resolution;
    Rgb pixels;
};

Handed Take(ImageLoader& loader) {
    Handed handed;
    // GetBitmap must succeed even when nothing is loaded; in that case the bitmap has no bits and
    // the rectangle is empty.
    EXPECT_TRUE(loader.GetBitmap(handed.bitmap, handed.rectangle, handed.offset, handed.resolution)
                    .IsSuccess());
    handed.pixels = j2kmodule::FromBitmap(handed.bitmap);
    return handed;
}

// The codes of a result chain, effect first.
std::vector<std::int32_t> Chain(const ReturnStatusPoolPtr& status) {
    std::vector<std::int32_t> codes;
    for (ReturnStatusInfo* record = status.get(); record != nullptr; record = record->inner.get())
        codes.push_back(record->code);
    return codes;
}

// Repeats an operation that meets a pending load at the loader's lock until it gets the lock;
// the only failure allowed meanwhile is the lock's time-out. True when it then succeeded.
template <typename Operation> bool RetryWhileLocked(Operation operation) {
    for (;;) {
        const ReturnStatusPoolPtr status = operation();
        if (status.IsSuccess())
            return true;
        // Any chain other than a lone InternalError ends the retry with false. There is no retry
        // limit: a lock that keeps timing out keeps the loop running.
        if (Chain(status) != std::vector<std::int32_t>{InternalError})
            return false;
    }
}

class JPEG2000ImageLoaderTest : public ::testing::Test {
protected:
    // A three-layer image, written to the folder; full holds OpenJPEG's decode of all layers.
    std::wstring MakeImage(int width, int height, int tileSize = 0) {
        bytes = j2kmodule::LayeredJp2(width, height, tileSize);
        full = j2ktest::DecodeWithOpenJpeg(bytes);
        folder.WriteFile("image.jp2", bytes);
        return folder.Wide("image.jp2");
    }

    // The region's pixels are those of the full decode.
    void ExpectRegion(const Handed& handed, int x, int y, int width, int height) {
        EXPECT_EQ(handed.offset, XYPair<int>(x, y));
        // The handed rectangle starts at 0, 0 within the bitmap, and the offset places it in the
        // image.
        EXPECT_EQ(handed.rectangle, Rect(0, 0, width, height));
        EXPECT_EQ(DifferingPixels(handed.pixels, j2ktest::Crop(full, x, y, width, height)), 0);
    }

    TempFolder folder;
    std::string bytes;
    Rgb full;
};

// Before a file is set, the size is 0 by 0. After it is set, a second SetFileName is refused, and
// GetBitmap hands out nothing because no region has been loaded.
TEST_F(JPEG2000ImageLoaderTest, AnswersItsFixedQuestions) {
    JPEG2000ImageLoader loader;
    EXPECT_EQ(loader.GetImageType(), ImageTypeJPEG2000);
    EXPECT_TRUE(loader.SupportsRegions());
    EXPECT_TRUE(loader.SupportsResolutions());
    EXPECT_EQ(loader.GetBitsPerPixel(), 24);
    EXPECT_EQ(loader.GetImageSize(), XYPair<unsigned int>(0, 0));
    // The size is known from the file's header before anything is decoded.
    ASSERT_TRUE(loader.SetFileName(MakeImage(130, 70)).IsSuccess());
    EXPECT_EQ(loader.GetImageSize(), XYPair<unsigned int>(130, 70));
    EXPECT_EQ(loader.SetFileName(L"other.jp2").Code(), AlreadyInitialized);
    const Handed nothing = Take(loader);
    EXPECT_EQ(nothing.bitmap.Bits(), nullptr);
    EXPECT_TRUE(nothing.rectangle.IsEmpty());
}

TEST_F(JPEG2000ImageLoaderTest, FirstRegionFillsTheBufferThenDecodesOnlyMissingBlocks) {
    JPEG2000ImageLoader loader;
    // A 1000 by 600 image gives 16 columns and 10 rows of blocks. That fits 64-pixel blocks, since
    // 1000/64 rounds up to 16 and 600/64 rounds up to 10.
    ASSERT_TRUE(loader.SetFileName(MakeImage(1000, 600)).IsSuccess());
    ASSERT_TRUE(loader.LoadRegion(Rect(0, 0, 299, 299), Resolution(1.0, -1)).IsSuccess());
    const LoadedBlockMap& map = loader.GetLoadedBlockMap();
    ASSERT_EQ(map.Columns(), 16u);
    ASSERT_EQ(map.Rows(), 10u);
    for (std::uint32_t row = 0; row < 10; ++row)
        for (std::uint32_t column = 0; column < 16; ++column)
            EXPECT_EQ(map.At(column, row), column < 5 && row < 5 ? kAllLayers : 1u)
                << column << "," << row;
    ExpectRegion(Take(loader), 0, 0, 300, 300);

    ASSERT_TRUE(loader.LoadRegion(Rect(600, 0, 899, 299), Resolution(1.0, -1)).IsSuccess());
    // The region 600..899 covers columns 600/64 = 9 through 899/64 = 14. Columns 8 and 15 stay at
    // one layer.
    for (std::uint32_t column = 8; column < 16; ++column)
        EXPECT_EQ(map.At(column, 2), column >= 9 && column <= 14 ? kAllLayers : 1u) << column;
    const Handed handed = Take(loader);
    ExpectRegion(handed, 600, 0, 300, 300);
    // Outside on-demand mode, the bitmap comes from the full-resolution buffer, so the scale stays
    // 1.0.
    EXPECT_EQ(handed.resolution.GetScale(), 1.0);
}

TEST_F(JPEG2000ImageLoaderTest, EveryZoomGivesTheFullDecodesPixels) {
    // The zooms include a value above 1 and one that is not a power of two. The buffered result
    // must not depend on any of them.
    for (double zoom : {1.0, 0.5, 0.125, 2.0, 0.3}) {
        JPEG2000ImageLoader loader;
        ASSERT_TRUE(loader.SetFileName(MakeImage(300, 200)).IsSuccess());
        ASSERT_TRUE(loader.LoadRegion(Rect(40, 30, 259, 169), Resolution(zoom, -1)).IsSuccess())
            << zoom;
        // A second region overlapping the first at another zoom.
        ASSERT_TRUE(loader.LoadRegion(Rect(0, 100, 299, 199), Resolution(zoom / 2, -1)).IsSuccess())
            << zoom;
        const Handed handed = Take(loader);
        ExpectRegion(handed, 0, 100, 300, 100);
        // The second load halves the zoom, yet the handed scale is still 1.0.
        EXPECT_EQ(handed.resolution.GetScale(), 1.0) << zoom;
        ASSERT_TRUE(loader.LoadRegion(Rect(40, 30, 259, 169), Resolution(zoom, -1)).IsSuccess());
        ExpectRegion(Take(loader), 40, 30, 220, 140);
    }
}

TEST_F(JPEG2000ImageLoaderTest, ATiledImageGivesTheSamePixels) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(300, 200, 128)).IsSuccess());
    ASSERT_TRUE(loader.LoadRegion(Rect(50, 30, 260, 190), Resolution(1.0, -1)).IsSuccess());
    // Inclusive corners 50..260 and 30..190 give 211 by 161 pixels. The 128-pixel tiles must not
    // change them.
    ExpectRegion(Take(loader), 50, 30, 211, 161);
}

TEST_F(JPEG2000ImageLoaderTest, RegionsAreCutToTheImage) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(100, 80)).IsSuccess());
    // A small image centred in a larger view: the whole image.
    ASSERT_TRUE(loader.LoadRegion(Rect(-150, -110, 249, 189), Resolution(1.0, -1)).IsSuccess());
    ExpectRegion(Take(loader), 0, 0, 100, 80);
    struct Case {
        ImageRectangle requested;
        int x, y, width, height;
    } cases[] = {
        {Rect(-10, 20, 50, 200), 0, 20, 51, 60},
        {Rect(60, 50, 500, 500), 60, 50, 40, 30},
        {Rect(64, 64, 99, 79), 64, 64, 36, 16}, // the blocks of the last row and column
        {Rect(-5.5, 10.7, 20.2, 30.9), 0, 10, 21, 21},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(loader.LoadRegion(c.requested, Resolution(1.0, -1)).IsSuccess()) << c.x;
        ExpectRegion(Take(loader), c.x, c.y, c.width, c.height);
    }
}

TEST_F(JPEG2000ImageLoaderTest, RefusesSinglePixelsAndReversedRectangles) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(100, 80)).IsSuccess());
    // The cases are a zero-area point, a rectangle reversed in both axes, and one reversed only in
    // x, then only in y.
    for (const ImageRectangle& rectangle :
         {Rect(5, 5, 5, 5), Rect(50, 50, 10, 10), Rect(50, 10, 10, 60), Rect(10, 50, 60, 10)})
        EXPECT_EQ(loader.LoadRegion(rectangle, Resolution(1.0, -1)).Code(), InvalidParameter);
}

TEST_F(JPEG2000ImageLoaderTest, AStreamIsDecodedOnceAndServesRegions) {
    MakeImage(120, 90);
    QuorIO::QuorMemory memory;
    std::uint32_t count = static_cast<std::uint32_t>(bytes.size());
    ASSERT_TRUE(memory.WriteValue(bytes.data(), count).IsSuccess());
    // Writing leaves the stream at its end, so it is rewound for Initialize to read from the first
    // byte.
    ASSERT_TRUE(memory.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.Initialize(memory).IsSuccess());
    // After Initialize, both a second Initialize and SetFileName are refused.
    EXPECT_EQ(loader.Initialize(memory).Code(), AlreadyInitialized);
    EXPECT_EQ(loader.SetFileName(folder.Wide("image.jp2")).Code(), AlreadyInitialized);
    EXPECT_EQ(loader.GetImageSize(), XYPair<unsigned int>(120, 90));
    // The memory stream has no file name: whatever follows comes from the buffer.
    ASSERT_TRUE(loader.LoadImage().IsSuccess());
    Handed whole = Take(loader);
    EXPECT_EQ(whole.rectangle, Rect(0, 0, 120, 90));
    EXPECT_EQ(DifferingPixels(whole.pixels, full), 0);
    ASSERT_TRUE(loader.LoadRegion(Rect(10, 20, 69, 59), Resolution(0.5, -1)).IsSuccess());
    ExpectRegion(Take(loader), 10, 20, 60, 40);
}

TEST_F(JPEG2000ImageLoaderTest, SwitchingOnDemandOffAgainRendersTheBufferAnew) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(256, 192)).IsSuccess());
    ASSERT_TRUE(loader.LoadRegion(Rect(0, 0, 99, 99), Resolution(1.0, -1)).IsSuccess());
    // Turning on-demand mode on empties the block map.
    loader.SetOnDemand(true);
    EXPECT_TRUE(loader.IsOnDemand());
    EXPECT_TRUE(loader.GetLoadedBlockMap().IsEmpty());
    loader.SetOnDemand(false);
    // The buffer is rendered again with one layer; the blocks full before must be decoded again.
    ASSERT_TRUE(loader.LoadRegion(Rect(0, 0, 199, 149), Resolution(1.0, -1)).IsSuccess());
    ExpectRegion(Take(loader), 0, 0, 200, 150);
}

TEST_F(JPEG2000ImageLoaderTest, OnDemandDecodesAtTheRequestedScale) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(200, 160)).IsSuccess());
    loader.SetOnDemand(true);
    // The request covers 160 by 140 image pixels at scale 0.5.
    ASSERT_TRUE(loader.LoadRegion(Rect(40, 20, 199, 159), Resolution(0.5, -1)).IsSuccess());
    j2ktest::ReferenceDecode half;
    half.reduce = 1;
    const Rgb reduced = j2ktest::DecodeWithOpenJpeg(bytes, half);
    Handed handed = Take(loader);
    EXPECT_EQ(handed.offset, XYPair<int>(40, 20));
    EXPECT_EQ(handed.resolution.GetScale(), 0.5);
    // At reduce 1 the region shrinks to 80 by 70 pixels, starting at 20, 10 of the reduced decode,
    // while the offset stays in full-image coordinates.
    EXPECT_EQ(DifferingPixels(handed.pixels, j2ktest::Crop(reduced, 20, 10, 80, 70)), 0);
    // In on-demand mode the block map stays empty.
    EXPECT_TRUE(loader.GetLoadedBlockMap().IsEmpty());
    // The same request again is answered from the decoded area.
    ASSERT_TRUE(loader.LoadRegion(Rect(40, 20, 199, 159), Resolution(0.5, -1)).IsSuccess());
    EXPECT_EQ(DifferingPixels(Take(loader).pixels, handed.pixels), 0);
}

// Waits for the completion callback of the asynchronous loads.
struct Callbacks {
    std::mutex mutex;
    std::condition_variable called;
    std::vector<bool> results;

    // Its signature matches the completion callback, and data is the Callbacks object passed along
    // with it. Each call appends its result under the mutex and then wakes every waiter.
    static void Record(bool success, ImageLoader*, void* data) {
        auto* self = static_cast<Callbacks*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->results.push_back(success);
        self->called.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        // Gives false when fewer than count results have arrived within 30 seconds.
        return called.wait_for(lock, std::chrono::seconds(30),
                               [&] { return results.size() >= count; });
    }
};

TEST_F(JPEG2000ImageLoaderTest, AsynchronousLoadsCallBackOnceWithTheResult) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(300, 200)).IsSuccess());
    Callbacks callbacks;
    ASSERT_TRUE(loader
                    .LoadRegionAsync(Rect(70, 20, 229, 179), Resolution(1.0, -1),
                                     &Callbacks::Record, &callbacks)
                    .IsSuccess());
    ASSERT_TRUE(callbacks.WaitFor(1));
    EXPECT_TRUE(callbacks.results[0]);
    ExpectRegion(Take(loader), 70, 20, 160, 160);
    // Held in the buffer now: the callback comes at once.
    ASSERT_TRUE(loader
                    .LoadRegionAsync(Rect(80, 30, 99, 49), Resolution(1.0, -1), &Callbacks::Record,
                                     &callbacks)
                    .IsSuccess());
    // The callback has already run inside LoadRegionAsync, so no wait is needed before counting.
    EXPECT_EQ(callbacks.results.size(), 2u);
    ExpectRegion(Take(loader), 80, 30, 20, 20);

    JPEG2000ImageLoader whole;
    ASSERT_TRUE(whole.SetFileName(folder.Wide("image.jp2")).IsSuccess());
    ASSERT_TRUE(whole.LoadImageAsync(&Callbacks::Record, &callbacks).IsSuccess());
    ASSERT_TRUE(callbacks.WaitFor(3));
    EXPECT_TRUE(callbacks.results[2]);
    Handed handed = Take(whole); // the lock came back with the completion
    EXPECT_EQ(handed.rectangle, Rect(0, 0, 300, 200));
    EXPECT_EQ(DifferingPixels(handed.pixels, full), 0);
    // The whole image is already loaded, so this callback also arrives before the call returns.
    ASSERT_TRUE(whole.LoadImageAsync(&Callbacks::Record, &callbacks).IsSuccess());
    EXPECT_EQ(callbacks.results.size(), 4u);
}

TEST_F(JPEG2000ImageLoaderTest, GetBitmapDuringAnAsynchronousRegionLoadWaitsForItsResult) {
    JPEG2000ImageLoader loader;
    // 64-pixel tiles give the worker several tiles to decode, so the read below can meet the load
    // while it is still running.
    ASSERT_TRUE(loader.SetFileName(MakeImage(256, 192, 64)).IsSuccess());
    Callbacks callbacks;
    ASSERT_TRUE(loader
                    .LoadRegionAsync(Rect(70, 20, 229, 179), Resolution(1.0, -1),
                                     &Callbacks::Record, &callbacks)
                    .IsSuccess());
    // No wait for the callback: the completion on the worker and this read meet at the lock.
    // A slow load outlasts the lock's time-out; the read that gets the lock sees the result.
    Handed handed;
    ASSERT_TRUE(RetryWhileLocked([&] {
        return loader.GetBitmap(handed.bitmap, handed.rectangle, handed.offset, handed.resolution);
    }));
    handed.pixels = j2kmodule::FromBitmap(handed.bitmap);
    ASSERT_TRUE(callbacks.WaitFor(1));
    EXPECT_TRUE(callbacks.results[0]);
    ExpectRegion(handed, 70, 20, 160, 160);
}

TEST_F(JPEG2000ImageLoaderTest, CopyFromDuringAnAsynchronousRegionLoadCopiesItsResult) {
    JPEG2000ImageLoader original;
    ASSERT_TRUE(original.SetFileName(MakeImage(256, 192, 64)).IsSuccess());
    Callbacks callbacks;
    ASSERT_TRUE(original
                    .LoadRegionAsync(Rect(10, 10, 89, 59), Resolution(1.0, -1), &Callbacks::Record,
                                     &callbacks)
                    .IsSuccess());
    JPEG2000ImageLoader copy;
    // CopyFrom meets the same lock as GetBitmap does and may time out until the load finishes. The
    // copy must then hold the loaded region.
    ASSERT_TRUE(RetryWhileLocked([&] { return copy.CopyFrom(original); }));
    ASSERT_TRUE(callbacks.WaitFor(1));
    ExpectRegion(Take(copy), 10, 10, 80, 50);
}

TEST_F(JPEG2000ImageLoaderTest, AsynchronousRegionLoadsOneAfterAnotherEachCallBack) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(256, 192, 64)).IsSuccess());
    Callbacks callbacks;
    // The three regions lie in separate blocks. Each queued load must report success, and the last
    // one decides what is handed out.
    const ImageRectangle regions[] = {Rect(0, 0, 63, 63), Rect(128, 64, 191, 127),
                                      Rect(192, 128, 255, 191)};
    for (const ImageRectangle& region : regions)
        ASSERT_TRUE(
            loader.LoadRegionAsync(region, Resolution(1.0, -1), &Callbacks::Record, &callbacks)
                .IsSuccess());
    ASSERT_TRUE(callbacks.WaitFor(3));
    EXPECT_EQ(callbacks.results, std::vector<bool>(3, true));
    ExpectRegion(Take(loader), 192, 128, 64, 64);
}

TEST_F(JPEG2000ImageLoaderTest, DamagedAndMissingFilesFailWith22005) {
    const std::string good = j2kmodule::LayeredJp2(128, 96);
    std::string corrupt = good;
    // Every byte from offset 12 on is replaced by a fixed pattern, while the first 12 bytes stay
    // as they are.
    for (std::size_t i = 12; i < corrupt.size(); ++i)
        corrupt[i] = static_cast<char>((i * 37) & 0xFF);
    folder.WriteFile("half.jp2", j2kmodule::Truncated(good, good.size() / 2));
    folder.WriteFile("corrupt.jp2", corrupt);
    struct Case {
        std::string name;
        std::vector<std::int32_t> chain;
    } cases[] = {
        {"half.jp2", {ImageLoadFailed, QVTJPEG2000::ExceptionCaught}},
        {"corrupt.jp2", {ImageLoadFailed, QVTJPEG2000::NotJPEG2000File}},
    };
    for (const Case& c : cases) {
        JPEG2000ImageLoader loader;
        ASSERT_TRUE(loader.SetFileName(folder.Wide(c.name)).IsSuccess());
        ReturnStatusPoolPtr status = loader.LoadRegion(Rect(0, 0, 50, 50), Resolution(1.0, -1));
        EXPECT_EQ(Chain(status), c.chain) << c.name;
        // A failed load leaves nothing to hand out.
        EXPECT_EQ(Take(loader).bitmap.Bits(), nullptr) << c.name;
    }
    JPEG2000ImageLoader missing;
    // SetFileName does not open the file. The failure only shows up at LoadRegion, and the size
    // stays 0 by 0.
    ASSERT_TRUE(missing.SetFileName(folder.Wide("missing.jp2")).IsSuccess());
    ReturnStatusPoolPtr status = missing.LoadRegion(Rect(0, 0, 50, 50), Resolution(1.0, -1));
    EXPECT_EQ(status.Code(), ImageLoadFailed);
    EXPECT_EQ(missing.GetImageSize(), XYPair<unsigned int>(0, 0));
}

TEST_F(JPEG2000ImageLoaderTest, RegionsTheBufferHoldsAreHandedToTheViewUncut) {
    JPEG2000ImageLoader loader;
    ASSERT_TRUE(loader.SetFileName(MakeImage(300, 200, 64)).IsSuccess());
    ASSERT_TRUE(loader.LoadImage().IsSuccess());
    ImageBitmap bitmap;
    ImageRectangle rectangle;
    XYPair<int> offset(5, 5);
    ImageResolution resolution;
    // The whole image is the buffer itself: nothing to cut.
    EXPECT_FALSE(loader.GetBufferedRegion(bitmap, rectangle, offset, resolution));
    ASSERT_TRUE(loader.LoadRegion(Rect(40, 30, 139, 89), Resolution(1.0, -1)).IsSuccess());
    // Gives the whole 300 by 200 buffer with the region's exclusive rectangle 40..140 by 30..90.
    // The offset is reset from 5, 5 to 0, 0.
    ASSERT_TRUE(loader.GetBufferedRegion(bitmap, rectangle, offset, resolution));
    EXPECT_EQ(bitmap.Width(), 300);
    EXPECT_EQ(bitmap.Height(), 200);
    EXPECT_EQ(rectangle, Rect(40, 30, 140, 90));
    EXPECT_EQ(offset, XYPair<int>(0, 0));
    EXPECT_EQ(resolution.GetScale(), 1.0);
    EXPECT_EQ(DifferingPixels(j2kmodule::FromBitmap(bitmap), full), 0);
    // GetBitmap answers as ever, with the region cut out; the view then takes that.
    ExpectRegion(Take(loader), 40, 30, 100, 60);
    // After GetBitmap has handed out the region, the buffered region is no longer offered.
    EXPECT_FALSE(loader.GetBufferedRegion(bitmap, rectangle, offset, resolution));
    // A copy, and a switch to on-demand mode that drops the buffer, keep the region.
    ASSERT_TRUE(loader.LoadRegion(Rect(100, 50, 199, 149), Resolution(1.0, -1)).IsSuccess());
    JPEG2000ImageLoader copy;
    ASSERT_TRUE(copy.CopyFrom(loader).IsSuccess());
    // The copy offers the same buffered region as the original.
    ASSERT_TRUE(copy.GetBufferedRegion(bitmap, rectangle, offset, resolution));
    EXPECT_EQ(rectangle, Rect(100, 50, 200, 150));
    ExpectRegion(Take(copy), 100, 50, 100, 100);
    loader.SetOnDemand(true);
    // On-demand mode drops the buffer, so nothing buffered is offered, but GetBitmap still hands
    // out the region.
    EXPECT_FALSE(loader.GetBufferedRegion(bitmap, rectangle, offset, resolution));
    ExpectRegion(Take(loader), 100, 50, 100, 100);
}

TEST_F(JPEG2000ImageLoaderTest, CopyFromTakesOverTheBuffer) {
    JPEG2000ImageLoader original;
    ASSERT_TRUE(original.SetFileName(MakeImage(150, 100)).IsSuccess());
    ASSERT_TRUE(original.LoadRegion(Rect(10, 10, 89, 59), Resolution(1.0, -1)).IsSuccess());
    JPEG2000ImageLoader copy;
    ASSERT_TRUE(copy.CopyFrom(original).IsSuccess());
    ExpectRegion(Take(copy), 10, 10, 80, 50);
    // The copy keeps decoding further regions from its own file.
    ASSERT_TRUE(copy.LoadRegion(Rect(60, 40, 149, 99), Resolution(1.0, -1)).IsSuccess());
    ExpectRegion(Take(copy), 60, 40, 90, 60);
    // A loader that has already been copied into refuses a second CopyFrom.
    EXPECT_EQ(copy.CopyFrom(original).Code(), AlreadyInitialized);
}

TEST(JPEG2000ImageLoaderRegistry, TypeTwoMakesAJpeg2000Loader) {
    RegisterJPEG2000ImageLoader();
    std::shared_ptr<ImageLoader> first = CreateImageLoader(ImageTypeJPEG2000);
    std::shared_ptr<ImageLoader> second = CreateImageLoader(ImageTypeJPEG2000);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetImageType(), ImageTypeJPEG2000);
    // The registry must build the concrete JPEG2000ImageLoader type, not just a loader that
    // reports the right image type.
    EXPECT_NE(dynamic_cast<JPEG2000ImageLoader*>(first.get()), nullptr);
}

} // namespace
