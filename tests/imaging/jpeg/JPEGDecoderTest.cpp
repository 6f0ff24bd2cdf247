/*
 * These tests exercise the JPEG decoder through its stream, file, info, format-check and
 * shrunk-decode entry points. Images are built as raw samples, encoded with EncodeJpeg, and then
 * decoded. The result is a bottom-up BITMAPINFO and PixelBuffer, which is attached to an
 * ImageBitmap so pixels can be read by row and column in blue, green, red order. Lossy coding
 * shifts flat colours slightly, so pixel checks allow a small tolerance. Failures are checked as
 * chains of status codes, and tests also check that the caller's outputs are left alone. Hooks
 * from LibraryFrames and the FIFO helpers make the library or the file system misbehave on
 * purpose.
 */
#include "tests/imaging/jpeg/LibraryFrames.h"
#include "tests/support/FifoFile.h"
#include "tests/support/JpegTestImages.h"
#include "tests/support/TempFolder.h"

#include "foundation/io/QuorMemory.h"
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/JPEGMessages.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using jpegtest::EncodeJpeg;
using jpegtest::FilledImage;
using jpegtest::RawImage;
using QVTImaging::PixelBuffer;

namespace {

// This tolerance suits flat 8 x 8 blocks sampled away from their edges, where lossy coding changes
// each byte by only a little.
constexpr int kTolerance = 3;

struct Decoded {
    ReturnStatusPoolPtr status;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    QVTImaging::ImageBitmap bitmap;
};

// The bytes are taken by value so the memory stream points into storage that lives for the whole
// call. The bitmap is attached only on success, so a failed decode leaves it, and usually the
// header, empty.
Decoded Decode(std::vector<BYTE> bytes) {
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Decoded result;
    result.status = QVTJPEG::LoadFromStream(stream, result.header, result.bits);
    if (result.status.IsSuccess()) {
        EXPECT_TRUE(
            result.bitmap.AttachWithHeader(result.header->bmiHeader, result.bits).IsSuccess());
    }
    return result;
}

// The expected values are in memory order, so colour pixels are written as blue, green, red, and a
// fourth byte where the decode is 32-bit.
void ExpectPixel(const QVTImaging::ImageBitmap& bitmap, std::uint32_t row, int column,
                 std::vector<int> expected) {
    const BYTE* pixel = bitmap.PixelAddress(row, column);
    ASSERT_NE(pixel, nullptr);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(pixel[i], expected[i], kTolerance)
            << "row " << row << " column " << column << " byte " << i;
}

// A 16 x 16 image of four flat 8 x 8 quadrants.
RawImage Quadrants() {
    RawImage image = FilledImage(16, 16, 3, JCS_RGB, {0, 0, 0});
    const BYTE colours[4][3] = {{200, 30, 40}, {20, 180, 60}, {50, 60, 220}, {128, 128, 128}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            std::copy_n(colours[(y / 8) * 2 + x / 8], 3, image.At(x, y));
    return image;
}

// Each instance makes a unique directory under /tmp with mkdtemp and removes it recursively on
// destruction. Write returns the widened path of the file it wrote.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/jpegtest-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    std::wstring Write(const char* name, const std::vector<BYTE>& bytes) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return Wide(file);
    }
    std::wstring Missing() const { return Wide(path_ + "/missing.jpg"); }

private:
    // The widening copies bytes one by one into wide characters, which only holds for ASCII paths
    // like the ones used here.
    static std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }
    std::string path_;
};

// This is the start of a PNG file, used as well-formed input of another format.
const std::vector<BYTE> kPngStart = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                     0,    0,   0,   13,  'I',  'H',  'D',  'R'};

