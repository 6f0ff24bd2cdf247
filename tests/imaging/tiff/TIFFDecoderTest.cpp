/*
 * Checks the whole-image TIFF decoder. Each test describes an image as a TiffLayout and has a
 * helper write it to a temporary folder and return its bytes. The bytes are decoded through a
 * memory stream, and the resulting BITMAPINFO header and pixel buffer are compared with the
 * layout's expected pixels by ExpectPixels. Failure tests patch tags or cut the bytes, then check
 * that the status code and empty outputs match. The stream and file wrappers nest the decoder's
 * status as an inner status, and the info and format probes are checked on files, including a FIFO
 * that must not block.
 */
#include "imaging/tiff/TIFFDecoder.h"
#include "imaging/tiff/TIFFMessages.h"
#include "platform/file.h"

#include "tests/support/FifoFile.h"
#include "tests/support/TiffTestImages.h"

#include <gtest/gtest.h>

using namespace tifftest;

namespace {

// Outputs of one DecodeImage call, kept together so a failure can be checked against the code and
// against the header and bits, which stay empty.
struct Decoded {
    ReturnStatusPoolPtr status;
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
};

// Decodes from a stream made over the caller's bytes by ReadOnlyStream, starting at that stream's
// current position.
Decoded DecodeBytes(std::vector<std::uint8_t>& bytes) {
    Decoded out;
    auto stream = ReadOnlyStream(bytes);
    out.status = QVTTIFF::DecodeImage(*stream, out.header, out.bits);
    return out;
}

// The folder only lives for this call; an empty byte vector is reported but still decoded, so the
// test then fails on the decode status rather than crashing.
Decoded WriteAndDecode(const TiffLayout& layout) {
    TempFolder folder;
    std::vector<std::uint8_t> bytes = TiffBytes(folder, layout);
    EXPECT_FALSE(bytes.empty());
    return DecodeBytes(bytes);
}

// biSizeImage of 24 is 3 pixels times 4 bytes per row, needing no padding, times 2 rows; biSize 40
// is the size of BITMAPINFOHEADER.
TEST(TIFFDecoder, RgbFileDecodesTo32BitsWithOpaqueAlpha) {
    TiffLayout layout; // 3 x 2, three 8-bit samples
    Decoded image = WriteAndDecode(layout);
    ASSERT_TRUE(image.status.IsSuccess()) << image.status.Code();
    const BITMAPINFOHEADER& info = image.header->bmiHeader;
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biPlanes, 1);
    EXPECT_EQ(info.biBitCount, 32);
    EXPECT_EQ(info.biCompression, BI_RGB);
    EXPECT_EQ(info.biSizeImage, 24u);
    EXPECT_EQ(info.biXPelsPerMeter, 0);
    EXPECT_EQ(info.biClrUsed, 0u);
    // The first four bytes are the bottom-left pixel.
    const BYTE* first = image.bits.get();
    // DIB rows are stored bottom-up and each pixel as blue, green, red, alpha, so byte 0 is sample
    // 2 of file pixel (0, 1), the last of the two rows.
    EXPECT_EQ(first[0], Sample(0, 1, 2));
    EXPECT_EQ(first[1], Sample(0, 1, 1));
    EXPECT_EQ(first[2], Sample(0, 1, 0));
    // The file has no alpha sample, so the decoder fills alpha as fully opaque.
    EXPECT_EQ(first[3], 255);
    ExpectPixels(*image.header, image.bits, layout);
}

// One row of the table test: a trace label, the file description, and the biBitCount the decode
// must give.
struct LayoutCase {
    const char* name;
    TiffLayout layout;
    WORD bitCount;
};

