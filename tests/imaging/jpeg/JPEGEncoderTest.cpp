/*
 * Round-trips synthetic bitmaps through the JPEG saver and loader, checking decoding tolerance,
 * quality clamping, argument checks, error wrapping and the density written to the file. Gradient
 * builds a bitmap whose first three bytes per pixel vary smoothly, and Save encodes it into a
 * growable memory stream and returns the bytes. Load decodes bytes back into an ImageBitmap, and
 * Difference compares two bitmaps byte by byte. SaveImage is the checked entry point, while
 * WriteImage is the lower call that checks a header against its bits. Both are fed headers taken
 * from GetBitmapInfo.
 */
#include "imaging/jpeg/JPEGEncoder.h"
#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/internal/JPEGDecompressor.h"
#include "imaging/jpeg/JPEGMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using QVTImaging::ImageBitmap;
using QVTImaging::PixelBuffer;

namespace {

// A smooth 24- or 32-bit test picture.
ImageBitmap Gradient(std::uint32_t width, std::uint32_t height, BYTE depthFlag) {
    ImageBitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, height, depthFlag).IsSuccess());
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t column = 0; column < width; ++column) {
            BYTE* pixel = bitmap.PixelAddress(row, static_cast<std::int32_t>(column));
            // Byte 0 rises along each row and byte 1 down the rows; at width 64, column 63 gives
            // 63 * 255 / 64 = 251.
            pixel[0] = static_cast<BYTE>(column * 255 / width);
            pixel[1] = static_cast<BYTE>(row * 255 / height);
            // Byte 2 swings between 28 and 228 around 128, so no value clips at 0 or 255; at row
            // 0, column 0 it is exactly 128.
            pixel[2] = static_cast<BYTE>(128 + 100 * std::sin(column * 0.1 + row * 0.05));
        }
    }
    return bitmap;
}

std::vector<BYTE> Contents(QuorIO::QuorMemory& stream) {
    std::uint32_t size = 0;
    EXPECT_TRUE(stream.GetSize(size).IsSuccess());
    // Copies the stream's contents from its first byte, up to the size GetSize reports.
    return std::vector<BYTE>(stream.GetData(), stream.GetData() + size);
}

std::vector<BYTE> Save(const ImageBitmap& bitmap, unsigned int quality) {
    QuorIO::QuorMemory stream;
    ReturnStatusPoolPtr status =
        QVTJPEG::SaveImage(stream, bitmap.GetBitmapInfo(), bitmap.Buffer(), quality);
    EXPECT_TRUE(status.IsSuccess()) << status.Code();
    return Contents(stream);
}

// The bytes are taken by value, so the vector the stream reads from lives for the whole call.
ImageBitmap Load(std::vector<BYTE> bytes) {
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    EXPECT_TRUE(QVTJPEG::LoadFromStream(stream, header, bits).IsSuccess());
    ImageBitmap bitmap;
    // On a failed load the header stays null and an empty bitmap is returned, so the caller's size
    // assertions report the failure.
    if (header) {
        EXPECT_TRUE(bitmap.AttachWithHeader(header->bmiHeader, bits).IsSuccess());
    }
    return bitmap;
}

// Mean and largest absolute difference over the first three bytes of every pixel.
std::pair<double, int> Difference(const ImageBitmap& a, const ImageBitmap& b) {
    // The loops walk the dimensions of a only, so b must be at least as large. Bytes past the
    // third, such as a fourth byte per pixel, are ignored. For one pixel of 10,20,30 against
    // 12,20,25, the mean is 7 / 3 and the largest difference is 5.
    double total = 0;
    int largest = 0;
    long count = 0;
    for (LONG row = 0; row < a.Height(); ++row) {
        for (LONG column = 0; column < a.Width(); ++column) {
            const BYTE* p = a.PixelAddress(row, column);
            const BYTE* q = b.PixelAddress(row, column);
            for (int i = 0; i < 3; ++i, ++count) {
                const int d = std::abs(p[i] - q[i]);
                total += d;
                largest = std::max(largest, d);
            }
        }
    }
    return {total / count, largest};
}

TEST(JPEGEncoder, RoundTripStaysWithinJpegTolerance) {
    ImageBitmap original = Gradient(64, 48, 1);
    ImageBitmap decoded = Load(Save(original, 90));
    ASSERT_EQ(decoded.Width(), 64);
    ASSERT_EQ(decoded.Height(), 48);
    // The 24-bit source comes back from the loader as 24-bit rows.
    EXPECT_EQ(decoded.BitCount(), 24);
    auto [mean, largest] = Difference(original, decoded);
    EXPECT_LT(mean, 2.0);
    EXPECT_LT(largest, 24);
}

TEST(JPEGEncoder, QualityIsHeldBetweenOneAndHundred) {
    ImageBitmap bitmap = Gradient(32, 32, 1);
    // Identical outputs show that quality 0 is raised to 1 and 250 lowered to 100 before encoding.
    // The differing pair shows the clamp does not flatten every quality to one value.
    EXPECT_EQ(Save(bitmap, 0), Save(bitmap, 1));
    EXPECT_EQ(Save(bitmap, 250), Save(bitmap, 100));
    EXPECT_NE(Save(bitmap, 1), Save(bitmap, 100));
}