TEST(JPEGDecoder, ColourFileGivesBottomUpBlueGreenRedRows) {
    RawImage image = FilledImage(3, 2, 3, JCS_RGB, {255, 0, 0});
    for (int x = 0; x < 3; ++x)
        std::copy_n(std::vector<BYTE>{0, 0, 255}.data(), 3, image.At(x, 1));
    Decoded decoded = Decode(EncodeJpeg(image));
    ASSERT_TRUE(decoded.status.IsSuccess());
    const BITMAPINFOHEADER& header = decoded.header->bmiHeader;
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, BI_RGB);
    EXPECT_EQ(header.biSizeImage, 24u);
    EXPECT_EQ(header.biXPelsPerMeter, 0);
    EXPECT_EQ(decoded.bits.size(), 24u);
    const BYTE* bits = decoded.bits.get();
    // The top scanline (red) is the second row in memory; the padding is zero.
    EXPECT_NEAR(bits[12 + 2], 255, 12);
    EXPECT_NEAR(bits[12 + 0], 0, 12);
    EXPECT_NEAR(bits[0], 255, 12);
    EXPECT_NEAR(bits[2], 0, 12);
    for (int pad : {9, 10, 11, 21, 22, 23})
        EXPECT_EQ(bits[pad], 0) << pad;
}

TEST(JPEGDecoder, ColourQuadrantsKeepTheirValues) {
    RawImage image = Quadrants();
    Decoded decoded = Decode(EncodeJpeg(image));
    ASSERT_TRUE(decoded.status.IsSuccess());
    // PixelAddress counts rows from the top: row 3, column 3 falls in the red quadrant, read back
    // as blue, green, red.
    ExpectPixel(decoded.bitmap, 3, 3, {40, 30, 200});
    ExpectPixel(decoded.bitmap, 3, 12, {60, 180, 20});
    ExpectPixel(decoded.bitmap, 12, 3, {220, 60, 50});
    ExpectPixel(decoded.bitmap, 12, 12, {128, 128, 128});
}

TEST(JPEGDecoder, GreyFileIsWidenedTo24Bits) {
    RawImage image = FilledImage(16, 8, 1, JCS_GRAYSCALE, {40});
    for (int y = 0; y < 8; ++y)
        for (int x = 8; x < 16; ++x)
            *image.At(x, y) = 210;
    Decoded decoded = Decode(EncodeJpeg(image));
    ASSERT_TRUE(decoded.status.IsSuccess());
    EXPECT_EQ(decoded.header->bmiHeader.biBitCount, 24);
    // A grey sample becomes three equal bytes, so a row is 16 * 3 = 48 bytes. That is already a
    // multiple of 4, so there is no padding and the size is 48 * 8.
    EXPECT_EQ(decoded.header->bmiHeader.biSizeImage, 48u * 8);
    ExpectPixel(decoded.bitmap, 4, 3, {40, 40, 40});
    ExpectPixel(decoded.bitmap, 4, 12, {210, 210, 210});
    for (std::uint32_t row = 0; row < 8; ++row) {
        for (int column = 0; column < 16; ++column) {
            const BYTE* pixel = decoded.bitmap.PixelAddress(row, column);
            EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]);
        }
    }
}

// The file stores inverted inks (255 is no ink); a colour is each inverted ink times the
// inverted black. Blocks of 8 x 8 pixels, one colour each.
TEST(JPEGDecoder, CmykFileDecodesToTheColoursItsInvertedInksMean) {
    // Take {200, 100, 50, 160}: red 200 * 160 / 255 ≈ 125, green 100 * 160 / 255 ≈ 63, blue 50 *
    // 160 / 255 ≈ 31. An inverted black of 0 gives black whatever the other inks are.
    const struct {
        BYTE stored[4]; // inverted cyan, magenta, yellow, black
        int red, green, blue;
    } colours[] = {
        {{255, 0, 0, 255}, 255, 0, 0}, {{0, 255, 0, 255}, 0, 255, 0},
        {{0, 0, 255, 255}, 0, 0, 255}, {{255, 255, 255, 255}, 255, 255, 255},
        {{255, 255, 255, 0}, 0, 0, 0}, {{200, 100, 50, 160}, 125, 63, 31},
    };
    const int count = static_cast<int>(std::size(colours));
    RawImage image = FilledImage(8 * count, 8, 4, JCS_CMYK, {0, 0, 0, 0});
    for (int x = 0; x < 8 * count; ++x)
        for (int y = 0; y < 8; ++y)
            std::copy_n(colours[x / 8].stored, 4, image.At(x, y));
    // The same inks are encoded once as plain CMYK and once as YCCK, and both must decode to the
    // same colours.
    for (J_COLOR_SPACE fileSpace : {JCS_CMYK, JCS_YCCK}) {
        SCOPED_TRACE(fileSpace == JCS_CMYK ? "CMYK" : "YCCK");
        jpegtest::JpegOptions options;
        options.fileSpace = fileSpace;
        Decoded decoded = Decode(EncodeJpeg(image, options));
        ASSERT_TRUE(decoded.status.IsSuccess());
        EXPECT_EQ(decoded.header->bmiHeader.biBitCount, 32);
        // The output is 32-bit: 8 rows of 8 * count pixels at 4 bytes each, with no padding. The
        // fourth byte of each pixel is 255.
        EXPECT_EQ(decoded.header->bmiHeader.biSizeImage, 8u * 32 * count);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const auto& c = colours[i];
            ExpectPixel(decoded.bitmap, 4, 8 * i + 4, {c.blue, c.green, c.red, 255});
        }
    }
}

