#include "imaging/jpeg/internal/JPEGDecompressor.h"
#include "imaging/core/ImageBitmap.h"

#include <cstring>
#include <utility>

namespace QVTJPEG {
namespace {

// JFIF density units.
constexpr UINT8 kDotsPerInch = 1;
constexpr UINT8 kDotsPerCentimetre = 2;

LONG PixelsPerMetre(UINT16 density, UINT8 unit) {
    if (unit == kDotsPerInch)
        return static_cast<LONG>((density * 10000L + 127) / 254); // 1 inch = 0.0254 m
    if (unit == kDotsPerCentimetre)
        return static_cast<LONG>(density) * 100;
    return 0;
}

// Swaps the first and third byte of every pixel.
void ReverseFirstThree(BYTE* row, std::uint32_t width, int components) {
    for (std::uint32_t x = 0; x < width; ++x, row += components)
        std::swap(row[0], row[2]);
}

} // namespace

JpegDecompressor::JpegDecompressor() = default;

JpegDecompressor::~JpegDecompressor() {
    Destroy();
}

bool JpegDecompressor::ReadHeader(QuorIO::QuorIOBase& stream) {
    Destroy();
    cinfo_.err = InitJpegErrorManager(&error_);
    jpeg_create_decompress(&cinfo_);
    created_ = true;
    SetStreamSource(&cinfo_, stream);
    if (jpeg_read_header(&cinfo_, TRUE) != JPEG_HEADER_OK)
        return false;
    // Colour output straight in the DIB's blue, green, red order; other spaces are reversed
    // row by row.
    if (cinfo_.out_color_space == JCS_RGB)
        cinfo_.out_color_space = JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&cinfo_);
    reverseComponents_ = cinfo_.out_color_space != JCS_EXT_BGR && Components() >= 3;
    return true;
}

bool JpegDecompressor::HasDibLayout() const {
    return Components() == 1 || Components() == 3 || Components() == 4;
}

bool JpegDecompressor::Start() {
    if (!IsCreated())
        return false;
    started_ = jpeg_start_decompress(&cinfo_) == TRUE;
    rowsDone_ = 0;
    return started_;
}

std::uint64_t JpegDecompressor::Stride() const {
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(Width()) * Components();
    return (rowBytes + 3) & ~std::uint64_t{3};
}

std::uint64_t JpegDecompressor::ImageSize() const {
    return Stride() * Height();
}

bool JpegDecompressor::ReadNextRow(const QVTImaging::PixelBuffer& bits) {
    if (!IsStarted() || cinfo_.output_scanline >= Height() || !bits.Covers(ImageSize()))
        return false;
    const std::uint64_t stride = Stride();
    BYTE* row = bits.get() + (Height() - cinfo_.output_scanline - 1) * stride;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo_, rows, 1) != 1)
        return false;
    if (reverseComponents_)
        ReverseFirstThree(row, Width(), Components());
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(Width()) * Components();
    std::memset(row + rowBytes, 0, stride - rowBytes);
    ++rowsDone_;
    return true;
}

void JpegDecompressor::ZeroUnreadRows(const QVTImaging::PixelBuffer& bits) const {
    if (!bits.Covers(ImageSize()))
        return;
    const std::uint32_t reached = IsStarted() ? cinfo_.output_scanline : 0;
    if (reached >= Height())
        return;
    // Scanlines from `reached` on are the bottom rows of the buffer, the first in memory.
    std::memset(bits.get(), 0, (Height() - reached) * Stride());
}

void JpegDecompressor::FillHeader(BITMAPINFO& info, bool densityFromFile) const {
    info = BITMAPINFO{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header = QVTImaging::MakeBitmapHeader(Width(), static_cast<std::int32_t>(Height()), BitCount());
    if (densityFromFile) {
        header.biXPelsPerMeter = PixelsPerMetre(cinfo_.X_density, cinfo_.density_unit);
        header.biYPelsPerMeter = PixelsPerMetre(cinfo_.Y_density, cinfo_.density_unit);
    }
}

void JpegDecompressor::Finish() {
    if (IsStarted())
        jpeg_finish_decompress(&cinfo_);
    started_ = false;
    Destroy();
}

void JpegDecompressor::Destroy() {
    if (IsCreated())
        jpeg_destroy_decompress(&cinfo_);
    created_ = false;
    started_ = false;
}

} // namespace QVTJPEG
