#include "imaging/tiff/internal/TIFFRaster.h"
#include "imaging/core/ImageBitmap.h"

#include <cstring>
#include <new>

namespace QVTTIFF {
namespace {

constexpr std::uint32_t kBytesPerRasterPixel = 4;

std::uint32_t RasterPixel(const BYTE* pixel) {
    std::uint32_t value = 0;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

void WriteDibPixel(std::uint32_t value, BYTE* target, bool fourBytes) {
    target[0] = static_cast<BYTE>(TIFFGetB(value));
    target[1] = static_cast<BYTE>(TIFFGetG(value));
    target[2] = static_cast<BYTE>(TIFFGetR(value));
    if (fourBytes)
        target[3] = static_cast<BYTE>(TIFFGetA(value));
}

// Three 8-bit samples become 24 bits; every other layout libtiff converts to RGBA becomes 32.
std::uint32_t OutputBitCount(const TiffImageTags& tags) {
    return tags.SampleBits() == 24 && tags.samplesPerPixel == 3 ? 24 : 32;
}

} // namespace

std::uint32_t DecodeImageBitCount(const TiffImageTags& tags) {
    const bool palette =
        tags.samplesPerPixel == 1 && tags.hasPhotometric && tags.photometric == PHOTOMETRIC_PALETTE;
    const bool rgb = tags.hasPhotometric && tags.photometric == PHOTOMETRIC_RGB;
    if (palette || rgb)
        return 32;
    if (tags.samplesPerPixel < 3)
        return 0;
    return OutputBitCount(tags);
}

std::uint32_t StepDecodeBitCount(const TiffImageTags& tags) {
    if (tags.samplesPerPixel < 3)
        return 0;
    return OutputBitCount(tags);
}

std::uint64_t DibStride(std::uint32_t bitCount, std::uint32_t width) {
    return QVTImaging::RowStride(bitCount, width);
}

void RgbaRowToDib(const BYTE* raster, BYTE* row, std::uint32_t width, bool fourBytes) {
    const std::uint32_t bytes = fourBytes ? 4 : 3;
    for (std::uint32_t x = 0; x < width; ++x)
        WriteDibPixel(RasterPixel(raster + std::uint64_t{x} * kBytesPerRasterPixel),
                      row + std::uint64_t{x} * bytes, fourBytes);
}

void RgbaRasterToDib(BYTE* bits, std::uint32_t width, std::uint32_t rows, std::uint64_t stride,
                     bool fourBytes) {
    const std::uint64_t rasterStride = std::uint64_t{width} * kBytesPerRasterPixel;
    const std::uint64_t pixelBytes = fourBytes ? 4 : 3;
    const std::uint32_t middle = rows / 2;
    // The middle row of an odd count stays where it is; converting forwards never overtakes.
    if (rows % 2 == 1)
        RgbaRowToDib(bits + middle * rasterStride, bits + middle * rasterStride, width, fourBytes);
    // Swap the other rows pairwise, pixel by pixel: both source pixels are read before either
    // target is written, and no target reaches a pixel not yet read.
    for (std::uint32_t top = 0; top < middle; ++top) {
        const std::uint32_t bottom = rows - 1 - top;
        BYTE* topRaster = bits + top * rasterStride;
        BYTE* bottomRaster = bits + bottom * rasterStride;
        BYTE* topTarget = bits + top * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t upper = RasterPixel(topRaster + std::uint64_t{x} * 4);
            const std::uint32_t lower = RasterPixel(bottomRaster + std::uint64_t{x} * 4);
            WriteDibPixel(lower, topTarget + x * pixelBytes, fourBytes);
            WriteDibPixel(upper, bottomRaster + x * pixelBytes, fourBytes);
        }
    }
    if (fourBytes)
        return; // 32-bit rows fill their stride and are all in place
    // 24 bits: rows from the middle down still sit at their raster offsets; each target lies
    // below its source, so moving them in increasing order is safe.
    const std::uint64_t rowBytes = std::uint64_t{width} * 3;
    if (stride < rasterStride) {
        for (std::uint32_t r = middle; r < rows; ++r)
            std::memmove(bits + r * stride, bits + r * rasterStride, rowBytes);
    }
    for (std::uint32_t r = 0; r < rows; ++r)
        std::memset(bits + r * stride + rowBytes, 0, stride - rowBytes);
}

std::shared_ptr<BITMAPINFO> NewDibHeader() {
    BITMAPINFO* info = new (std::nothrow) BITMAPINFO{};
    if (!info)
        return {};
    try {
        return std::shared_ptr<BITMAPINFO>(info);
    } catch (const std::bad_alloc&) {
        return {}; // the shared pointer has freed the block
    }
}

void FillDibHeader(BITMAPINFO& info, std::uint32_t width, std::uint32_t height,
                   std::uint32_t bitCount) {
    info.bmiHeader = QVTImaging::MakeBitmapHeader(width, static_cast<std::int32_t>(height),
                                                  static_cast<WORD>(bitCount));
}

} // namespace QVTTIFF
