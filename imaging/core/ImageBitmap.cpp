/*
 * Holds a DIB header together with its pixel buffer and row stride, and offers the ways to fill
 * them: allocating new pixels, attaching a buffer under a checked header, or allocating a raw
 * buffer of a given byte count. The Attach methods and Assign check that the buffer covers stride
 * times height, while Allocate and CreateRaw size the buffer from the stride themselves. RowStride
 * and MakeBitmapHeader provide the row size and header these paths share. Rows are stored
 * bottom-up, so PixelSpan maps row 0 to the last stride of the buffer, and GetPixelDataSize
 * reports a raw buffer's byte count in place of stride times height.
 */
#include "imaging/core/ImageBitmap.h"
#include "imaging/core/ImagingMessages.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace QVTImaging {
namespace {

constexpr std::uint32_t kHeaderSize = sizeof(BITMAPINFOHEADER);
// A side larger than LONG's maximum could not be stored in biWidth or biHeight.
constexpr std::uint64_t kMaxSide = std::numeric_limits<LONG>::max();

WORD BitCountOfFlag(BYTE depthFlag) {
    // Flag 1 means 24 bits; every other value means 32.
    return depthFlag == 1 ? 24 : 32;
}

} // namespace

std::uint64_t RowStride(std::uint64_t bitCount, std::uint64_t width) {
    // Bits per row are rounded up to whole bytes, then to a multiple of 4: 24 bits by 10 pixels is
    // 30 bytes, giving 32; 1 bit by 9 pixels is 2 bytes, giving 4.
    return (((bitCount * width + 7) >> 3) + 3) & ~std::uint64_t{3};
}

BITMAPINFOHEADER MakeBitmapHeader(std::uint32_t width, std::int32_t height, WORD bitCount,
                                  DWORD compression) {
    // The header keeps the sign of height, but biSizeImage is sized from its absolute value;
    // widening to int64 first lets even the most negative int32 be negated.
    const auto rows = static_cast<std::uint64_t>(std::abs(std::int64_t{height}));
    BITMAPINFOHEADER header{};
    header.biSize = kHeaderSize;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = compression;
    header.biSizeImage = static_cast<DWORD>(RowStride(bitCount, width) * rows);
    return header;
}

ImageBitmap::ImageBitmap() = default;

ImageBitmap::~ImageBitmap() = default;

ReturnStatusPoolPtr ImageBitmap::AttachWithHeader(const BITMAPINFOHEADER& header,
                                                  const PixelBuffer& bits) {
    // Negative sizes, including a top-down height, are refused.
    if (header.biWidth < 0 || header.biHeight < 0)
        return Failure(InvalidParameter);
    const std::uint64_t stride = RowStride(header.biBitCount, header.biWidth);
    const std::uint64_t size = stride * static_cast<std::uint64_t>(header.biHeight);
    // bits must cover at least stride times height, and the stored biSizeImage is recomputed
    // rather than taken from the header.
    if (!bits.Covers(size))
        return Failure(InvalidParameter);
    info_.bmiHeader = header;
    info_.bmiHeader.biSizeImage = static_cast<DWORD>(size);
    stride_ = static_cast<std::uint32_t>(stride);
    bits_ = bits;
    return SuccessStatus();
}

ReturnStatusPoolPtr ImageBitmap::AttachWithCompression(std::uint32_t width, std::int32_t height,
                                                       std::int32_t compression, BYTE depthFlag,
                                                       const PixelBuffer& bits) {
    const WORD bitCount = BitCountOfFlag(depthFlag);
    // Height must be non-negative, so the header describes a bottom-up bitmap; width is capped so
    // it fits biWidth.
    if (height < 0 || width > kMaxSide)
        return Failure(InvalidParameter);
    const std::uint64_t stride = RowStride(bitCount, width);
    const std::uint64_t size = stride * static_cast<std::uint64_t>(height);
    if (!bits.Covers(size))
        return Failure(InvalidParameter);
    info_.bmiHeader = MakeBitmapHeader(width, height, bitCount, static_cast<DWORD>(compression));
    stride_ = static_cast<std::uint32_t>(stride);
    bits_ = bits;
    return SuccessStatus();
}

