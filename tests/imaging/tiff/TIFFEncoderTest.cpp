/*
 * Checks the TIFF encoder. Bottom-up DIBs are filled with known sample values and saved to memory
 * streams. The result is read back either through the decoder, which must give the original
 * pixels, or directly through libtiff via TiffStreamOpen, to inspect tags and raw scanlines.
 * Rewind makes the written stream read-only and moves it to its start before each read-back. Other
 * tests check the refusal codes for bad parameters, unsupported depths, short or top-down bits,
 * read-only streams and streams too small for the file, and check that a refused save leaves the
 * stream empty.
 */
#include "imaging/tiff/TIFFEncoder.h"
#include "foundation/io/QuorFile.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/tiff/TIFFDecoder.h"
#include "imaging/tiff/TIFFMessages.h"
#include "imaging/tiff/internal/TIFFLibrary.h"

#include "tests/support/TiffTestImages.h"

#include <gtest/gtest.h>

using namespace tifftest;

namespace {

// A bottom-up DIB under construction; stride is the padded byte length of one row.
struct Dib {
    std::shared_ptr<BITMAPINFO> header = std::make_shared<BITMAPINFO>();
    QVTImaging::PixelBuffer bits;
    std::uint32_t stride = 0;

    // Byte c of pixel (x, y), y counted from the top.
    BYTE& At(std::uint32_t x, std::uint32_t y, std::uint32_t c) {
        // Maps a top-counted y to the bottom-up row: with height 3, y = 0 is row 2; only
        // meaningful for positive heights.
        const BITMAPINFOHEADER& info = header->bmiHeader;
        const std::uint32_t row = static_cast<std::uint32_t>(info.biHeight) - 1 - y;
        return bits.get()[row * stride + x * (info.biBitCount / 8) + c];
    }
};

// Builds a zeroed DIB, so padding bytes read as 0, and fills each byte of each pixel from Sample.
Dib MakeDib(std::int32_t width, std::int32_t height, WORD bitCount) {
    Dib dib;
    BITMAPINFOHEADER& info = dib.header->bmiHeader;
    info = QVTImaging::MakeBitmapHeader(static_cast<std::uint32_t>(width), height, bitCount);
    // Rows round up to whole 32-bit words: width 5 at 24 bits gives (120 + 31) / 32 = 4 words, 16
    // bytes.
    dib.stride = ((bitCount * static_cast<std::uint32_t>(width) + 31) / 32) * 4;
    dib.bits = QVTImaging::PixelBuffer::Allocate(info.biSizeImage);
    std::memset(dib.bits.get(), 0, info.biSizeImage);
    // Top-down DIBs are left all zero, since At only handles bottom-up rows.
    if (height <= 0)
        return dib;
    // DIB bytes run blue, green, red, so byte c < 3 takes sample 2 - c and any further byte takes
    // sample c.
    for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(height); ++y)
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(width); ++x)
            for (std::uint32_t c = 0; c < bitCount / 8u; ++c)
                dib.At(x, y, c) = Sample(x, y, c < 3 ? 2 - c : c); // red is sample 0
    return dib;
}

// Reads a 16-bit tag from the open file; an absent tag is reported with its number and read as 0.
std::uint16_t Tag16(TIFF* tiff, ttag_t tag) {
    std::uint16_t value = 0;
    EXPECT_EQ(TIFFGetField(tiff, tag, &value), 1) << tag;
    return value;
}

// The written file's bytes as a read-only stream at its start.
void Rewind(QuorIO::QuorMemory& stream) {
    EXPECT_TRUE(stream.SetAccess(0).IsSuccess());
    EXPECT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
}