TEST(JPEGDecoder, DecodesFromTheStreamsCurrentPosition) {
    RawImage image = Quadrants();
    // Ten filler bytes precede the JPEG. After seeking past them, DecodeImage must start at the
    // current position rather than at the start of the stream.
    std::vector<BYTE> bytes(10, 0x55);
    std::vector<BYTE> jpeg = EncodeJpeg(image);
    bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
    QuorIO::QuorMemory stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 10).IsSuccess());
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTJPEG::DecodeImage(stream, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biWidth, 16);
}

TEST(JPEGDecoder, FileEndingInTheImageDataStillDecodes) {
    RawImage image = FilledImage(64, 64, 3, JCS_RGB, {0, 0, 0});
    for (std::size_t i = 0; i < image.samples.size(); ++i)
        image.samples[i] = static_cast<BYTE>((i * 7919) % 251);
    std::vector<BYTE> bytes = EncodeJpeg(image, {90});
    // The dimensions must still come back in full, because an early end inside the scan is
    // accepted by the decoder.
    bytes.resize(bytes.size() * 6 / 10);
    Decoded decoded = Decode(bytes);
    ASSERT_TRUE(decoded.status.IsSuccess());
    EXPECT_EQ(decoded.header->bmiHeader.biWidth, 64);
    EXPECT_EQ(decoded.header->bmiHeader.biHeight, 64);
}

TEST(JPEGDecoder, UnreadableInputFailsWithLibraryErrorUnderLoadFailure) {
    RawImage image = Quadrants();
    std::vector<BYTE> truncatedHeader = EncodeJpeg(image);
    truncatedHeader.resize(30);
    // The three cases are empty input, a header cut off at 30 bytes, and the start of a PNG. Each
    // must fail with the library's error caught under LoadFailed.
    const std::vector<std::vector<BYTE>> cases = {{}, truncatedHeader, kPngStart};
    for (const auto& bytes : cases) {
        std::vector<BYTE> copy = bytes;
        // An empty input is passed as a null pointer with length 0 rather than the data pointer of
        // an empty vector.
        QuorIO::QuorMemory stream(copy.empty() ? nullptr : copy.data(),
                                  static_cast<std::uint32_t>(copy.size()));
        auto header = std::make_shared<BITMAPINFO>();
        PixelBuffer bits = PixelBuffer::Allocate(4);
        const BYTE* before = bits.get();
        ReturnStatusPoolPtr status = QVTJPEG::LoadFromStream(stream, header, bits);
        EXPECT_EQ(status.Code(), QVTJPEG::LoadFailed) << bytes.size();
        EXPECT_EQ(status->inner.Code(), QVTJPEG::ExceptionCaught);
        EXPECT_EQ(bits.get(), before); // outputs untouched
    }
}

// A memory stream that counts the reads made of it.
class CountingStream : public QuorIO::QuorMemory {
public:
    explicit CountingStream(std::vector<BYTE>& bytes)
        : QuorIO::QuorMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {}
    // Every read is counted before delegating, so the tests can bound how often the decoder goes
    // back to the stream.
    ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count, std::uint32_t& got) override {
        ++reads;
        return QuorIO::QuorMemory::Read(buffer, count, got);
    }
    int reads = 0;
};

