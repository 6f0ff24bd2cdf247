/*
 * Exercises the internal step functions behind the step-wise loader, on in-memory JPEGs. The
 * fixture keeps the encoded bytes, the stream over them, the decompressor and the pixel buffer
 * alive together, since the stream reads from bytes_ and the decompressor reads from the stream.
 * The order is OpenDecoderStep, then StartDecodeStep, which sizes bits_, then DecodeRowStep until
 * done, then FinishDecodeStep, which builds the header and hands out the bits. The tests check
 * that this order is enforced, that halts and missing scanlines end the rows, and that a started
 * decompression cannot start again.
 */
#include "tests/imaging/jpeg/LibraryFrames.h"
#include "tests/support/JpegTestImages.h"

#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg/JPEGMessages.h"
#include "imaging/jpeg/internal/JPEGSteps.h"

#include <gtest/gtest.h>

using jpegtest::EncodeJpeg;
using jpegtest::FilledImage;
using jpegtest::RawImage;
using QVTImaging::PixelBuffer;

namespace {

class JPEGSteps : public ::testing::Test {
protected:
    void Open(RawImage image, const jpegtest::JpegOptions& options = {}) {
        bytes_ = EncodeJpeg(image, options);
        // bytes_ is assigned first, so the new stream points at the buffer of the new bytes.
        stream_ = std::make_unique<QuorIO::QuorMemory>(bytes_.data(),
                                                       static_cast<std::uint32_t>(bytes_.size()));
        ASSERT_TRUE(QVTJPEG::OpenDecoderStep(decompressor_, *stream_).IsSuccess());
    }
    // Counts the calls until DecodeRowStep reports done, which is one call per row when each step
    // reads a single scanline.
    int DecodeAllRows() {
        int steps = 0;
        bool done = false;
        while (!done) {
            EXPECT_TRUE(QVTJPEG::DecodeRowStep(decompressor_, bits_, false, done).IsSuccess());
            ++steps;
        }
        return steps;
    }

    std::vector<BYTE> bytes_;
    std::unique_ptr<QuorIO::QuorMemory> stream_;
    QVTJPEG::JpegDecompressor decompressor_;
    PixelBuffer bits_;
};

TEST_F(JPEGSteps, ColourImageDecodesOneRowPerStep) {
    Open(FilledImage(5, 4, 3, JCS_RGB, {0, 0, 255}), {100, true, 2, 37, 37});
    ASSERT_TRUE(QVTJPEG::StartDecodeStep(decompressor_, bits_).IsSuccess());
    // Five RGB pixels take 15 bytes, padded to 16, and there are four rows.
    EXPECT_EQ(bits_.size(), 16u * 4);
    EXPECT_EQ(DecodeAllRows(), 4);
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTJPEG::FinishDecodeStep(decompressor_, bits_, header, bits).IsSuccess());
    // For 24-bit output, the bits handed out are the record's own buffer, not a separate one.
    EXPECT_TRUE(bits.SharesWith(bits_));
    EXPECT_EQ(header->bmiHeader.biBitCount, 24);
    EXPECT_EQ(header->bmiHeader.biXPelsPerMeter, 3700);
    EXPECT_NEAR(bits.get()[0], 255, 3); // blue first
    EXPECT_EQ(bits.get()[15], 0);       // row padding
}

TEST_F(JPEGSteps, GreyImageIsHandedOutWidened) {
    Open(FilledImage(3, 2, 1, JCS_GRAYSCALE, {77}));
    ASSERT_TRUE(QVTJPEG::StartDecodeStep(decompressor_, bits_).IsSuccess());
    DecodeAllRows();
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTJPEG::FinishDecodeStep(decompressor_, bits_, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biBitCount, 24);
    // The record's 3 grey bytes per row pad to 4, making its 8 bytes. Widened, each row is 9 bytes
    // padded to 12, and two rows make 24.
    EXPECT_EQ(header->bmiHeader.biSizeImage, 24u);
    // Widening builds a new buffer, so the output no longer shares with bits_.
    EXPECT_FALSE(bits.SharesWith(bits_));
    EXPECT_EQ(bits_.size(), 8u); // the record keeps its one-byte rows
    EXPECT_NEAR(bits.get()[4], 77, 2);
}

