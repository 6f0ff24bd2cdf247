/*
 * Drives the internal JPEG decompressor directly on small in-memory JPEGs made by the test support
 * encoder. Each test keeps the order the decompressor needs: ReadHeader on a stream, then Start,
 * then ReadNextRow into a PixelBuffer sized from ImageSize. FillHeader can read densities once the
 * header alone has been read. The checks pin bottom-up, blue-first row placement, row padding, the
 * zeroing of unread rows, the refusal of short buffers, density conversion by unit, and reuse of
 * the object after a library error.
 */
#include "tests/support/JpegTestImages.h"

#include "foundation/io/QuorMemory.h"
#include "imaging/jpeg/internal/JPEGDecompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using jpegtest::EncodeJpeg;
using jpegtest::FilledImage;
using jpegtest::RawImage;
using QVTImaging::PixelBuffer;

namespace {

// Narrows the vector length to the 32-bit count the QuorMemory constructor takes.
std::uint32_t Size(const std::vector<BYTE>& bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

TEST(JpegDecompressor, ReadsOneRowPerStepAndZeroesTheRest) {
    RawImage image = FilledImage(3, 2, 3, JCS_RGB, {255, 0, 0});
    std::vector<BYTE> bytes = EncodeJpeg(image);
    QuorIO::QuorMemory stream(bytes.data(), Size(bytes));
    QVTJPEG::JpegDecompressor decompressor;
    ASSERT_TRUE(decompressor.ReadHeader(stream));
    ASSERT_TRUE(decompressor.Start());
    // Three RGB pixels take 9 bytes, rounded up to 12 per row, so ImageSize for the two rows is
    // 24.
    EXPECT_EQ(decompressor.Stride(), 12u);
    PixelBuffer bits = PixelBuffer::Allocate(decompressor.ImageSize());
    // Every byte starts as 0xAA, so bytes the decoder wrote and bytes ZeroUnreadRows cleared can
    // both be told apart from untouched ones.
    std::memset(bits.get(), 0xAA, bits.size());

    ASSERT_TRUE(decompressor.ReadNextRow(bits));
    EXPECT_EQ(decompressor.RowsDone(), 1u);
    EXPECT_FALSE(decompressor.AllRowsRead());
    // Scanline 0 lands in the last row in memory, blue first.
    EXPECT_NEAR(bits.get()[12], 0, 3);
    EXPECT_NEAR(bits.get()[14], 255, 3);
    // Only scanline 1 is still unread; it sits first in memory, bytes 0 to 11. It is cleared,
    // while the decoded row from byte 12 keeps its red.
    decompressor.ZeroUnreadRows(bits);
    EXPECT_TRUE(std::all_of(bits.get(), bits.get() + 12, [](BYTE b) { return b == 0; }));
    EXPECT_NEAR(bits.get()[14], 255, 3);
    decompressor.Destroy();
    EXPECT_FALSE(decompressor.IsCreated());
    // Once Destroy has run, no row can be read, even into a buffer of the right size.
    EXPECT_FALSE(decompressor.ReadNextRow(bits));
}

TEST(JpegDecompressor, RefusesABufferTooShortForTheImage) {
    RawImage image = FilledImage(3, 2, 3, JCS_RGB, {1, 2, 3});
    std::vector<BYTE> bytes = EncodeJpeg(image);
    QuorIO::QuorMemory stream(bytes.data(), Size(bytes));
    QVTJPEG::JpegDecompressor decompressor;
    ASSERT_TRUE(decompressor.ReadHeader(stream));
    ASSERT_TRUE(decompressor.Start());
    // The buffer is one byte short of the 24 the image needs. The read is refused before any
    // scanline is consumed, so RowsDone stays 0.
    PixelBuffer shortBits = PixelBuffer::Allocate(decompressor.ImageSize() - 1);
    EXPECT_FALSE(decompressor.ReadNextRow(shortBits));
    EXPECT_EQ(decompressor.RowsDone(), 0u);
}

TEST(JpegDecompressor, DensityFollowsTheFilesUnit) {
    // Each case pairs the JFIF unit and densities written into the file with the pixels per metre
    // that FillHeader must report.
    struct Case {
        UINT8 unit;
        UINT16 x, y;
        LONG expectedX, expectedY;
    } cases[] = {
        {2, 37, 37, 3700, 3700},   // dots per centimetre
        {1, 254, 72, 10000, 2835}, // dots per inch
        {0, 3, 4, 0, 0},           // an aspect ratio only
    };
    for (const auto& c : cases) {
        RawImage image = FilledImage(8, 8, 3, JCS_RGB, {1, 2, 3});
        std::vector<BYTE> bytes = EncodeJpeg(image, {100, true, c.unit, c.x, c.y});
        QuorIO::QuorMemory stream(bytes.data(), Size(bytes));
        QVTJPEG::JpegDecompressor decompressor;
        ASSERT_TRUE(decompressor.ReadHeader(stream));
        BITMAPINFO fromFile{};
        decompressor.FillHeader(fromFile, true);
        // Unit 2 turns 37 dots per centimetre into 37 * 100 = 3700 per metre. Unit 1 turns 254 dpi
        // into 254 / 0.0254 = 10000, and 72 dpi into 2834.6, which rounds to 2835. Unit 0 gives
        // only a ratio, so both values are 0.
        EXPECT_EQ(fromFile.bmiHeader.biXPelsPerMeter, c.expectedX) << int(c.unit);
        EXPECT_EQ(fromFile.bmiHeader.biYPelsPerMeter, c.expectedY) << int(c.unit);
        BITMAPINFO whole{};
        // Passing false makes FillHeader leave the density at 0 even when the file carries one.
        decompressor.FillHeader(whole, false);
        EXPECT_EQ(whole.bmiHeader.biXPelsPerMeter, 0);
    }
}

TEST(JpegDecompressor, LibraryErrorLeavesNoObjectBehind) {
    std::vector<BYTE> bytes = {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'};
    QuorIO::QuorMemory stream(bytes.data(), Size(bytes));
    QVTJPEG::JpegDecompressor decompressor;
    // The eight text bytes are not a JPEG. The library's error exit therefore leaves ReadHeader as
    // a JpegLibraryError, and the decompressor is torn down on the way out.
    EXPECT_THROW(decompressor.ReadHeader(stream), QVTJPEG::JpegLibraryError);
    EXPECT_FALSE(decompressor.IsCreated());
    EXPECT_FALSE(decompressor.Start());
    decompressor.Destroy(); // nothing left to destroy twice

    RawImage image = FilledImage(8, 8, 3, JCS_RGB, {1, 2, 3});
    std::vector<BYTE> good = EncodeJpeg(image);
    QuorIO::QuorMemory again(good.data(), Size(good));
    EXPECT_TRUE(decompressor.ReadHeader(again)); // the object can be used anew
}

} // namespace