// A 24-bit DIB whose 15-byte rows carry one padding byte each must read back as 32 bits, without
// that padding leaking into pixels.
TEST(TIFFEncoder, TwentyFourBitsReadBackWithOpaqueAlpha) {
    Dib dib = MakeDib(5, 3, 24); // rows padded from 15 to 16 bytes
    QuorIO::QuorMemory stream;
    ReturnStatusPoolPtr saved = QVTTIFF::SaveImage(stream, dib.header, dib.bits);
    ASSERT_TRUE(saved.IsSuccess()) << saved.Code();
    Rewind(stream);

    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    ASSERT_TRUE(QVTTIFF::LoadFromStream(stream, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biBitCount, 32);
    ExpectPixels(*header, bits, TiffLayout{5, 3});

    // LoadFromStream moved the stream, so it is sought back to the start before libtiff reads the
    // file.
    EXPECT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    QVTTIFF::TiffHandle tiff(QVTTIFF::TiffStreamOpen(&stream, QVTTIFF::TiffOpenMode::Read));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(Tag16(tiff.get(), TIFFTAG_SAMPLESPERPIXEL), 3);
    EXPECT_EQ(Tag16(tiff.get(), TIFFTAG_BITSPERSAMPLE), 8);
    EXPECT_EQ(Tag16(tiff.get(), TIFFTAG_COMPRESSION), COMPRESSION_PACKBITS);
    EXPECT_EQ(Tag16(tiff.get(), TIFFTAG_ORIENTATION), ORIENTATION_TOPLEFT);
    EXPECT_EQ(Tag16(tiff.get(), TIFFTAG_PHOTOMETRIC), PHOTOMETRIC_RGB);
    EXPECT_EQ(Tag16(tiff.get(), TIFFTAG_PLANARCONFIG), PLANARCONFIG_CONTIG);
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    // TIFFGetField returns 0 when no ExtraSamples tag was written, so three samples carry no
    // alpha.
    EXPECT_EQ(TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extra), 0);
}

// A 32-bit DIB is written as four samples in red, green, blue, alpha order.
TEST(TIFFEncoder, ThirtyTwoBitsWriteRedGreenBlueAlpha) {
    Dib dib = MakeDib(4, 3, 32);
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(QVTTIFF::SaveImage(stream, dib.header, dib.bits).IsSuccess());
    Rewind(stream);
    QVTTIFF::TiffHandle tiff(QVTTIFF::TiffStreamOpen(&stream, QVTTIFF::TiffOpenMode::Read));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(Tag16(tiff.get(), TIFFTAG_SAMPLESPERPIXEL), 4);
    std::vector<std::uint8_t> row(TIFFScanlineSize(tiff.get()));
    // One scanline is 4 pixels x 4 samples = 16 bytes.
    ASSERT_EQ(row.size(), 16u);
    for (std::uint32_t y = 0; y < 3; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff.get(), row.data(), y, 0), 1);
        for (std::uint32_t x = 0; x < 4; ++x) {
            // Each DIB pixel's blue, green, red bytes are swapped into red, green, blue, and alpha
            // stays last.
            EXPECT_EQ(row[x * 4 + 0], dib.At(x, y, 2)); // red
            EXPECT_EQ(row[x * 4 + 1], dib.At(x, y, 1)); // green
            EXPECT_EQ(row[x * 4 + 2], dib.At(x, y, 0)); // blue
            EXPECT_EQ(row[x * 4 + 3], dib.At(x, y, 3)); // alpha
        }
    }
}

// Several strips of PackBits data round-trip through the writer and the decoder.
TEST(TIFFEncoder, LargeImageRoundTripsThroughSeveralStrips) {
    // 301 x 157 at 24 bits is 903 bytes per TIFF row, enough image to need more than one strip.
    Dib dib = MakeDib(301, 157, 24);
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(QVTTIFF::SaveImage(stream, dib.header, dib.bits).IsSuccess());
    Rewind(stream);
    {
        QVTTIFF::TiffHandle tiff(QVTTIFF::TiffStreamOpen(&stream, QVTTIFF::TiffOpenMode::Read));
        ASSERT_TRUE(tiff);
        EXPECT_GT(TIFFNumberOfStrips(tiff.get()), 1u);
    }
    EXPECT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    ASSERT_TRUE(QVTTIFF::DecodeImage(stream, header, bits).IsSuccess());
    ExpectPixels(*header, bits, TiffLayout{301, 157});
}