TEST_F(JPEGSteps, HaltEndsTheRowsAndTheRestIsZero) {
    Open(FilledImage(4, 3, 3, JCS_RGB, {255, 255, 255}));
    ASSERT_TRUE(QVTJPEG::StartDecodeStep(decompressor_, bits_).IsSuccess());
    // Every byte is marked with 0x5A so the zeroing after the halt is visible.
    std::fill_n(bits_.get(), bits_.size(), 0x5A);
    bool done = false;
    ASSERT_TRUE(QVTJPEG::DecodeRowStep(decompressor_, bits_, false, done).IsSuccess());
    EXPECT_FALSE(done);
    // A true halt flag stops the rows with ProcessingHalted and also sets done.
    EXPECT_EQ(QVTJPEG::DecodeRowStep(decompressor_, bits_, true, done).Code(),
              QVTJPEG::ProcessingHalted);
    EXPECT_TRUE(done);
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTJPEG::FinishDecodeStep(decompressor_, bits_, header, bits).IsSuccess());
    for (int i = 0; i < 24; ++i) // the two rows below the top one
        EXPECT_EQ(bits.get()[i], 0) << i;
    // Scanline 0 sits in the last 12-byte row, from byte 24, and holds its decoded white.
    EXPECT_NEAR(bits.get()[24], 255, 3);
}

TEST_F(JPEGSteps, StepsBeforeTheStartFindNoImage) {
    Open(FilledImage(4, 3, 3, JCS_RGB, {1, 2, 3}));
    bool done = true;
    // Without StartDecodeStep there is no image to read, and done is reset from its starting true
    // to false.
    EXPECT_EQ(QVTJPEG::DecodeRowStep(decompressor_, bits_, false, done).Code(),
              QVTJPEG::ImageDataNotFound);
    EXPECT_FALSE(done);
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    EXPECT_EQ(QVTJPEG::FinishDecodeStep(decompressor_, bits_, header, bits).Code(),
              QVTJPEG::ImageDataNotFound);
    EXPECT_FALSE(header);
}

TEST_F(JPEGSteps, TheDecompressionStartsOnlyOnce) {
    Open(FilledImage(4, 3, 3, JCS_RGB, {1, 2, 3}));
    ASSERT_TRUE(QVTJPEG::StartDecodeStep(decompressor_, bits_).IsSuccess());
    // The library refuses a second start. Its error leaves as ExceptionCaught and the decompressor
    // is destroyed, so a third start finds nothing and reports LoadFailed.
    EXPECT_EQ(QVTJPEG::StartDecodeStep(decompressor_, bits_).Code(), QVTJPEG::ExceptionCaught);
    EXPECT_FALSE(decompressor_.IsCreated());
    EXPECT_EQ(QVTJPEG::StartDecodeStep(decompressor_, bits_).Code(), QVTJPEG::LoadFailed);
}

TEST_F(JPEGSteps, ScanlineThatDoesNotComeFailsTheRowStep) {
    Open(FilledImage(4, 3, 3, JCS_RGB, {1, 2, 3}));
    ASSERT_TRUE(QVTJPEG::StartDecodeStep(decompressor_, bits_).IsSuccess());
    // The first row reads normally. The second call to jpeg_read_scanlines returns 0, which ends
    // the rows with done set.
    jpegframes::ScanlinesStopAfter stop(1);
    bool done = false;
    ASSERT_TRUE(QVTJPEG::DecodeRowStep(decompressor_, bits_, false, done).IsSuccess());
    EXPECT_EQ(QVTJPEG::DecodeRowStep(decompressor_, bits_, false, done).Code(),
              QVTJPEG::LoadFailed);
    EXPECT_TRUE(done);
}

TEST(JPEGStepsOpen, RefusesWhatIsNotAJpegImage) {
    std::vector<BYTE> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    // Both a foreign header and a JPEG holding only tables must fail inside the library and leave
    // no decompressor behind.
    std::vector<BYTE> tables = jpegtest::TablesOnlyJpeg();
    for (auto* bytes : {&notJpeg, &tables}) {
        QuorIO::QuorMemory stream(bytes->data(), static_cast<std::uint32_t>(bytes->size()));
        QVTJPEG::JpegDecompressor decompressor;
        EXPECT_EQ(QVTJPEG::OpenDecoderStep(decompressor, stream).Code(), QVTJPEG::ExceptionCaught);
        EXPECT_FALSE(decompressor.IsCreated());
    }
}

} // namespace