// A marker whose length runs past the end is skipped to the end of the stream and no further:
// the stream is read through once, not again for every two bytes still to skip.
TEST(JPEGDecoder, MarkerRunningPastTheEndStopsAtTheEndOfTheStream) {
    RawImage image = Quadrants();
    const std::vector<BYTE> jpeg = EncodeJpeg(image);
    for (const std::size_t filler : {std::size_t{0}, std::size_t{400}, std::size_t{10000}}) {
        SCOPED_TRACE(filler);
        // These bytes are SOI followed by an APP1 marker whose length field claims 65535 bytes.
        // The real file follows without its own SOI, so the claimed skip runs past the end of the
        // input.
        std::vector<BYTE> bytes = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF};
        bytes.insert(bytes.end(), jpeg.begin() + 2, jpeg.end());
        bytes.insert(bytes.end(), filler, 0x5A);
        // The bound is the number of 4096-byte fills needed for the whole input. For example,
        // 10600 bytes give 10600 / 4096 + 1 = 3, and one further read is allowed to meet the end.
        const int bufferFills = static_cast<int>(bytes.size() / 4096) + 1;

        CountingStream stream(bytes);
        auto header = std::make_shared<BITMAPINFO>();
        PixelBuffer bits;
        EXPECT_EQ(QVTJPEG::LoadFromStream(stream, header, bits).Code(), QVTJPEG::LoadFailed);
        EXPECT_LE(stream.reads, bufferFills + 1);

        CountingStream probed(bytes);
        XYPair<unsigned int> size;
        int bitCount = 0;
        // GetImageInfo must also refuse the input, within the same bounded number of reads.
        EXPECT_FALSE(QVTJPEG::GetImageInfo(probed, size, bitCount));
        EXPECT_LE(probed.reads, bufferFills + 1);
    }
}

// A scanline that the library does not hand back fails the decode, from the first row or
// later; a file that simply ends early still decodes (see above).
TEST(JPEGDecoder, ScanlineThatDoesNotComeFailsTheDecode) {
    RawImage image = Quadrants();
    for (std::uint32_t rows : {0u, 5u}) {
        SCOPED_TRACE(rows);
        // While stop lives, the library hands back no scanline after the given count of rows. A
        // count of 0 fails the very first row.
        jpegframes::ScanlinesStopAfter stop(rows);
        Decoded decoded = Decode(EncodeJpeg(image));
        EXPECT_EQ(decoded.status.Code(), QVTJPEG::LoadFailed);
        ASSERT_NE(decoded.status->inner.get(), nullptr);
        EXPECT_EQ(decoded.status->inner.Code(), QVTJPEG::LoadFailed);
        // On this failure the header stays empty, unlike a file that merely ends early.
        EXPECT_FALSE(decoded.header);
    }
}

TEST(JPEGDecoder, ImageBeyondTheBufferCapIsRefusedBeforeDecoding) {
    RawImage image = FilledImage(8, 8, 3, JCS_RGB, {1, 2, 3});
    std::vector<BYTE> bytes = EncodeJpeg(image);
    // Claim 60000 x 60000 pixels in the frame header (FF C0, length, precision, height, width).
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 7] = 0xEA;
            bytes[i + 6] = bytes[i + 8] = 0x60;
            break;
        }
    }
    Decoded decoded = Decode(bytes);
    EXPECT_EQ(decoded.status.Code(), QVTJPEG::LoadFailed);
    // The inner OutOfMemory comes from the claimed size, which exceeds the decoder's buffer cap,
    // before any scanline is decoded.
    EXPECT_EQ(decoded.status->inner.Code(), QVTJPEG::OutOfMemory);
}

TEST(JPEGDecoder, LoadsFromAFileAndReportsAMissingOne) {
    TempFolder folder;
    RawImage image = Quadrants();
    const std::wstring path = folder.Write("quadrants.jpg", EncodeJpeg(image));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ASSERT_TRUE(QVTJPEG::LoadFromFile(path, header, bits).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biWidth, 16);

    ReturnStatusPoolPtr status = QVTJPEG::LoadFromFile(folder.Missing(), header, bits);
    EXPECT_EQ(status.Code(), QVTJPEG::LoadFailed);
    // The missing file is reported under LoadFailed, with the file layer's own code as the inner
    // status.
    EXPECT_EQ(status->inner.Code(), 19005);
}

