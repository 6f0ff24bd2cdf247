/*
 * Tests turning an RGBA raster, one 32-bit word per pixel, into a bottom-up device-independent
 * bitmap. Row conversion writes blue, green and red, and alpha only when four bytes are asked for.
 * The whole-raster conversion does this in the raster's own buffer, reversing the row order and
 * padding each row to the DIB stride. Further tests cover how TIFF tags choose a bit count and how
 * the bitmap header is filled.
 */
#include "imaging/tiff/internal/TIFFRaster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Gives each pixel its own bytes, so a misplaced byte shows. For example, x 1 and y 0 give red 4,
// green 7, blue 5 and alpha 129.
std::uint32_t RasterValue(std::uint32_t x, std::uint32_t y) {
    // Red, green, blue, alpha from the lowest byte up.
    return (x * 3 + y * 50 + 1) | ((x * 7 + y) & 0xFF) << 8 | ((y * 11 + 5) & 0xFF) << 16 |
           ((x + y * 13 + 128) & 0xFF) << 24;
}

// The in-place conversion gives what converting each row into a separate buffer gives.
TEST(TIFFRaster, InPlaceConversionFlipsAndPacksEveryRow) {
    // Includes single-pixel, single-row and single-column images, and widths whose 24-bit rows
    // need padding.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {3, 2}, {5, 3}, {2, 4},
                                                             {7, 5}, {4, 6}, {9, 1}, {1, 8}};
    for (bool fourBytes : {false, true}) {
        for (auto [width, rows] : sizes) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(rows) +
                         (fourBytes ? " 32" : " 24"));
            const std::uint64_t stride = QVTTIFF::DibStride(fourBytes ? 32 : 24, width);
            // The conversion writes back into this buffer, so the DIB's stride * rows bytes must
            // fit in width * rows * 4.
            std::vector<BYTE> raster(std::size_t{width} * rows * 4);
            for (std::uint32_t y = 0; y < rows; ++y)
                for (std::uint32_t x = 0; x < width; ++x) {
                    const std::uint32_t value = RasterValue(x, y);
                    std::memcpy(&raster[(std::size_t{y} * width + x) * 4], &value, 4);
                }
            // Starts zeroed, so the comparison also requires the in-place result to leave its
            // padding bytes zero.
            std::vector<BYTE> expected(stride * rows, 0);
            // DIB row r comes from raster row rows - 1 - r, which makes the bitmap bottom-up.
            for (std::uint32_t r = 0; r < rows; ++r)
                QVTTIFF::RgbaRowToDib(&raster[std::size_t{rows - 1 - r} * width * 4],
                                      &expected[r * stride], width, fourBytes);

            QVTTIFF::RgbaRasterToDib(raster.data(), width, rows, stride, fourBytes);
            // Only the DIB's bytes are compared; whatever remains past stride * rows is ignored.
            EXPECT_EQ(std::vector<BYTE>(raster.begin(), raster.begin() + stride * rows), expected);
        }
    }
}

TEST(TIFFRaster, RowConversionWritesBlueGreenRedAlpha) {
    const std::uint32_t pixel = 0x40302010; // red 0x10, green 0x20, blue 0x30, alpha 0x40
    BYTE raster[4];
    std::memcpy(raster, &pixel, 4);
    // The fourth byte is preset, so the test can tell whether the conversion writes it.
    BYTE out[4] = {0, 0, 0, 0x77};
    QVTTIFF::RgbaRowToDib(raster, out, 1, false);
    EXPECT_EQ(out[0], 0x30);
    EXPECT_EQ(out[1], 0x20);
    EXPECT_EQ(out[2], 0x10);
    EXPECT_EQ(out[3], 0x77); // untouched without the fourth byte
    QVTTIFF::RgbaRowToDib(raster, out, 1, true);
    EXPECT_EQ(out[3], 0x40);
}

// Each case gives the count expected from the whole-image decode and from the stepwise decode. For
// example, RGB with three 8-bit samples gets 32 whole but 24 stepwise.
TEST(TIFFRaster, BitCountsFollowSamplesAndPhotometric) {
    using Tags = QVTTIFF::TiffImageTags;
    // A negative photometric means the tag is absent: it is stored as 0 with hasPhotometric false.
    auto tags = [](std::uint16_t samples, std::uint16_t bits, int photometric) {
        Tags made;
        made.samplesPerPixel = samples;
        made.bitsPerSample = bits;
        made.hasPhotometric = photometric >= 0;
        made.photometric = static_cast<std::uint16_t>(photometric < 0 ? 0 : photometric);
        return made;
    };
    struct Case {
        const char* name;
        Tags file;
        std::uint32_t whole;
        std::uint32_t stepwise;
    };
    const Case cases[] = {
        {"palette", tags(1, 8, PHOTOMETRIC_PALETTE), 32, 0},
        {"rgb 3 x 8", tags(3, 8, PHOTOMETRIC_RGB), 32, 24},
        {"rgb 4 x 8", tags(4, 8, PHOTOMETRIC_RGB), 32, 32},
        {"rgb 3 x 16", tags(3, 16, PHOTOMETRIC_RGB), 32, 32},
        {"rgb 1 sample", tags(1, 8, PHOTOMETRIC_RGB), 32, 0},
        {"grey", tags(1, 8, PHOTOMETRIC_MINISBLACK), 0, 0},
        {"grey and alpha", tags(2, 8, PHOTOMETRIC_MINISBLACK), 0, 0},
        {"ycbcr", tags(3, 8, PHOTOMETRIC_YCBCR), 24, 24},
        {"cmyk", tags(4, 8, PHOTOMETRIC_SEPARATED), 32, 32},
        {"five samples", tags(5, 8, PHOTOMETRIC_SEPARATED), 32, 32},
        {"3 x 4 bits", tags(3, 4, PHOTOMETRIC_RGB), 32, 32},
        {"no photometric, 3 samples", tags(3, 8, -1), 24, 24},
        {"no photometric, 1 sample", tags(1, 8, -1), 0, 0},
    };
    for (const Case& file : cases) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(QVTTIFF::DecodeImageBitCount(file.file), file.whole);
        EXPECT_EQ(QVTTIFF::StepDecodeBitCount(file.file), file.stepwise);
    }
}

TEST(TIFFRaster, HeaderDescribesABottomUpBitmap) {
    BITMAPINFO info{};
    // Every byte is preset to 0xFF, so each field checked must have been written by FillDibHeader.
    std::memset(&info, 0xFF, sizeof info);
    QVTTIFF::FillDibHeader(info, 3, 2, 24);
    const BITMAPINFOHEADER& header = info.bmiHeader;
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biCompression, BI_RGB);
    // Three 24-bit pixels take 9 bytes, padded to a 12-byte row, and two rows make 24.
    EXPECT_EQ(header.biSizeImage, 24u);
    EXPECT_EQ(header.biXPelsPerMeter, 0);
    EXPECT_EQ(header.biYPelsPerMeter, 0);
    EXPECT_EQ(header.biClrUsed, 0u);
    EXPECT_EQ(header.biClrImportant, 0u);
}

} // namespace