// Every layout decodes to the file's pixels; odd and even heights exercise the in-place flip.
TEST(TIFFDecoder, LayoutsDecodeToTheFilePixels) {
    // Seven rows per... no: 5 rows in strips of 2 give strips of 2, 2 and 1 rows, so the last
    // strip is short.
    TiffLayout strips{7, 5, 3, 8, PHOTOMETRIC_RGB, 2};
    // 4294967295 is the largest 32-bit rows-per-strip value, so all four rows sit in a single
    // strip.
    TiffLayout oneStrip{6, 4, 3, 8, PHOTOMETRIC_RGB, 4294967295u};
    // 70 x 41 with 32-pixel tiles leaves partial tiles on the right and bottom edges, since 70 = 2
    // x 32 + 6 and 41 = 32 + 9.
    TiffLayout tiled{70, 41, 3, 8, PHOTOMETRIC_RGB, 0, 32};
    TiffLayout packBits{9, 6, 3, 8, PHOTOMETRIC_RGB, 4, 0, COMPRESSION_PACKBITS};
    TiffLayout alpha{5, 3, 4, 8, PHOTOMETRIC_RGB, 0, 0, COMPRESSION_NONE, true};
    TiffLayout wide{5, 4, 3, 16, PHOTOMETRIC_RGB, 3};
    TiffLayout palette{6, 3, 1, 8, PHOTOMETRIC_PALETTE, 1};
    TiffLayout tiledPalette{40, 33, 1, 8, PHOTOMETRIC_PALETTE, 0, 32};
    // Every case, including palette and 16-bit samples, expects 32-bit output; heights 5, 4, 41,
    // 6, 3, 4, 3 and 33 mix odd and even.
    const LayoutCase cases[] = {
        {"strips", strips, 32},   {"one strip", oneStrip, 32},
        {"tiled", tiled, 32},     {"PackBits", packBits, 32},
        {"alpha", alpha, 32},     {"16-bit samples", wide, 32},
        {"palette", palette, 32}, {"tiled palette", tiledPalette, 32},
    };
    // SCOPED_TRACE names the failing layout; ASSERT_TRUE inside the loop ends the whole test at
    // the first case that fails to decode.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded image = WriteAndDecode(c.layout);
        ASSERT_TRUE(image.status.IsSuccess()) << image.status.Code();
        EXPECT_EQ(image.header->bmiHeader.biBitCount, c.bitCount);
        ExpectPixels(*image.header, image.bits, c.layout);
    }
}

// One 8-bit grey sample is refused with DepthTooLow, although a one-sample palette file decodes;
// neither output is set.
TEST(TIFFDecoder, GreyFileIsRefusedAsTooShallow) {
    TiffLayout grey{4, 4, 1, 8, PHOTOMETRIC_MINISBLACK};
    Decoded image = WriteAndDecode(grey);
    EXPECT_EQ(image.status.Code(), QVTTIFF::DepthTooLow);
    EXPECT_FALSE(image.header);
    EXPECT_FALSE(image.bits);
}

// The TIFF bytes start 16 bytes into the stream, so the decoder must take the stream's current
// position as the start of the file.
TEST(TIFFDecoder, DecodesFromTheStreamPosition) {
    TempFolder folder;
    TiffLayout layout{4, 3};
    std::vector<std::uint8_t> tiff = TiffBytes(folder, layout);
    // Sixteen filler bytes ahead of the header; offsets inside the TIFF count from its own header,
    // so decoding from byte 0 would not find the directory.
    std::vector<std::uint8_t> bytes(16, 0xAB);
    bytes.insert(bytes.end(), tiff.begin(), tiff.end());
    auto stream = ReadOnlyStream(bytes);
    ASSERT_TRUE(stream->Seek(QuorIO::SeekBegin, 16).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    ASSERT_TRUE(QVTTIFF::DecodeImage(*stream, header, bits).IsSuccess());
    ExpectPixels(*header, bits, layout);
}

// The memory stream sits over the vector's own storage and reports itself writable; comparing with
// the copy afterwards shows decoding changed no byte.
TEST(TIFFDecoder, WritableStreamIsOnlyRead) {
    TempFolder folder;
    TiffLayout layout{4, 3};
    std::vector<std::uint8_t> bytes = TiffBytes(folder, layout);
    const std::vector<std::uint8_t> original = bytes;
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(stream.CanWrite());
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    ASSERT_TRUE(QVTTIFF::DecodeImage(stream, header, bits).IsSuccess());
    ExpectPixels(*header, bits, layout);
    EXPECT_EQ(bytes, original);
}

// Each case is shorter than or unlike a TIFF file and must give NotTIFFFile rather than another
// failure code.
TEST(TIFFDecoder, BadStreamsAreNotTiff) {
    TempFolder folder;
    std::vector<std::uint8_t> valid = TiffBytes(folder, TiffLayout{8, 8});
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory.
    const std::uint32_t directory = Get32(valid, 4);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // "header cut" keeps 6 of the 8 header bytes; "directory cut" keeps the 2-byte entry count and
    // 6 bytes more, less than one 12-byte directory entry.
    std::vector<Case> cases = {
        {"empty", {}},
        {"header cut", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 6)},
        {"directory cut", std::vector<std::uint8_t>(valid.begin(), valid.begin() + directory + 8)},
        {"not a TIFF", std::vector<std::uint8_t>(64, 'x')},
    };
    for (Case& bad : cases) {
        SCOPED_TRACE(bad.name);
        // The empty case is decoded from a default QuorMemory made read-only with SetAccess(0),
        // not through DecodeBytes.
        if (bad.bytes.empty()) {
            QuorIO::QuorMemory empty;
            EXPECT_TRUE(empty.SetAccess(0).IsSuccess());
            std::shared_ptr<BITMAPINFO> header;
            QVTImaging::PixelBuffer bits;
            EXPECT_EQ(QVTTIFF::DecodeImage(empty, header, bits).Code(), QVTTIFF::NotTIFFFile);
            continue;
        }
        Decoded image = DecodeBytes(bad.bytes);
        EXPECT_EQ(image.status.Code(), QVTTIFF::NotTIFFFile);
        EXPECT_FALSE(image.header);
    }
}

