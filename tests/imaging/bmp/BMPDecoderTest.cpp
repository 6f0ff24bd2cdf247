/*
 * Tests the BMP decoder. DecodeImage reads a BMP from a memory stream into a BITMAPINFO header and
 * a pixel buffer. 24-bit and 32-bit files keep their depth, while palette and 16-bit files come
 * out as 24-bit. Bad headers, palettes and truncated data fail with NotBMPFile or with LoadFailed
 * wrapping ShortRead, and leave no header. The stream and file entry points, GetImageInfo,
 * IsFormatFile and the message table are also checked.
 */
#include "tests/support/BmpTestImages.h"
#include "tests/support/TempFolder.h"

#include "foundation/io/QuorIOMessages.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/bmp/BMPMessages.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using bmptest::BmpFileContent;
using bmptest::Colour;
using bmptest::MakeBmp;
using QVTImaging::PixelBuffer;

namespace {

// The bitmap is attached to the header and bits only when decoding succeeded, so it stays empty on
// failure.
struct Decoded {
    ReturnStatusPoolPtr status;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    QVTImaging::ImageBitmap bitmap;
};

Decoded DecodeBytes(std::string bytes) {
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Decoded result;
    result.status = QVTBMP::DecodeImage(stream, result.header, result.bits);
    if (result.status.IsSuccess()) {
        EXPECT_TRUE(
            result.bitmap.AttachWithHeader(result.header->bmiHeader, result.bits).IsSuccess());
    }
    return result;
}

// PixelAddress takes the row first, and its bytes hold blue, green and red in that order.
void ExpectColour(const QVTImaging::ImageBitmap& bitmap, int x, int y, Colour expected) {
    const BYTE* pixel = bitmap.PixelAddress(static_cast<std::uint32_t>(y), x);
    ASSERT_NE(pixel, nullptr);
    EXPECT_EQ(pixel[0], expected.blue) << "x " << x << " y " << y;
    EXPECT_EQ(pixel[1], expected.green) << "x " << x << " y " << y;
    EXPECT_EQ(pixel[2], expected.red) << "x " << x << " y " << y;
}

std::uint8_t Widen5(int value) {
    // Scales a 5-bit channel from 0..31 to 0..255, rounding to nearest. For example, 16 becomes
    // (4080 + 15) / 31 = 132, and 31 becomes 255.
    return static_cast<std::uint8_t>((value * 255 + 15) / 31);
}

} // namespace

TEST(BMPDecoderTest, TrueColourFilesKeepTheirDepthAndPixels) {
    for (std::uint16_t bitCount : {24, 32}) {
        Decoded decoded = DecodeBytes(MakeBmp(bmptest::TrueColourImage(5, 3, bitCount)));
        ASSERT_TRUE(decoded.status.IsSuccess()) << bitCount;
        const BITMAPINFOHEADER& header = decoded.header->bmiHeader;
        EXPECT_EQ(header.biBitCount, bitCount);
        EXPECT_EQ(header.biWidth, 5);
        EXPECT_EQ(header.biHeight, 3);
        // The expected size is height times the row stride, so padding bytes at each row's end
        // count too.
        EXPECT_EQ(header.biSizeImage, 3u * bmptest::StrideOf(5, bitCount));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ExpectColour(decoded.bitmap, x, y, bmptest::PatternColour(x, y));
        if (bitCount == 32) {
            // A 32-bit pixel's fourth byte is kept as stored and not dropped or reset.
            EXPECT_EQ(decoded.bitmap.PixelAddress(0, 4)[3], 0xA4);
        }
    }
}