TEST(JPEGEncoder, SaveRefusesWhatItCannotWrite) {
    // SaveImage refuses the bitmap made with depth flag 0, though WriteImage encodes such a bitmap
    // in the last test.
    ImageBitmap deep = Gradient(4, 4, 0);
    ImageBitmap bitmap = Gradient(4, 4, 1);
    QuorIO::QuorMemory stream;
    EXPECT_EQ(QVTJPEG::SaveImage(stream, deep.GetBitmapInfo(), deep.Buffer(), 75).Code(),
              QVTJPEG::SaveDepthTooLow);
    EXPECT_EQ(QVTJPEG::SaveImage(stream, nullptr, bitmap.Buffer(), 75).Code(),
              QVTJPEG::InvalidImageParameter);
    EXPECT_EQ(QVTJPEG::SaveImage(stream, bitmap.GetBitmapInfo(), PixelBuffer(), 75).Code(),
              QVTJPEG::InvalidImageParameter);
    QuorIO::QuorFile closed;
    EXPECT_EQ(QVTJPEG::SaveImage(closed, bitmap.GetBitmapInfo(), bitmap.Buffer(), 75).Code(),
              QVTJPEG::InvalidImageParameter);
    // Starting at 1 makes the check prove that GetSize wrote 0, meaning none of the refused calls
    // left bytes in the stream.
    std::uint32_t size = 1;
    ASSERT_TRUE(stream.GetSize(size).IsSuccess());
    EXPECT_EQ(size, 0u);
}

TEST(JPEGEncoder, WriteImageRefusesHeadersTheBitsDoNotMatch) {
    ImageBitmap bitmap = Gradient(4, 4, 1);
    QuorIO::QuorMemory stream;
    auto header = bitmap.GetBitmapInfo();
    header->bmiHeader.biHeight = 5; // one row more than the bits hold
    EXPECT_EQ(QVTJPEG::WriteImage(stream, header, bitmap.Buffer(), 75).Code(),
              QVTJPEG::InvalidImageData);
    header->bmiHeader.biHeight = -4; // top-down
    EXPECT_EQ(QVTJPEG::WriteImage(stream, header, bitmap.Buffer(), 75).Code(),
              QVTJPEG::InvalidImageData);
    header->bmiHeader.biHeight = 4;
    // A 16-bit count does not match bits laid out as 24-bit rows.
    header->bmiHeader.biBitCount = 16;
    EXPECT_EQ(QVTJPEG::WriteImage(stream, header, bitmap.Buffer(), 75).Code(),
              QVTJPEG::InvalidImageData);
}

TEST(JPEGEncoder, FailedWriteIsALibraryErrorUnderSaveFailure) {
    ImageBitmap bitmap = Gradient(64, 64, 1);
    std::vector<BYTE> room(100);
    // A stream over a 100-byte buffer cannot hold the encoded 64 x 64 image, so the library's
    // write fails. SaveImage reports SaveFailed, with the caught library error as its inner
    // status.
    QuorIO::QuorMemory tooSmall(room.data(), static_cast<std::uint32_t>(room.size()));
    ReturnStatusPoolPtr status =
        QVTJPEG::SaveImage(tooSmall, bitmap.GetBitmapInfo(), bitmap.Buffer(), 75);
    EXPECT_EQ(status.Code(), QVTJPEG::SaveFailed);
    EXPECT_EQ(status->inner.Code(), QVTJPEG::ExceptionCaught);
}

TEST(JPEGEncoder, DensityIsWrittenInDotsPerCentimetre) {
    ImageBitmap bitmap = Gradient(8, 8, 1);
    auto header = bitmap.GetBitmapInfo();
    // 3780 pixels per metre is 37.8 per centimetre. The writer drops the fraction, so 37 goes into
    // the file and reads back as 37 * 100 = 3700.
    header->bmiHeader.biXPelsPerMeter = 3780;
    header->bmiHeader.biYPelsPerMeter = 3780;
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(QVTJPEG::SaveImage(stream, header, bitmap.Buffer(), 75).IsSuccess());
    std::vector<BYTE> bytes = Contents(stream);
    // JFIF segment: density unit at byte 13, densities at 14 and 16 (big-endian).
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(bytes[13], 2);
    EXPECT_EQ(bytes[14] * 256 + bytes[15], 37);
    EXPECT_EQ(bytes[16] * 256 + bytes[17], 37);

    QuorIO::QuorMemory reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    QVTJPEG::JpegDecompressor decompressor;
    ASSERT_TRUE(decompressor.ReadHeader(reader));
    BITMAPINFO decoded{};
    decompressor.FillHeader(decoded, true);
    EXPECT_EQ(decoded.bmiHeader.biXPelsPerMeter, 3700);

    // Without a density the library's default stays: no unit, 1 by 1.
    std::vector<BYTE> plain = Save(bitmap, 75);
    EXPECT_EQ(plain[13], 0);
    EXPECT_EQ(plain[14] * 256 + plain[15], 1);
    EXPECT_EQ(plain[16] * 256 + plain[17], 1);
}

TEST(JPEGEncoder, WriteImageEncodes32BitRows) {
    ImageBitmap original = Gradient(40, 30, 0);
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(
        QVTJPEG::WriteImage(stream, original.GetBitmapInfo(), original.Buffer(), 90).IsSuccess());
    // Difference compares only the first three bytes, so the fourth byte of each source pixel
    // plays no part in the check.
    ImageBitmap decoded = Load(Contents(stream));
    ASSERT_EQ(decoded.Width(), 40);
    EXPECT_LT(Difference(original, decoded).first, 2.0);
}

} // namespace
