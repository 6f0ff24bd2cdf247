/*
 * Wraps one libjpeg decompression. ReadHeader creates the library object over a stream and picks
 * the output byte order, and Start begins decoding. ReadNextRow, ReadRowInto and SkipRows then
 * move through the scanlines top-down while writing rows bottom-up into a DIB buffer. Every
 * library call goes through CallJpegLibrary. The created_ and started_ flags, checked together
 * with the library's memory pointer, decide what Finish and Destroy still have to do.
 */
#include "imaging/jpeg/internal/JPEGDecompressor.h"
#include "imaging/core/ImageBitmap.h"

#include <cstring>
#include <utility>

namespace QVTJPEG {
namespace {

// JFIF density units.
constexpr UINT8 kDotsPerInch = 1;
constexpr UINT8 kDotsPerCentimetre = 2;

// Converts a JFIF density to pixels per metre, rounding to the nearest value. 72 dots per inch
// gives (720000 + 127) / 254 = 2835, and 28 dots per centimetre gives 2800; any other unit gives
// 0.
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

// One ink as the light it lets through: the product of the stored (inverted) ink and the
// stored (inverted) black, rounded.
BYTE InkLight(BYTE storedInk, BYTE storedBlack) {
    // Adding 127 before dividing by 255 rounds the product: stored ink 128 with stored black 255
    // gives 128, while stored black 0 gives 0 whatever the ink.
    return static_cast<BYTE>((storedInk * storedBlack + 127) / 255);
}

// Turns each pixel's stored cyan, magenta, yellow and black, inverted as such files store
// them (255 is no ink), into blue, green, red and an opaque fourth byte.
void InksToColours(BYTE* row, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, row += 4) {
        const BYTE cyan = row[0], magenta = row[1], yellow = row[2], black = row[3];
        // Yellow ink governs blue light, magenta green and cyan red, so each result lands in its
        // DIB slot.
        row[0] = InkLight(yellow, black);
        row[1] = InkLight(magenta, black);
        row[2] = InkLight(cyan, black);
        row[3] = 0xFF;
    }
}

} // namespace

JpegDecompressor::JpegDecompressor() = default;

JpegDecompressor::~JpegDecompressor() {
    Destroy();
}

j_common_ptr JpegDecompressor::Common() {
    return reinterpret_cast<j_common_ptr>(&cinfo_);
}

bool JpegDecompressor::ReadHeader(QuorIO::QuorIOBase& stream) {
    // Destroying first lets one object read a new header. created_ is set before
    // jpeg_create_decompress because a library error destroys the object, and IsCreated then turns
    // false through the null memory pointer.
    Destroy();
    cinfo_.err = InitJpegErrorManager(&error_);
    created_ = true;
    int header = JPEG_SUSPENDED;
    CallJpegLibrary(Common(), [&] {
        jpeg_create_decompress(&cinfo_);
        SetStreamSource(&cinfo_, stream);
        // With TRUE, a stream of tables alone returns JPEG_HEADER_TABLES_ONLY, so ReadHeader
        // answers false.
        header = jpeg_read_header(&cinfo_, TRUE);
    });
    if (header != JPEG_HEADER_OK)
        return false;
    // Colour output straight in the DIB's blue, green, red order; other spaces are reversed
    // row by row, inks turned into colours.
    if (cinfo_.out_color_space == JCS_RGB)
        cinfo_.out_color_space = JCS_EXT_BGR;
    // The output colour space is chosen before the output size is computed, because
    // output_components follows from it: 3 for blue, green, red.
    CallJpegLibrary(Common(), [&] { jpeg_calc_output_dimensions(&cinfo_); });
    // CMYK output, which includes YCCK files converted by the library, is turned into colours. Any
    // other output of 3 or more components that is not already blue, green, red has its first and
    // third bytes swapped. Grey output of 1 component is left alone.
    inks_ = cinfo_.out_color_space == JCS_CMYK && Components() == 4;
    reverseComponents_ = cinfo_.out_color_space != JCS_EXT_BGR && Components() >= 3 && !inks_;
    return true;
}

bool JpegDecompressor::HasDibLayout() const {
    return Components() == 1 || Components() == 3 || Components() == 4;
}

bool JpegDecompressor::Start() {
    if (!IsCreated())
        return false;
    // Row counting restarts with each decompression.
    rowsDone_ = 0;
    boolean started = FALSE;
    CallJpegLibrary(Common(), [&] { started = jpeg_start_decompress(&cinfo_); });
    started_ = started == TRUE;
    return started_;
}

