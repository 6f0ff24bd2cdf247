/*
 * Tests SaveImageToStream, which writes an ImageBitmap as JPEG, JPEG 2000, TIFF or BMP into a
 * QuorIO stream, together with the JPEG 2000 saver's quality rules. Each round trip saves a smooth
 * 24-bit picture into memory, seeks back to the start, decodes it with that format's loader and
 * compares channels within a tolerance for each format. Other tests check the BMP byte count, how
 * quality maps to JPEG 2000 layers read back through OpenJPEG, that bad arguments write nothing,
 * and that encoder failures arrive as an outer save error wrapping the encoder's own code.
 */
#include "imaging/encode/SaveImageToStream.h"
#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorMemory.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/bmp/BMPMessages.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "imaging/jpeg2000/SaveJpeg2000.h"
#include "imaging/tiff/TIFFDecoder.h"
#include "tests/support/J2KModuleTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace QVTImaging;
using j2ktest::Rgb;

// A 24-bit bitmap of a smooth picture, which every format keeps close.
ImageBitmap SmoothBitmap(int width, int height, BYTE depthFlag = 1) {
    // Create whitens every byte first, so in 32-bit mode the fourth byte of each pixel stays 0xFF
    // while only blue, green and red are set.
    ImageBitmap bitmap;
    EXPECT_TRUE(bitmap.Create(width, height, depthFlag).IsSuccess());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            BYTE* pixel = bitmap.PixelAddress(y, x);
            const std::uint32_t colour = j2ktest::SmoothColour(x, y);
            // The colour's low byte goes first, so the bytes are stored blue, green, red as in a
            // DIB.
            pixel[0] = static_cast<BYTE>(colour);
            pixel[1] = static_cast<BYTE>(colour >> 8);
            pixel[2] = static_cast<BYTE>(colour >> 16);
        }
    }
    return bitmap;
}

// The pixels of a bottom-up DIB of 24 or 32 bits per pixel as 0x00RRGGBB, top row first.
Rgb FromAnyDib(const BITMAPINFOHEADER& header, const PixelBuffer& bits) {
    // The bits are not checked here: a 24-bit header gives 3 bytes a pixel and a 32-bit one gives
    // 4.
    const int bytes = header.biBitCount / 8;
    Rgb rgb;
    rgb.width = header.biWidth;
    rgb.height = header.biHeight;
    // Rows are rounded up to a multiple of four bytes, so 83 pixels at 3 bytes take 249 bytes,
    // padded to 252.
    const std::size_t stride = (static_cast<std::size_t>(rgb.width) * bytes + 3) & ~std::size_t{3};
    for (int y = 0; y < rgb.height; ++y) {
        // In bottom-up order the top row y is stored at index height - 1 - y.
        const BYTE* row = bits.get() + (rgb.height - 1 - y) * stride;
        for (int x = 0; x < rgb.width; ++x)
            rgb.pixels.push_back((std::uint32_t{row[bytes * x + 2]} << 16) |
                                 (std::uint32_t{row[bytes * x + 1]} << 8) | row[bytes * x]);
    }
    return rgb;
}

// Copies the whole memory stream, from its first byte to its reported size, into a string.
std::string Bytes(QuorIO::QuorMemory& memory) {
    std::uint32_t size = 0;
    EXPECT_TRUE(memory.GetSize(size).IsSuccess());
    return std::string(reinterpret_cast<const char*>(memory.GetData()), size);
}

// The largest channel difference over the image.
int LargestDistance(const Rgb& a, const Rgb& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // 256 exceeds any difference between two 8-bit channels, so a size mismatch can never pass a
    // tolerance.
    if (a.width != b.width || a.height != b.height)
        return 256;
    int largest = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, j2ktest::ChannelDistance(a.pixels[i], b.pixels[i]));
    return largest;
}

// The number of quality layers of a JP2 file, as OpenJPEG reads its main header.
int QualityLayers(const std::string& bytes) {
    j2ktest::MemoryStream memory{bytes, 0};
    // OpenJPEG reads through callbacks over the in-memory copy; skip and seek must be set as well,
    // since reading a JP2 header can move around in the data.
    opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_TRUE);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, bytes.size());
    opj_stream_set_read_function(stream, j2ktest::ReadMemory);
    opj_stream_set_skip_function(stream, j2ktest::SkipInput);
    opj_stream_set_seek_function(stream, j2ktest::SeekMemory);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_set_error_handler(codec, j2ktest::Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    // Stays -1 when the header cannot be set up or read, which no expected layer count matches.
    int layers = -1;
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image)) {
        opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
        layers = static_cast<int>(info->m_default_tile_info.numlayers);
        opj_destroy_cstr_info(&info);
    }
    // The image and codec are released even when reading the header failed, and the stream is
    // destroyed last, after the codec that used it.
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return layers;
}