TEST(BMPDecoderTest, PaletteFileWidensToPaletteColoursAndZeroesUnusedEntries) {
    // 16 entries; indices up to 19, so 16..19 hit the zeroed part of the palette.
    Decoded decoded = DecodeBytes(MakeBmp(bmptest::PaletteImage(7, 5, 16, 20)));
    ASSERT_TRUE(decoded.status.IsSuccess());
    EXPECT_EQ(decoded.header->bmiHeader.biBitCount, 24);
    // 5 rows of 24 bytes: 7 pixels at 3 bytes is 21, padded up to a multiple of 4.
    EXPECT_EQ(decoded.header->bmiHeader.biSizeImage, 5u * 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Indices run up to 19 but the palette has 16 entries, so indices 16 to 19 must come
            // out as the zero colour.
            const int index = (x + y) % 20;
            ExpectColour(decoded.bitmap, x, y,
                         index < 16 ? bmptest::PaletteColour(index) : Colour{});
        }
}

TEST(BMPDecoderTest, PaletteCountOfZeroMeansAFullPalette) {
    BmpFileContent content = bmptest::PaletteImage(4, 2, 256, 256);
    content.clrUsed = 0;
    Decoded decoded = DecodeBytes(MakeBmp(content));
    ASSERT_TRUE(decoded.status.IsSuccess());
    // A clrUsed of 0 must mean 256 entries. Pixel (3, 1) uses index 3 + 1 = 4, which must be in
    // range.
    ExpectColour(decoded.bitmap, 3, 1, bmptest::PaletteColour(4));
}