// Sizes whose raster passes the cap, including products that wrap in 32 bits, are refused
// before anything is allocated.
TEST(TIFFDecoder, HugeSizesAreRefusedBeforeAllocation) {
    TempFolder folder;
    const std::vector<std::uint8_t> valid =
        TiffBytes(folder, TiffLayout{4, 4, 3, 8, PHOTOMETRIC_RGB, 4});
    // Products: 100000 x 100000 passes 32 bits; 65536 x 16384 x 4 bytes is exactly 2^32, which
    // wraps to 0; the two 4294967295 cases stretch one side; 32768 x 16385 x 4 = 2147614720, just
    // over 2^31.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
        {100000, 100000}, {65536, 16384}, {4294967295u, 1}, {1, 4294967295u}, {32768, 16385}};
    for (auto [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<std::uint8_t> bytes = valid;
        ASSERT_TRUE(PatchTag(bytes, TIFFTAG_IMAGEWIDTH, width));
        ASSERT_TRUE(PatchTag(bytes, TIFFTAG_IMAGELENGTH, height));
        // The original 4 x 4 file has one strip of 4 rows; the largest rows-per-strip value keeps
        // it a single strip whatever height is patched in.
        ASSERT_TRUE(PatchTag(bytes, TIFFTAG_ROWSPERSTRIP, 4294967295u));
        Decoded image = DecodeBytes(bytes);
        EXPECT_FALSE(image.status.IsSuccess());
        const std::int32_t code = image.status.Code();
        EXPECT_EQ(code, QVTTIFF::OutOfMemory);
        EXPECT_FALSE(image.bits);
    }
}

// Pixel data that lies past the end of the stream fails, whichever strip it is.
TEST(TIFFDecoder, TruncatedDataFailsToLoad) {
    TempFolder folder;
    const TiffLayout layout{8, 8, 3, 8, PHOTOMETRIC_RGB, 2};
    const std::vector<std::uint8_t> valid = TiffBytes(folder, layout);
    // 8 rows in strips of 2 give 4 strips, and each run moves one of them.
    for (std::uint32_t strip = 0; strip < 4; ++strip) {
        SCOPED_TRACE(strip);
        std::vector<std::uint8_t> bytes = valid;
        // Pointing the strip 10 bytes before the end leaves its 8 x 3 x 2 = 48 bytes running past
        // the stream.
        ASSERT_TRUE(PatchArrayEntry(bytes, TIFFTAG_STRIPOFFSETS, strip,
                                    static_cast<std::uint32_t>(bytes.size()) - 10));
        Decoded image = DecodeBytes(bytes);
        EXPECT_EQ(image.status.Code(), QVTTIFF::LoadFailed);
        EXPECT_FALSE(image.bits);
    }
}