std::uint64_t JpegDecompressor::Stride() const {
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(Width()) * Components();
    // Rounds up to a multiple of 4: width 10 at 3 components is 30 bytes, padded to 32.
    return (rowBytes + 3) & ~std::uint64_t{3};
}

std::uint64_t JpegDecompressor::ImageSize() const {
    return Stride() * Height();
}

bool JpegDecompressor::ReadNextRow(const QVTImaging::PixelBuffer& bits) {
    if (!IsStarted() || cinfo_.output_scanline >= Height() || !bits.Covers(ImageSize()))
        return false;
    const std::uint64_t stride = Stride();
    // Scanline s lands in memory row height - s - 1, the bottom-up DIB order: with a height of
    // 100, scanline 0 goes to row 99.
    BYTE* row = bits.get() + (Height() - cinfo_.output_scanline - 1) * stride;
    if (!ReadRowInto(row))
        return false;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(Width()) * Components();
    // Only the padding past the pixels is zeroed, which is 2 bytes in the 30-of-32 example.
    std::memset(row + rowBytes, 0, stride - rowBytes);
    return true;
}

bool JpegDecompressor::ReadRowInto(BYTE* row) {
    if (!IsStarted() || cinfo_.output_scanline >= Height())
        return false;
    JSAMPROW rows[1] = {row};
    JDIMENSION read = 0;
    CallJpegLibrary(Common(), [&] { read = jpeg_read_scanlines(&cinfo_, rows, 1); });
    if (read != 1)
        return false;
    // Reordering happens after the library has written the row, so the row ends up in DIB order
    // before it is counted.
    if (reverseComponents_)
        ReverseFirstThree(row, Width(), Components());
    if (inks_)
        InksToColours(row, Width());
    ++rowsDone_;
    return true;
}

bool JpegDecompressor::SkipRows(std::uint32_t count) {
    // The count is checked against the scanlines left, so asking to skip past the end fails before
    // the library is called.
    if (!IsStarted() || count > Height() - cinfo_.output_scanline)
        return false;
    JDIMENSION skipped = 0;
    CallJpegLibrary(Common(), [&] { skipped = jpeg_skip_scanlines(&cinfo_, count); });
    // Skipped rows count as done, so a decode that skips to the end still satisfies AllRowsRead.
    rowsDone_ += skipped;
    return skipped == count;
}

void JpegDecompressor::ZeroUnreadRows(const QVTImaging::PixelBuffer& bits) const {
    if (!bits.Covers(ImageSize()))
        return;
    // A decompression that has not started has reached no scanline, so the whole image is zeroed.
    // With a height of 100 and 40 scanlines reached, the first 60 rows in memory are cleared.
    const std::uint32_t reached = IsStarted() ? cinfo_.output_scanline : 0;
    if (reached >= Height())
        return;
    // Scanlines from `reached` on are the bottom rows of the buffer, the first in memory.
    std::memset(bits.get(), 0, (Height() - reached) * Stride());
}

void JpegDecompressor::FillHeader(BITMAPINFO& info, bool densityFromFile) const {
    // The whole BITMAPINFO is reset first, so any field that MakeBitmapHeader does not set is
    // zero.
    info = BITMAPINFO{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header = QVTImaging::MakeBitmapHeader(Width(), static_cast<std::int32_t>(Height()), BitCount());
    if (densityFromFile) {
        header.biXPelsPerMeter = PixelsPerMetre(cinfo_.X_density, cinfo_.density_unit);
        header.biYPelsPerMeter = PixelsPerMetre(cinfo_.Y_density, cinfo_.density_unit);
    }
}

void JpegDecompressor::Finish() {
    if (IsStarted()) {
        // started_ is cleared before jpeg_finish_decompress, so after a library error the object
        // is not treated as started again.
        started_ = false;
        CallJpegLibrary(Common(), [&] { jpeg_finish_decompress(&cinfo_); });
    }
    Destroy();
}

void JpegDecompressor::Destroy() {
    // The library object is destroyed only while its memory still exists, so a second call, or a
    // call after an error exit, leaves it alone.
    if (IsCreated())
        jpeg_destroy_decompress(&cinfo_);
    created_ = false;
    started_ = false;
}

} // namespace QVTJPEG