ReturnStatusPoolPtr ImageBitmap::Attach(std::uint32_t width, std::int32_t height, BYTE depthFlag,
                                        const PixelBuffer& bits) {
    return AttachWithCompression(width, height, 0, depthFlag, bits);
}

ReturnStatusPoolPtr ImageBitmap::Create(std::uint32_t width, std::uint32_t height, BYTE depthFlag) {
    // Create whitens every byte; CreateForWriting whitens only the padding after each row's
    // pixels, for callers that overwrite every pixel.
    return Allocate(width, height, depthFlag, true);
}

ReturnStatusPoolPtr ImageBitmap::CreateForWriting(std::uint32_t width, std::uint32_t height,
                                                  BYTE depthFlag) {
    return Allocate(width, height, depthFlag, false);
}

// Whole: every byte white; else the bytes after each row's pixels.
ReturnStatusPoolPtr ImageBitmap::Allocate(std::uint32_t width, std::uint32_t height, BYTE depthFlag,
                                          bool whole) {
    const WORD bitCount = BitCountOfFlag(depthFlag);
    const std::uint64_t stride = RowStride(bitCount, width);
    const std::uint64_t size = stride * height;
    // Sizes are limited before allocating: 24 bits at 1000 x 1000 has a stride of 3000 and needs
    // 3,000,000 bytes.
    if (width > kMaxSide || height > kMaxSide || size > MaxPixelBufferBytes)
        return Failure(OutOfMemory);
    PixelBuffer buffer = PixelBuffer::Allocate(size);
    if (!buffer)
        return Failure(OutOfMemory);
    // used is a row's pixel bytes: 24 bits at width 10 uses 30 of a 32-byte stride, so 2 bytes per
    // row are whitened.
    const std::uint64_t used = std::uint64_t{width} * (bitCount / 8);
    if (whole) {
        std::memset(buffer.get(), 0xFF, size);
    } else if (used < stride) {
        for (std::uint64_t row = 0; row < height; ++row)
            std::memset(buffer.get() + row * stride + used, 0xFF, stride - used);
    }
    // The height passed in is positive, so the header is bottom-up.
    info_.bmiHeader = MakeBitmapHeader(width, static_cast<std::int32_t>(height), bitCount);
    stride_ = static_cast<std::uint32_t>(stride);
    bits_ = std::move(buffer);
    // A buffer sized by stride is not raw, so GetPixelDataSize computes its size from height and
    // stride.
    rawBuffer_ = false;
    rawLength_ = 0;
    return SuccessStatus();
}

void ImageBitmap::Reset() {
    stride_ = 0;
    // The header bytes become 0xFF, so biWidth and biHeight read as -1 and PixelSpan returns null;
    // a bitmap assigned from this one takes the invalid-size path and ends fully zeroed.
    std::memset(&info_, 0xFF, sizeof(info_));
    bits_.reset();
    rawBuffer_ = false;
    rawLength_ = 0;
}

ImageBitmap& ImageBitmap::Assign(const ImageBitmap& other) {
    if (this == &other)
        return *this;
    const BITMAPINFOHEADER& header = other.info_.bmiHeader;
    // Negative sizes count as zero, so RowStride and the cover check run on defined values.
    const bool sizesValid = header.biWidth >= 0 && header.biHeight >= 0;
    const std::uint64_t stride = RowStride(header.biBitCount, sizesValid ? header.biWidth : 0);
    const std::uint64_t size =
        stride * static_cast<std::uint64_t>(sizesValid ? header.biHeight : 0);
    // Only a source with non-negative sizes, bits covering stride times height and a header of
    // BITMAPINFOHEADER size is taken; anything else leaves this bitmap without bits.
    if (sizesValid && other.bits_.Covers(size) && header.biSize == kHeaderSize) {
        info_ = other.info_;
        rawBuffer_ = other.rawBuffer_;
        rawLength_ = other.rawLength_;
        stride_ = static_cast<std::uint32_t>(stride);
        info_.bmiHeader.biSizeImage = static_cast<DWORD>(size);
        bits_ = other.bits_;
    } else {
        bits_.reset();
    }
    // Any result without bits, including a source that had none, zeroes the header and the stride.
    if (!bits_) {
        std::memset(&info_, 0, sizeof(info_));
        stride_ = 0;
    }
    return *this;
}