// On an empty read-only stream, LoadFromStream reports LoadFailed and carries DecodeImage's
// NotTIFFFile as the inner status.
TEST(TIFFDecoder, LoadFromStreamWrapsTheFailure) {
    QuorIO::QuorMemory empty;
    EXPECT_TRUE(empty.SetAccess(0).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    ReturnStatusPoolPtr status = QVTTIFF::LoadFromStream(empty, header, bits);
    EXPECT_EQ(status.Code(), QVTTIFF::LoadFailed);
    EXPECT_EQ(status->inner.Code(), QVTTIFF::NotTIFFFile);
}

TEST(TIFFDecoder, LoadFromFileDecodesAndReportsMissingFiles) {
    TempFolder folder;
    TiffLayout layout{5, 4};
    ASSERT_TRUE(WriteTiff(folder.File("Image.TIF"), layout));
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    // Found whatever the case of its name.
    ASSERT_TRUE(QVTTIFF::LoadFromFile(folder.WideFile("image.tif"), header, bits).IsSuccess());
    ExpectPixels(*header, bits, layout);

    // A missing file gives LoadFailed with a non-zero inner code from the open.
    ReturnStatusPoolPtr missing = QVTTIFF::LoadFromFile(folder.WideFile("none.tif"), header, bits);
    EXPECT_EQ(missing.Code(), QVTTIFF::LoadFailed);
    EXPECT_NE(missing->inner.Code(), 0);
}

// GetImageInfo reports the file's samples times bits per sample, not the decoder's output depth: 3
// x 8 = 24, palette 8, grey 8 even though decoding refuses grey, and RGBA 4 x 8 = 32.
TEST(TIFFDecoder, ImageInfoReportsSampleBits) {
    TempFolder folder;
    struct Case {
        const char* name;
        TiffLayout layout;
        int bitCount;
    };
    const Case cases[] = {
        {"rgb", TiffLayout{3, 2}, 24},
        {"palette", TiffLayout{6, 5, 1, 8, PHOTOMETRIC_PALETTE}, 8},
        {"grey", TiffLayout{4, 7, 1, 8, PHOTOMETRIC_MINISBLACK}, 8},
        {"rgba", TiffLayout{2, 2, 4, 8, PHOTOMETRIC_RGB, 0, 0, COMPRESSION_NONE, true}, 32},
    };
    for (const Case& file : cases) {
        SCOPED_TRACE(file.name);
        const std::string name = std::string(file.name) + ".tif";
        ASSERT_TRUE(WriteTiff(folder.File(name), file.layout));
        XYPair<unsigned int> size;
        int bitCount = 0;
        ASSERT_TRUE(QVTTIFF::GetImageInfo(folder.WideFile(name), size, bitCount));
        EXPECT_EQ(size.x, file.layout.width);
        EXPECT_EQ(size.y, file.layout.height);
        EXPECT_EQ(bitCount, file.bitCount);
    }
}

// The outputs are preset to 7, 9 and 5 so the checks show that both failures leave them untouched.
TEST(TIFFDecoder, ImageInfoLeavesOutputsOnFailure) {
    TempFolder folder;
    WriteBytes(folder.File("text.tif"), std::vector<std::uint8_t>(40, 'a'));
    XYPair<unsigned int> size(7, 9);
    int bitCount = 5;
    EXPECT_FALSE(QVTTIFF::GetImageInfo(folder.WideFile("text.tif"), size, bitCount));
    EXPECT_FALSE(QVTTIFF::GetImageInfo(folder.WideFile("missing.tif"), size, bitCount));
    EXPECT_EQ(size.x, 7u);
    EXPECT_EQ(size.y, 9u);
    EXPECT_EQ(bitCount, 5);
}

TEST(TIFFDecoder, IsFormatFileTellsTiffFromOtherFiles) {
    TempFolder folder;
    // The TIFF is written as Photo.tif and probed as both Photo.tif and PHOTO.TIF; the .jpg holds
    // JPEG start bytes.
    ASSERT_TRUE(WriteTiff(folder.File("Photo.tif"), TiffLayout{}));
    // The start of a JPEG file.
    WriteBytes(folder.File("photo.jpg"), {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0});
    EXPECT_TRUE(QVTTIFF::IsFormatFile(folder.WideFile("Photo.tif")));
    EXPECT_TRUE(QVTTIFF::IsFormatFile(folder.WideFile("PHOTO.TIF")));
    EXPECT_FALSE(QVTTIFF::IsFormatFile(folder.WideFile("photo.jpg")));
    EXPECT_FALSE(QVTTIFF::IsFormatFile(folder.WideFile("missing.tif")));
}

// A FIFO named like a TIFF file is refused at once by every path that opens a file.
TEST(TIFFDecoder, PipeNamedLikeAFileIsRefusedWithoutBlocking) {
    TempFolder folder;
    ASSERT_TRUE(fifotest::MakeFifo(folder.File("pipe.tif")));
    const std::wstring path = folder.WideFile("pipe.tif");
    // Each output starts at the opposite of the expected answer, so the false result proves the
    // call ran and answered.
    bool isTiff = true;
    // ReturnsWithoutAWriter checks that the call returns while no process has the pipe open for
    // writing, which a plain open of a FIFO would wait for.
    EXPECT_TRUE(fifotest::ReturnsWithoutAWriter(folder.File("pipe.tif"),
                                                [&] { isTiff = QVTTIFF::IsFormatFile(path); }));
    EXPECT_FALSE(isTiff);

    XYPair<unsigned int> size(7, 9);
    int bitCount = 5;
    bool hasInfo = true;
    EXPECT_TRUE(fifotest::ReturnsWithoutAWriter(
        folder.File("pipe.tif"), [&] { hasInfo = QVTTIFF::GetImageInfo(path, size, bitCount); }));
    EXPECT_FALSE(hasInfo);

    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    ReturnStatusPoolPtr status;
    EXPECT_TRUE(fifotest::ReturnsWithoutAWriter(
        folder.File("pipe.tif"), [&] { status = QVTTIFF::LoadFromFile(path, header, bits); }));
    EXPECT_EQ(status.Code(), QVTTIFF::LoadFailed);
    ASSERT_NE(status->inner.get(), nullptr);
    // The refusal reaches LoadFromFile as an inner status whose first argument is
    // ERROR_ACCESS_DENIED.
    EXPECT_EQ(status->inner->argument1.value, ERROR_ACCESS_DENIED);
}

} // namespace