TEST(BMPDecoderTest, HighColourFileWidensEachChannel) {
    Decoded decoded = DecodeBytes(MakeBmp(bmptest::HighColourImage(6, 4)));
    ASSERT_TRUE(decoded.status.IsSuccess());
    EXPECT_EQ(decoded.header->bmiHeader.biBitCount, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ExpectColour(decoded.bitmap, x, y, Colour{Widen5(x + y), Widen5(y), Widen5(x)});
}

TEST(BMPDecoderTest, PixelRowsAreReadFromTheirOffset) {
    BmpFileContent content = bmptest::TrueColourImage(2, 2, 24);
    // Ten extra bytes sit between the headers and the pixels, so the decoder must find the rows
    // from the stored pixel offset and not read straight on.
    content.gap = 10;
    Decoded decoded = DecodeBytes(MakeBmp(content));
    ASSERT_TRUE(decoded.status.IsSuccess());
    ExpectColour(decoded.bitmap, 1, 0, bmptest::PatternColour(1, 0));
}

TEST(BMPDecoderTest, LyingHeadersAreRefused) {
    struct Case {
        const char* name;
        void (*change)(BmpFileContent&);
    };
    // Each case changes one field of a valid 4 by 3 24-bit file. For huge image, 40000 rows of
    // 120000 bytes is 4.8 billion bytes, more than 32 bits can hold. For huge width, 3 times
    // INT_MAX bytes per row overflows as well.
    const Case cases[] = {
        {"not BM", [](BmpFileContent& s) { s.type = 0x4D43; }},
        {"core header", [](BmpFileContent& s) { s.headerSize = 12; }},
        {"v5 header", [](BmpFileContent& s) { s.headerSize = 124; }},
        {"zero width", [](BmpFileContent& s) { s.width = 0; }},
        {"negative width", [](BmpFileContent& s) { s.width = -4; }},
        {"top-down", [](BmpFileContent& s) { s.height = -3; }},
        {"1 bit", [](BmpFileContent& s) { s.bitCount = 1; }},
        {"4 bits", [](BmpFileContent& s) { s.bitCount = 4; }},
        {"12 bits", [](BmpFileContent& s) { s.bitCount = 12; }},
        {"48 bits", [](BmpFileContent& s) { s.bitCount = 48; }},
        {"run-length", [](BmpFileContent& s) { s.compression = 1; }},
        {"bit fields", [](BmpFileContent& s) { s.compression = 3; }},
        {"huge width", [](BmpFileContent& s) { s.width = INT_MAX; }},
        {"huge image", [](BmpFileContent& s) { s.width = s.height = 40000; }},
    };
    for (const Case& c : cases) {
        BmpFileContent content = bmptest::TrueColourImage(4, 3, 24);
        c.change(content);
        Decoded decoded = DecodeBytes(MakeBmp(content));
        EXPECT_EQ(decoded.status.Code(), QVTBMP::NotBMPFile) << c.name;
        EXPECT_FALSE(decoded.header) << c.name;
    }
}

TEST(BMPDecoderTest, BadPalettesAreRefused) {
    BmpFileContent tooMany = bmptest::PaletteImage(4, 2, 256, 256);
    // 257 entries is more than an 8-bit index can reach.
    tooMany.clrUsed = 257;
    EXPECT_EQ(DecodeBytes(MakeBmp(tooMany)).status.Code(), QVTBMP::NotBMPFile);

    BmpFileContent huge = bmptest::PaletteImage(4, 2, 16, 16);
    huge.clrUsed = 0xFFFFFFFFu;
    EXPECT_EQ(DecodeBytes(MakeBmp(huge)).status.Code(), QVTBMP::NotBMPFile);

    // The palette claims more entries than the file holds.
    BmpFileContent cut = bmptest::PaletteImage(1, 1, 2, 2);
    cut.clrUsed = 200;
    EXPECT_EQ(DecodeBytes(MakeBmp(cut)).status.Code(), QVTBMP::NotBMPFile);
}

TEST(BMPDecoderTest, TruncatedPixelsFailWithTheShortRead) {
    std::string bytes = MakeBmp(bmptest::TrueColourImage(10, 10, 24));
    // Removing 7 bytes cuts into the last pixel row, so the read comes up short inside the pixel
    // data.
    bytes.resize(bytes.size() - 7);
    Decoded decoded = DecodeBytes(bytes);
    ASSERT_EQ(decoded.status.Code(), QVTBMP::LoadFailed);
    EXPECT_EQ(decoded.status->inner.Code(), QuorIO::ShortRead);
    EXPECT_FALSE(decoded.header);

    // Rows claimed far beyond the data are refused before anything is allocated.
    BmpFileContent big = bmptest::TrueColourImage(2, 2, 24);
    // 16000 rows of 48000 bytes claim 768,000,000 bytes against a file of a few dozen.
    big.width = big.height = 16000;
    Decoded bigDecoded = DecodeBytes(MakeBmp(big));
    ASSERT_EQ(bigDecoded.status.Code(), QVTBMP::LoadFailed);
    EXPECT_EQ(bigDecoded.status->inner.Code(), QuorIO::ShortRead);
}

TEST(BMPDecoderTest, TruncatedHeadersAreRefused) {
    const std::string bytes = MakeBmp(bmptest::TrueColourImage(2, 2, 24));
    // 14 bytes is the file header alone, and 54 would be both headers complete, so 53 is one byte
    // short of a full header.
    for (std::size_t length : {0, 2, 14, 30, 53})
        EXPECT_EQ(DecodeBytes(bytes.substr(0, length)).status.Code(), QVTBMP::NotBMPFile) << length;
}

TEST(BMPDecoderTest, LoadFromStreamWrapsTheDecoderFailure) {
    BmpFileContent content = bmptest::TrueColourImage(2, 2, 24);
    content.compression = 3;
    std::string bytes = MakeBmp(content);
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    // DecodeImage gives NotBMPFile for compression 3. LoadFromStream returns LoadFailed and keeps
    // that code as the inner cause.
    ReturnStatusPoolPtr status = QVTBMP::LoadFromStream(stream, header, bits);
    ASSERT_EQ(status.Code(), QVTBMP::LoadFailed);
    EXPECT_EQ(status->inner.Code(), QVTBMP::NotBMPFile);
}

TEST(BMPDecoderTest, ReadsFromTheStreamPosition) {
    std::string bytes = "prefix" + MakeBmp(bmptest::TrueColourImage(3, 2, 24));
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Decoding must start at the current position, after the six-byte prefix, not at byte 0.
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 6).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTBMP::LoadFromStream(stream, header, bits).IsSuccess());
    QVTImaging::ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.AttachWithHeader(header->bmiHeader, bits).IsSuccess());
    ExpectColour(bitmap, 2, 1, bmptest::PatternColour(2, 1));
}