using Decoder = ReturnStatusPoolPtr (*)(QuorIO::QuorIOBase&, std::shared_ptr<BITMAPINFO>&,
                                        PixelBuffer&);

// Adapts LoadFromStream to the Decoder signature so that JPEG 2000 can share the table with the
// other loaders.
ReturnStatusPoolPtr DecodeJpeg2000(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                   PixelBuffer& bits) {
    return QVTJPEG2000::LoadJpeg2000::LoadFromStream(0, stream, header, bits);
}

TEST(SaveImageToStream, EachFormatIsWrittenAndReadsBack) {
    const ImageBitmap bitmap = SmoothBitmap(83, 61);
    const Rgb original = j2kmodule::FromBitmap(bitmap);
    struct Case {
        ImageTypes format;
        int quality;
        Decoder decode;
        int tolerance;
    } cases[] = {
        {ImageTypeJPEG, 95, &QVTJPEG::LoadFromStream, 8},
        {ImageTypeJPEG2000, 0, &DecodeJpeg2000, 4},
        {ImageTypeTIFF, 0, &QVTTIFF::LoadFromStream, 0},
        {ImageTypeBMP, 0, &QVTBMP::LoadFromStream, 0},
    };
    for (const Case& c : cases) {
        QuorIO::QuorMemory memory;
        ReturnStatusPoolPtr status = SaveImageToStream(memory, bitmap, c.quality, c.format);
        ASSERT_TRUE(status.IsSuccess()) << c.format << " " << status.Code();
        std::uint32_t written = 0, position = 0;
        EXPECT_TRUE(memory.GetSize(written).IsSuccess());
        EXPECT_TRUE(memory.GetPosition(position).IsSuccess());
        // The stream stands after the last byte written (TIFF writes its header last).
        if (c.format != ImageTypeTIFF) {
            EXPECT_EQ(position, written) << c.format;
        }
        // The loaders read from the current position, so the stream is rewound before each decode.
        ASSERT_TRUE(memory.Seek(QuorIO::SeekBegin, 0).IsSuccess());
        std::shared_ptr<BITMAPINFO> header;
        PixelBuffer bits;
        status = c.decode(memory, header, bits);
        ASSERT_TRUE(status.IsSuccess()) << c.format << " " << status.Code();
        EXPECT_LE(LargestDistance(FromAnyDib(header->bmiHeader, bits), original), c.tolerance)
            << c.format;
    }
}

TEST(SaveImageToStream, BmpHasItsHeadersAndLeavesTheBitmapsHeaderAlone) {
    const ImageBitmap bitmap = SmoothBitmap(10, 7);
    const BITMAPINFO before = bitmap.Info();
    QuorIO::QuorMemory memory;
    ASSERT_TRUE(SaveImageToStream(memory, bitmap, 0, ImageTypeBMP).IsSuccess());
    std::uint32_t size = 0;
    EXPECT_TRUE(memory.GetSize(size).IsSuccess());
    // 10 pixels at 3 bytes pad to a 32-byte row, so 7 rows give 224 bytes of pixels, and the file
    // has 58 bytes of headers ahead of them.
    EXPECT_EQ(size, 7u * 32u + 58u);
    EXPECT_EQ(std::memcmp(&bitmap.Info(), &before, sizeof before), 0);
}

TEST(SaveImageToStream, QualityChoosesTheJpeg2000Layers) {
    const ImageBitmap bitmap = SmoothBitmap(64, 48);
    struct Case {
        int quality;
        int layers;
    } cases[] = {{0, 7}, {1, 6}, {2, 5}, {3, 4}, {93, 6}, {-4, 6}};
    for (const Case& c : cases) {
        QuorIO::QuorMemory memory;
        ASSERT_TRUE(SaveImageToStream(memory, bitmap, c.quality, ImageTypeJPEG2000).IsSuccess());
        EXPECT_EQ(QualityLayers(Bytes(memory)), c.layers) << c.quality;
    }
}