// The bit count is the file's component count times 8, so grey reports 8 here, although a decode
// widens it to 24.
TEST(JPEGDecoder, ImageInfoComesFromTheHeaderAlone) {
    TempFolder folder;
    RawImage colour = FilledImage(24, 10, 3, JCS_RGB, {1, 2, 3});
    RawImage grey = FilledImage(7, 5, 1, JCS_GRAYSCALE, {9});
    RawImage cmyk = FilledImage(4, 3, 4, JCS_CMYK, {1, 2, 3, 4});
    struct Case {
        std::wstring path;
        unsigned int width, height;
        int bitCount;
    } cases[] = {
        {folder.Write("colour.jpg", EncodeJpeg(colour)), 24, 10, 24},
        {folder.Write("grey.jpg", EncodeJpeg(grey)), 7, 5, 8},
        {folder.Write("cmyk.jpg", EncodeJpeg(cmyk)), 4, 3, 32},
    };
    for (const auto& c : cases) {
        XYPair<unsigned int> size;
        int bitCount = 0;
        ASSERT_TRUE(QVTJPEG::GetImageInfo(c.path, size, bitCount));
        EXPECT_EQ(size, XYPair<unsigned int>(c.width, c.height));
        EXPECT_EQ(bitCount, c.bitCount);
    }
    for (const std::wstring& path :
         {folder.Write("image.png", kPngStart), folder.Missing(), folder.Write("empty.jpg", {})}) {
        // The 77 sentinels show that a failed GetImageInfo writes neither output.
        XYPair<unsigned int> size(77, 77);
        int bitCount = 77;
        EXPECT_FALSE(QVTJPEG::GetImageInfo(path, size, bitCount));
        EXPECT_EQ(size, XYPair<unsigned int>(77, 77));
        EXPECT_EQ(bitCount, 77);
    }
}

TEST(JPEGDecoder, IsFormatFileWantsACompleteHeader) {
    TempFolder folder;
    RawImage image = Quadrants();
    EXPECT_TRUE(QVTJPEG::IsFormatFile(folder.Write("image.jpg", EncodeJpeg(image))));
    EXPECT_FALSE(QVTJPEG::IsFormatFile(folder.Write("image.png", kPngStart)));
    EXPECT_FALSE(QVTJPEG::IsFormatFile(folder.Missing()));
    // A file holding only tables, with no frame header, is refused, because IsFormatFile requires
    // a complete header.
    EXPECT_FALSE(QVTJPEG::IsFormatFile(folder.Write("tables.jpg", jpegtest::TablesOnlyJpeg())));
    EXPECT_FALSE(QVTJPEG::IsFormatFile(folder.Write("empty.jpg", {})));
}

// A FIFO named like a JPEG file is refused at once by every path that opens a file.
TEST(JPEGDecoder, PipeNamedLikeAFileIsRefusedWithoutBlocking) {
    ::TempFolder folder;
    // Nothing ever opens the FIFO for writing. A call that opened it and waited for data would
    // block, which ReturnsWithoutAWriter detects.
    ASSERT_TRUE(fifotest::MakeFifo(folder.Native("pipe.jpg")));
    const std::wstring path = folder.Wide("pipe.jpg");
    const std::string fifo = folder.Native("pipe.jpg");
    bool isJpeg = true;
    EXPECT_TRUE(
        fifotest::ReturnsWithoutAWriter(fifo, [&] { isJpeg = QVTJPEG::IsFormatFile(path); }));
    EXPECT_FALSE(isJpeg);

    XYPair<unsigned int> size(7, 9);
    int bitCount = 5;
    bool hasInfo = true;
    EXPECT_TRUE(fifotest::ReturnsWithoutAWriter(
        fifo, [&] { hasInfo = QVTJPEG::GetImageInfo(path, size, bitCount); }));
    EXPECT_FALSE(hasInfo);

    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ReturnStatusPoolPtr status;
    EXPECT_TRUE(fifotest::ReturnsWithoutAWriter(
        fifo, [&] { status = QVTJPEG::LoadFromFile(path, header, bits); }));
    EXPECT_EQ(status.Code(), QVTJPEG::LoadFailed);
    ASSERT_NE(status->inner.get(), nullptr);
    // Loading from the FIFO fails with ERROR_ACCESS_DENIED carried in the inner status.
    EXPECT_EQ(status->inner->argument1.value, ERROR_ACCESS_DENIED);
}

