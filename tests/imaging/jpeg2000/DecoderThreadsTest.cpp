/*
 * Checks the process-wide decoder thread count. By default it follows
 * std::thread::hardware_concurrency, or 1 when that reports 0. A positive count given to
 * SetDecoderThreadCount is kept, and a negative one brings the default back. The fixture sets 0
 * when each case ends, so later tests start from the default. A tiled, layered image must also
 * render the same pixels with 1 and with 4 threads as OpenJPEG's own decode.
 */
#include "imaging/jpeg2000/DecoderThreads.h"
#include "imaging/jpeg2000/JPEG2000ImageTable.h"
#include "imaging/jpeg2000/JPEG2000Rendering.h"
#include "tests/support/Jpeg2000TestImages.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace QVTJPEG2000;

// Restores the default after each case.
class DecoderThreads : public ::testing::Test {
protected:
    // Passing 0 brings the default back, so a count set in one case does not leak into the next.
    ~DecoderThreads() override { SetDecoderThreadCount(0); }
};

TEST_F(DecoderThreads, DefaultIsTheMachinesCoreCount) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    EXPECT_EQ(GetDecoderThreadCount(), cores > 0 ? cores : 1);
    SetDecoderThreadCount(3);
    EXPECT_EQ(GetDecoderThreadCount(), 3);
    SetDecoderThreadCount(-2);
    EXPECT_EQ(GetDecoderThreadCount(), cores > 0 ? cores : 1);
}

TEST_F(DecoderThreads, AnyThreadCountRendersTheSamePixels) {
    j2ktest::EncodeOptions options;
    // Tiles of 64 over 200 x 150 give 4 tile columns by 3 tile rows, so the image is made of
    // several tiles.
    options.tileSize = 64;
    options.ratios = {30.f, 5.f};
    const std::string bytes = j2ktest::EncodeWithOpenJpeg(j2ktest::MakePlanes(200, 150), options);
    TempFolder folder;
    folder.WriteFile("image.jp2", bytes);
    ImageHandle handle = nullptr;
    ASSERT_TRUE(OpenImageRecord(folder.Wide("image.jp2"), handle).IsSuccess());
    const j2ktest::Rgb expected = j2ktest::DecodeWithOpenJpeg(bytes);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        SetDecoderThreadCount(threads);
        std::shared_ptr<BITMAPINFO> header;
        QVTImaging::PixelBuffer bits;
        // Scale 1.0 with layer count 0 renders the whole image at full quality, which must match
        // OpenJPEG for every thread count.
        ASSERT_TRUE(RenderRegionToDib(handle, 0, 0, 200, 150, 0, 1.0, header, bits).IsSuccess());
        EXPECT_EQ(j2ktest::FromDib(header->bmiHeader, bits).pixels, expected.pixels);
    }
    CloseImage(handle);
}

} // namespace