TEST(SaveImageToStream, BadArgumentsWriteNothing) {
    const ImageBitmap bitmap = SmoothBitmap(8, 8);
    QuorIO::QuorMemory memory;
    // 0, 5 and -1 are values the save refuses as image types.
    for (int format : {0, 5, -1}) {
        EXPECT_EQ(SaveImageToStream(memory, bitmap, 50, static_cast<ImageTypes>(format)).Code(),
                  InvalidParameter)
            << format;
    }
    const ImageBitmap empty;
    EXPECT_EQ(SaveImageToStream(memory, empty, 50, ImageTypeJPEG).Code(), InvalidParameter);
    QuorIO::QuorFile closed;
    // A QuorFile that was never opened is refused as well.
    EXPECT_EQ(SaveImageToStream(closed, bitmap, 50, ImageTypeBMP).Code(), InvalidParameter);
    std::uint32_t size = 0;
    EXPECT_TRUE(memory.GetSize(size).IsSuccess());
    // None of the refused calls above wrote a byte to the memory stream.
    EXPECT_EQ(size, 0u);
}

TEST(SaveImageToStream, EncoderFailuresArriveBeneath22006) {
    const ImageBitmap wide = SmoothBitmap(8, 8, 0); // 32 bits per pixel
    QuorIO::QuorMemory memory;
    // The BMP encoder refuses a 32-bit bitmap; the save reports ImageSaveFailed and keeps the
    // encoder's DepthTooLow as its inner status.
    ReturnStatusPoolPtr status = SaveImageToStream(memory, wide, 0, ImageTypeBMP);
    EXPECT_EQ(status.Code(), ImageSaveFailed);
    ASSERT_NE(status.get(), nullptr);
    EXPECT_EQ(status->inner.Code(), QVTBMP::DepthTooLow);
}

TEST(SaveJpeg2000, QualityMapsToLayerRates) {
    using QVTJPEG2000::SaveJpeg2000;
    // Each quality picks a prefix of these seven rising rates, one rate for each layer: 0 gives
    // all seven, and 3 gives four.
    const std::vector<double> all = {0.07, 0.2, 0.5, 1.8, 3.0, 5.5, 10.0};
    const auto first = [&](std::size_t n) {
        return std::vector<double>(all.begin(), all.begin() + n);
    };
    EXPECT_EQ(SaveJpeg2000::LayerRates(0), first(7));
    EXPECT_EQ(SaveJpeg2000::LayerRates(1), first(6));
    EXPECT_EQ(SaveJpeg2000::LayerRates(2), first(5));
    EXPECT_EQ(SaveJpeg2000::LayerRates(3), first(4));
    EXPECT_EQ(SaveJpeg2000::LayerRates(7), first(5));
}

TEST(SaveJpeg2000, EncoderFailureIsWrappedIn15003) {
    j2ktest::Dib dib = j2ktest::MakeDib(8, 8, 24, j2ktest::SmoothColour);
    // Changing only the header's bit count to 8 leaves the 24-bit pixel data in place, and the
    // saver refuses it as an invalid image parameter.
    dib.header->bmiHeader.biBitCount = 8;
    QuorIO::QuorMemory memory;
    QVTJPEG2000::SaveJpeg2000 saver;
    ReturnStatusPoolPtr status = saver.Save(memory, dib.header, dib.bits, 2);
    EXPECT_EQ(status.Code(), QVTJPEG2000::LibraryError);
    ASSERT_NE(status.get(), nullptr);
    EXPECT_EQ(status->inner.Code(), QVTJPEG2000::InvalidImageParameter);
    // A top-down DIB (negative height) is refused as well.
    dib = j2ktest::MakeDib(8, 8, 24, j2ktest::SmoothColour);
    dib.header->bmiHeader.biHeight = -8;
    status = saver.Save(memory, dib.header, dib.bits, 2);
    EXPECT_EQ(status.Code(), QVTJPEG2000::LibraryError);
    ASSERT_NE(status.get(), nullptr);
    EXPECT_EQ(status->inner.Code(), QVTJPEG2000::InvalidImageParameter);
    std::uint32_t size = 0;
    EXPECT_TRUE(memory.GetSize(size).IsSuccess());
    // Neither refused save wrote any bytes to the stream.
    EXPECT_EQ(size, 0u);
}

} // namespace