BYTE* ImageBitmap::PixelSpan(std::uint32_t row, std::int32_t column, std::uint32_t count) const {
    const BITMAPINFOHEADER& header = info_.bmiHeader;
    // row counts from the top; a negative (top-down) height gives null.
    if (!bits_ || header.biHeight < 0 || row >= static_cast<std::uint32_t>(header.biHeight))
        return nullptr;
    // The int64 sum keeps column + count from wrapping: column 5 with count 10 in a 12-wide bitmap
    // fails.
    if (column < 0 || static_cast<std::int64_t>(column) + count > header.biWidth)
        return nullptr;
    const std::uint64_t pixelBytes = BytesPerPixel();
    const std::uint64_t begin = static_cast<std::uint64_t>(column) * pixelBytes;
    const std::uint64_t end = begin + pixelBytes * count;
    // Bottom-up storage: with a height of 4, row 0 starts at 3 * stride_.
    const std::uint64_t rowStart =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(header.biHeight) - row - 1) * stride_;
    // A pixel must lie within its row and within the buffer (a raw buffer may be short).
    if (end > stride_ || !bits_.Covers(rowStart + end))
        return nullptr;
    return bits_.get() + rowStart + begin;
}

BYTE* ImageBitmap::PixelAddress(std::uint32_t row, std::int32_t column) const {
    // A single pixel is a span of one and goes through the same checks.
    return PixelSpan(row, column, 1);
}

ReturnStatusPoolPtr ImageBitmap::CreateRaw(std::uint32_t width, std::uint32_t height,
                                           BYTE depthFlag, std::uint32_t byteCount) {
    const WORD bitCount = BitCountOfFlag(depthFlag);
    const std::uint64_t stride = RowStride(bitCount, width);
    const std::uint64_t size = stride * height;
    // Any invalid request, or a byteCount below stride times height, falls back to an ordinary
    // whitened Create of the same size instead of failing; so does a failed allocation below.
    if (width > kMaxSide || height > kMaxSide || size > MaxPixelBufferBytes || byteCount < size)
        return Create(width, height, depthFlag);
    PixelBuffer buffer = PixelBuffer::Allocate(byteCount);
    if (!buffer)
        return Create(width, height, depthFlag);
    info_.bmiHeader = MakeBitmapHeader(width, static_cast<std::int32_t>(height), bitCount);
    stride_ = static_cast<std::uint32_t>(stride);
    bits_ = std::move(buffer);
    rawBuffer_ = true;
    // GetPixelDataSize then reports byteCount rather than stride times height.
    rawLength_ = byteCount;
    return SuccessStatus();
}

void ImageBitmap::AllocateRaw(std::uint32_t byteCount) {
    // Only the buffer is replaced: the header and stride stay as they were, and a failed
    // allocation changes nothing.
    PixelBuffer buffer = PixelBuffer::Allocate(byteCount);
    if (!buffer)
        return;
    bits_ = std::move(buffer);
    rawBuffer_ = true;
    rawLength_ = byteCount;
}

std::shared_ptr<BITMAPINFO> ImageBitmap::GetBitmapInfo() const {
    // Callers get a separate copy, so changes made through the pointer leave info_ as it was; a
    // failed allocation returns an empty pointer.
    BITMAPINFO* copy = new (std::nothrow) BITMAPINFO(info_);
    if (!copy)
        return {};
    try {
        return std::shared_ptr<BITMAPINFO>(copy);
    } catch (const std::bad_alloc&) {
        return {}; // the shared pointer has freed the copy
    }
}

std::uint32_t ImageBitmap::GetPixelDataSize() const {
    // A raw buffer reports the byte count it was allocated with; otherwise the size is height
    // times stride, or 0 for a negative height.
    if (rawBuffer_)
        return rawLength_;
    const LONG height = info_.bmiHeader.biHeight;
    return height < 0 ? 0 : static_cast<std::uint32_t>(height) * stride_;
}

} // namespace QVTImaging