TEST(BMPDecoderTest, LoadFromFileDecodesAndReportsAMissingFile) {
    TempFolder folder;
    folder.WriteFile("a.bmp", MakeBmp(bmptest::TrueColourImage(3, 2, 32)));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTBMP::LoadFromFile(folder.Wide("a.bmp"), header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biBitCount, 32);

    ReturnStatusPoolPtr missing = QVTBMP::LoadFromFile(folder.Wide("none.bmp"), header, bits);
    EXPECT_EQ(missing.Code(), QVTBMP::LoadFailed);
    EXPECT_FALSE(missing->inner.IsSuccess());
}

TEST(BMPDecoderTest, ImageInfoComesFromTheHeaders) {
    TempFolder folder;
    folder.WriteFile("p.bmp", MakeBmp(bmptest::PaletteImage(9, 4, 16, 16)));
    folder.WriteFile("h.bmp", MakeBmp(bmptest::HighColourImage(3, 5)));
    folder.WriteFile("bad.bmp", "BM but nothing more");
    XYPair<unsigned int> size(1, 1);
    int bitCount = 0;
    ASSERT_TRUE(QVTBMP::GetImageInfo(folder.Wide("p.bmp"), size, bitCount));
    // GetImageInfo reports the stored depths 8 and 16, not the 24 bits that decoding would
    // produce.
    EXPECT_EQ(size, XYPair<unsigned int>(9, 4));
    EXPECT_EQ(bitCount, 8);
    ASSERT_TRUE(QVTBMP::GetImageInfo(folder.Wide("h.bmp"), size, bitCount));
    EXPECT_EQ(bitCount, 16);

    size = XYPair<unsigned int>(1, 1);
    bitCount = 77;
    EXPECT_FALSE(QVTBMP::GetImageInfo(folder.Wide("bad.bmp"), size, bitCount));
    EXPECT_FALSE(QVTBMP::GetImageInfo(folder.Wide("none.bmp"), size, bitCount));
    // On failure, GetImageInfo leaves size and bitCount exactly as they were passed in.
    EXPECT_EQ(size, XYPair<unsigned int>(1, 1));
    EXPECT_EQ(bitCount, 77);
}

TEST(BMPDecoderTest, FormatTestLooksAtTheSignatureOnly) {
    TempFolder folder;
    folder.WriteFile("min.bmp", std::string("BM") + std::string(12, '\0'));
    folder.WriteFile("short.bmp", "BM");
    folder.WriteFile("png.bmp", std::string("\x89PNG\r\n\x1a\n......", 14));
    // A 14-byte file of BM and zeros passes, but a file holding only BM fails. The check therefore
    // needs more than the two signature bytes to be present.
    EXPECT_TRUE(QVTBMP::IsFormatFile(folder.Wide("min.bmp")));
    EXPECT_FALSE(QVTBMP::IsFormatFile(folder.Wide("short.bmp")));
    EXPECT_FALSE(QVTBMP::IsFormatFile(folder.Wide("png.bmp")));
    EXPECT_FALSE(QVTBMP::IsFormatFile(folder.Wide("none.bmp")));
}

TEST(BMPDecoderTest, MessageTableCoversItsCodesOnly) {
    EXPECT_EQ(QVTBMP::GetMessageText(25000), L"QVTBMP");
    EXPECT_EQ(QVTBMP::GetMessageText(25005), L"The file is not a recognized BMP file type.");
    EXPECT_EQ(QVTBMP::GetMessageText(25020),
              L"The color depth of the image needs to be 24 or greater.");
    EXPECT_EQ(QVTBMP::GetMessageText(25023), L"Unable to create thread.");
    // 25024 lies past the last text and 24999 lies before the module's range, so both give an
    // empty string.
    EXPECT_EQ(QVTBMP::GetMessageText(25024), L"");
    EXPECT_EQ(QVTBMP::GetMessageText(24999), L"");
}