// Each refused save must leave the memory stream at size 0; the closed case hands over a
// never-opened QuorFile.
TEST(TIFFEncoder, SaveRefusesBadParametersWithoutWriting) {
    Dib rgb = MakeDib(4, 4, 24);
    // 16-bit and 48-bit DIBs are both refused with DepthTooLow.
    Dib shallow = MakeDib(4, 4, 16);
    Dib deep = MakeDib(4, 4, 48);
    QuorIO::QuorFile closed;
    struct Case {
        const char* name;
        std::shared_ptr<BITMAPINFO> header;
        QVTImaging::PixelBuffer bits;
        bool openStream;
        std::int32_t code;
    };
    const Case cases[] = {
        {"no header", nullptr, rgb.bits, true, QVTTIFF::InvalidImageParameter},
        {"no bits", rgb.header, {}, true, QVTTIFF::InvalidImageParameter},
        {"closed stream", rgb.header, rgb.bits, false, QVTTIFF::InvalidImageParameter},
        {"16 bits", shallow.header, shallow.bits, true, QVTTIFF::DepthTooLow},
        {"48 bits", deep.header, deep.bits, true, QVTTIFF::DepthTooLow},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        QuorIO::QuorMemory memory;
        QuorIO::QuorIOBase& stream =
            bad.openStream ? static_cast<QuorIO::QuorIOBase&>(memory) : closed;
        EXPECT_EQ(QVTTIFF::SaveImage(stream, bad.header, bad.bits).Code(), bad.code);
        std::uint32_t size = 1;
        EXPECT_TRUE(memory.GetSize(size).IsSuccess());
        EXPECT_EQ(size, 0u);
    }
}

// WriteImage checks the bits against the header and refuses them with InvalidImageData before
// anything is written.
TEST(TIFFEncoder, WriteRefusesBitsShorterThanTheImage) {
    Dib rgb = MakeDib(4, 4, 24);
    Dib topDown = MakeDib(4, -4, 24);
    struct Case {
        const char* name;
        std::shared_ptr<BITMAPINFO> header;
        QVTImaging::PixelBuffer bits;
    };
    const Case cases[] = {
        {"short bits", rgb.header, QVTImaging::PixelBuffer::Allocate(rgb.stride * 4 - 1)},
        {"top-down", topDown.header, topDown.bits},
        {"no header", nullptr, rgb.bits},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        QuorIO::QuorMemory stream;
        EXPECT_EQ(QVTTIFF::WriteImage(stream, bad.header, bad.bits).Code(),
                  QVTTIFF::InvalidImageData);
        std::uint32_t size = 1;
        EXPECT_TRUE(stream.GetSize(size).IsSuccess());
        EXPECT_EQ(size, 0u);
    }
}

// Opening a read-only stream for writing fails; the save reports SaveFailed with NotTIFFFile from
// the open, and the stream stays empty.
TEST(TIFFEncoder, ReadOnlyStreamIsNotOpenedForWriting) {
    Dib dib = MakeDib(4, 4, 24);
    QuorIO::QuorMemory stream;
    EXPECT_TRUE(stream.SetAccess(0).IsSuccess());
    ReturnStatusPoolPtr status = QVTTIFF::SaveImage(stream, dib.header, dib.bits);
    EXPECT_EQ(status.Code(), QVTTIFF::SaveFailed);
    EXPECT_EQ(status->inner.Code(), QVTTIFF::NotTIFFFile);
    std::uint32_t size = 1;
    EXPECT_TRUE(stream.GetSize(size).IsSuccess());
    EXPECT_EQ(size, 0u);
}

// A stream that cannot take the whole file fails the save instead of reporting success.
TEST(TIFFEncoder, StreamThatFillsUpFailsTheSave) {
    // 64 x 64 at 24 bits is 12288 bytes of pixels; the fixed buffers of 200 and 12000 bytes are
    // too small for the saved file, and both the save and its inner status must report SaveFailed.
    Dib dib = MakeDib(64, 64, 24);
    const std::uint32_t sizes[] = {200, 12000};
    for (std::uint32_t room : sizes) {
        SCOPED_TRACE(room);
        std::vector<std::uint8_t> buffer(room);
        QuorIO::QuorMemory stream(buffer.data(), room);
        ReturnStatusPoolPtr status = QVTTIFF::SaveImage(stream, dib.header, dib.bits);
        EXPECT_EQ(status.Code(), QVTTIFF::SaveFailed);
        EXPECT_EQ(status->inner.Code(), QVTTIFF::SaveFailed);
    }
}

} // namespace