// The shrunk decode gives the pixels that shrinking the whole decode keeps, for every layout a
// file may have, and refuses a plan that reaches past the image.
TEST(JPEGDecoder, ShrunkDecodeKeepsThePixelsOfTheShrunkWholeDecode) {
    // The sample mixes x, y and x ^ y per component, so nearly every pixel differs from its
    // neighbours and a misplaced pixel shows up. The 301 x 203 size is not a multiple of 8 or 16.
    const auto patterned = [](int components, J_COLOR_SPACE space) {
        RawImage image = FilledImage(301, 203, components, space, std::vector<BYTE>(4, 0));
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < components; ++c)
                    image.At(x, y)[c] = static_cast<BYTE>((x * (c + 3) + y * 7 + (x ^ y)) & 0xFF);
        return image;
    };
    struct Case {
        const char* name;
        RawImage image;
        bool fullChroma;
    };
    Case cases[] = {
        {"colour", patterned(3, JCS_RGB), true},
        {"colour, chroma halved", patterned(3, JCS_RGB), false},
        {"grey", patterned(1, JCS_GRAYSCALE), true},
        {"CMYK", patterned(4, JCS_CMYK), true},
    };
    TempFolder folder;
    std::wstring path;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        jpegtest::JpegOptions options;
        // Setting fullChroma to false gives the halved-chroma layout named in the second case.
        options.fullChroma = c.fullChroma;
        const std::vector<BYTE> bytes = EncodeJpeg(c.image, options);
        path = folder.Write("shrunk.jpg", bytes);
        const Decoded whole = Decode(bytes);
        ASSERT_TRUE(whole.status.IsSuccess());
        // The two fits give a small box of 40 x 30 and a wide, short one of 300 x 20.
        for (const XYPair<double> fit : {XYPair<double>(40, 30), XYPair<double>(300, 20)}) {
            QVTImaging::ImageBitmap expected;
            // The expected image is the whole decode shrunk afterwards. The shrunk decode must
            // match it byte for byte, since memcmp below allows no tolerance.
            ASSERT_TRUE(QVTImaging::ShrinkBitmapToFit(fit, whole.bitmap, expected).IsSuccess());
            QVTImaging::ShrinkPlan plan;
            // The plan is made for the file's real size of 301 x 203, so it lies inside the image.
            ASSERT_TRUE(QVTImaging::PlanShrinkToFit(fit, XYPair<std::uint32_t>(301, 203), plan));
            std::shared_ptr<BITMAPINFO> header;
            PixelBuffer bits;
            ASSERT_TRUE(QVTJPEG::LoadShrunkFromFile(path, plan, header, bits).IsSuccess());
            QVTImaging::ImageBitmap shrunk;
            ASSERT_TRUE(shrunk.AttachWithHeader(header->bmiHeader, bits).IsSuccess());
            ASSERT_EQ(shrunk.Width(), expected.Width());
            ASSERT_EQ(shrunk.Height(), expected.Height());
            ASSERT_EQ(shrunk.BitCount(), expected.BitCount());
            const auto width = static_cast<std::uint32_t>(expected.Width());
            const std::uint32_t rowBytes = width * expected.BytesPerPixel();
            for (std::uint32_t y = 0; y < static_cast<std::uint32_t>(expected.Height()); ++y)
                ASSERT_EQ(std::memcmp(shrunk.PixelSpan(y, 0, width),
                                      expected.PixelSpan(y, 0, width), rowBytes),
                          0)
                    << "row " << y;
        }
    }
    // This plan is made for a source ten times larger and then applied to the 301 x 203 file, so
    // it reaches past the image. It must be refused, leaving bits empty.
    QVTImaging::ShrinkPlan pastTheImage;
    ASSERT_TRUE(QVTImaging::PlanShrinkToFit(XYPair<double>(40, 30),
                                            XYPair<std::uint32_t>(3010, 2030), pastTheImage));
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    EXPECT_FALSE(QVTJPEG::LoadShrunkFromFile(path, pastTheImage, header, bits).IsSuccess());
    EXPECT_FALSE(bits);
}

} // namespace
