/*
 * Checks the BMP writer. A 24-bit bitmap filled with a known pattern goes through SaveImage or
 * WriteImage into a memory stream. The bytes are then read back either directly at fixed offsets
 * or through LoadFromStream. Source builds each test's bitmap and hands out its header and pixel
 * buffer, which the writer takes as separate arguments. The failure tests also check that nothing,
 * or only a known prefix, reached the stream.
 */
#include "tests/support/BmpTestImages.h"

#include "foundation/io/QuorFileRW.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/bmp/BMPEncoder.h"
#include "imaging/bmp/BMPMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using QVTImaging::ImageBitmap;
using QVTImaging::PixelBuffer;

namespace {

// Reads a little-endian 32-bit value. Only the top byte is widened first, because shifting an
// int-promoted byte left by 24 could overflow a signed int.
std::uint32_t Little32(const std::uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A bitmap whose pixel (x, y from the top) is PatternColour, with a colour entry to carry.
struct Source {
    // The depth flag goes straight to Create; the tests use 1 for the 24-bit bitmaps SaveImage
    // accepts and 0 for a deeper one it refuses. Only the first three bytes of each pixel are set,
    // in blue, green, red order.
    Source(std::uint32_t width, std::uint32_t height, BYTE depthFlag) {
        EXPECT_TRUE(bitmap.Create(width, height, depthFlag).IsSuccess());
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                BYTE* pixel = bitmap.PixelAddress(y, static_cast<std::int32_t>(x));
                const bmptest::Colour colour =
                    bmptest::PatternColour(static_cast<int>(x), static_cast<int>(y));
                pixel[0] = colour.blue;
                pixel[1] = colour.green;
                pixel[2] = colour.red;
            }
        header = bitmap.GetBitmapInfo();
        // A distinct colour entry, so the layout test can find its four bytes between the info
        // header and the pixels.
        header->bmiColors[0] = RGBQUAD{1, 2, 3, 4};
        bits = bitmap.Buffer();
    }
    ImageBitmap bitmap;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

} // namespace

TEST(BMPEncoderTest, SavedFileHasTheDocumentedLayout) {
    Source source(10, 3, 1);
    source.header->bmiHeader.biSizeImage = 0; // recomputed by the writer
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(QVTBMP::SaveImage(stream, source.header, source.bits).IsSuccess());
    std::uint32_t size = 0;
    ASSERT_TRUE(stream.GetSize(size).IsSuccess());
    // 10 pixels of 3 bytes make a 30-byte row, padded to 32, and three rows give 96 pixel bytes.
    // The 14-byte file header, the 40-byte info header and one 4-byte colour entry put the pixels
    // at offset 58, so the file is 154 bytes.
    ASSERT_EQ(size, 154u);
    const std::uint8_t* file = stream.GetData();
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(Little32(file + 2), 154u);
    // The reserved fields are zero, the pixel offset is 58 and the info header reports its own
    // size of 40.
    EXPECT_EQ(Little32(file + 6), 0u);
    EXPECT_EQ(Little32(file + 10), 58u);
    EXPECT_EQ(Little32(file + 14), 40u);
    EXPECT_EQ(Little32(file + 14 + 20), 96u); // biSizeImage
    // The writer also stores the recomputed size back into the caller's header.
    EXPECT_EQ(source.header->bmiHeader.biSizeImage, 96u);
    EXPECT_EQ(std::memcmp(file + 54, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(std::memcmp(file + 58, source.bits.get(), 96), 0);
}

TEST(BMPEncoderTest, WrittenImagesReadBackUnchanged) {
    // Flag 1 then flag 0: WriteImage, unlike SaveImage, takes both the 24-bit and the 32-bit
    // bitmap.
    for (BYTE depthFlag : {1, 0}) {
        Source source(7, 5, depthFlag);
        QuorIO::QuorMemory stream;
        ASSERT_TRUE(QVTBMP::WriteImage(stream, source.header, source.bits).IsSuccess());
        // Writing leaves the stream at its end, so it is rewound before decoding.
        ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        ASSERT_TRUE(QVTBMP::LoadFromStream(stream, header, bits).IsSuccess());
        EXPECT_EQ(header->bmiHeader.biBitCount, source.header->bmiHeader.biBitCount);
        // The whole BITMAPINFO must match, including the colour entry set by Source.
        EXPECT_EQ(std::memcmp(header.get(), source.header.get(), sizeof(BITMAPINFO)), 0);
        ASSERT_EQ(bits.size(), source.bits.size());
        EXPECT_EQ(std::memcmp(bits.get(), source.bits.get(), bits.size()), 0);
    }
}

TEST(BMPEncoderTest, SaveTakesOnlyTwentyFourBitBitmaps) {
    Source deep(4, 4, 0);
    QuorIO::QuorMemory stream;
    // A 32-bit bitmap is refused as DepthTooLow before anything reaches the stream.
    EXPECT_EQ(QVTBMP::SaveImage(stream, deep.header, deep.bits).Code(), QVTBMP::DepthTooLow);
    std::uint32_t size = 1;
    ASSERT_TRUE(stream.GetSize(size).IsSuccess());
    EXPECT_EQ(size, 0u);

    // The same stream is reused. A null header, an empty pixel buffer and a file stream that was
    // never opened each give InvalidImageParameter.
    Source source(4, 4, 1);
    EXPECT_EQ(QVTBMP::SaveImage(stream, nullptr, source.bits).Code(),
              QVTBMP::InvalidImageParameter);
    EXPECT_EQ(QVTBMP::SaveImage(stream, source.header, PixelBuffer()).Code(),
              QVTBMP::InvalidImageParameter);
    QuorIO::QuorFileRW closed;
    EXPECT_EQ(QVTBMP::SaveImage(closed, source.header, source.bits).Code(),
              QVTBMP::InvalidImageParameter);
}

TEST(BMPEncoderTest, UnusableHeadersAndShortBitsAreRefused) {
    struct Case {
        const char* name;
        void (*change)(BITMAPINFOHEADER&);
    };
    // Each case breaks one header field of a valid 8 x 4 24-bit image. Widening to 9 pixels needs
    // 28-byte rows, 112 bytes in all, while the buffer holds 4 rows of 24 bytes. The huge case
    // asks for far more than any 32-bit size.
    const Case cases[] = {
        {"8 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; }},
        {"top-down", [](BITMAPINFOHEADER& h) { h.biHeight = -h.biHeight; }},
        {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"wider than the bits", [](BITMAPINFOHEADER& h) { h.biWidth += 1; }},
        {"huge", [](BITMAPINFOHEADER& h) { h.biWidth = h.biHeight = 0x7FFFFFFF; }},
    };
    for (const Case& c : cases) {
        Source source(8, 4, 1);
        c.change(source.header->bmiHeader);
        QuorIO::QuorMemory stream;
        // WriteImage reports every such header as InvalidImageData and writes nothing.
        EXPECT_EQ(QVTBMP::WriteImage(stream, source.header, source.bits).Code(),
                  QVTBMP::InvalidImageData)
            << c.name;
        std::uint32_t size = 1;
        ASSERT_TRUE(stream.GetSize(size).IsSuccess());
        EXPECT_EQ(size, 0u) << c.name;
    }
}

TEST(BMPEncoderTest, FailedWriteIsReportedWithTheStreamStatus) {
    Source source(4, 4, 1);
    // 20 bytes hold the 14-byte file header but not the 40-byte info header that follows it.
    std::uint8_t tooSmall[20] = {};
    QuorIO::QuorMemory stream(tooSmall, sizeof tooSmall); // cannot grow
    ReturnStatusPoolPtr status = QVTBMP::SaveImage(stream, source.header, source.bits);
    // The failure is nested: SaveFailed wraps another SaveFailed, which wraps the stream's own
    // failing status.
    ASSERT_EQ(status.Code(), QVTBMP::SaveFailed);
    ASSERT_EQ(status->inner.Code(), QVTBMP::SaveFailed);
    EXPECT_FALSE(status->inner->inner.IsSuccess());
    EXPECT_EQ(std::memcmp(tooSmall, "BM", 2), 0); // the file header went out first
}
