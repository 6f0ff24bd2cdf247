// ImageBitmap: an in-memory device-independent bitmap whose pixel rows several owners share.
//
// Rows are stored bottom-up, pixels as blue, green, red (24 bits) or blue, green, red and a
// fourth byte (any other bit count), rows padded to a multiple of 4 bytes. Row and column
// arguments count from the top-left pixel. A bitmap has content exactly when it has bits.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>

namespace QVTImaging {

// Bytes per row: the row's byte length rounded up to a multiple of 4 (64-bit, never wraps).
std::uint64_t RowStride(std::uint64_t bitCount, std::uint64_t width);

// The header of a bitmap of width x |height| pixels (a negative height: rows top-down): 40
// bytes, one plane, biSizeImage RowStride x |height| (kept to 32 bits), no resolution and no
// colour counts.
BITMAPINFOHEADER MakeBitmapHeader(std::uint32_t width, std::int32_t height, WORD bitCount,
                                  DWORD compression = BI_RGB);

class ImageBitmap {
public:
    ImageBitmap();
    ImageBitmap(const ImageBitmap&) = default;
    ImageBitmap& operator=(const ImageBitmap&) = default;
    virtual ~ImageBitmap();

    // Shares bits described by a header; the 40 header bytes are taken as they are, then
    // biSizeImage is recomputed. Negative sizes, or bits shorter than height x stride: 22003.
    virtual ReturnStatusPoolPtr AttachWithHeader(const BITMAPINFOHEADER& header,
                                                 const PixelBuffer& bits);
    // Shares bits of the given size; depth flag 1 selects 24 bits per pixel, else 32.
    virtual ReturnStatusPoolPtr AttachWithCompression(std::uint32_t width, std::int32_t height,
                                                      std::int32_t compression, BYTE depthFlag,
                                                      const PixelBuffer& bits);
    virtual ReturnStatusPoolPtr Attach(std::uint32_t width, std::int32_t height, BYTE depthFlag,
                                       const PixelBuffer& bits);
    // A new white bitmap (every byte 0xFF); 22001 when the buffer cannot be had.
    virtual ReturnStatusPoolPtr Create(std::uint32_t width, std::uint32_t height, BYTE depthFlag);
    // The same with only the row padding white: for a caller that writes every pixel.
    ReturnStatusPoolPtr CreateForWriting(std::uint32_t width, std::uint32_t height, BYTE depthFlag);

    // Drops the bits; the info block becomes 44 bytes of 0xFF.
    void Reset();
    // Shares the other's bits and copies its info when it is a valid bitmap; otherwise empties
    // this one.
    ImageBitmap& Assign(const ImageBitmap& other);
    // The first byte of a pixel, or null when the pixel lies outside the bitmap or its bits.
    BYTE* PixelAddress(std::uint32_t row, std::int32_t column) const;
    // The first byte of count pixels of a row from a column, or null when they do not all lie
    // inside the bitmap and its bits.
    BYTE* PixelSpan(std::uint32_t row, std::int32_t column, std::uint32_t count) const;
    // Replaces the bits by a raw buffer of byteCount bytes; header and stride stay. Nothing
    // changes when the buffer cannot be had.
    void AllocateRaw(std::uint32_t byteCount);
    // Create followed by AllocateRaw, without whitening a buffer that the raw one replaces: the
    // raw buffer's bytes are the caller's to write. Create alone when byteCount is below the
    // bitmap's pixel data or the raw buffer cannot be had.
    ReturnStatusPoolPtr CreateRaw(std::uint32_t width, std::uint32_t height, BYTE depthFlag,
                                  std::uint32_t byteCount);
    // A new copy of the 44-byte info block; empty when memory is short.
    std::shared_ptr<BITMAPINFO> GetBitmapInfo() const;
    // The raw-buffer length for a raw buffer, else height x stride.
    std::uint32_t GetPixelDataSize() const;

    BYTE* Bits() const { return bits_.get(); }
    const PixelBuffer& Buffer() const { return bits_; }
    const BITMAPINFO& Info() const { return info_; }
    const BITMAPINFOHEADER& Header() const { return info_.bmiHeader; }
    std::uint32_t Stride() const { return stride_; }
    LONG Width() const { return info_.bmiHeader.biWidth; }
    LONG Height() const { return info_.bmiHeader.biHeight; }
    WORD BitCount() const { return info_.bmiHeader.biBitCount; }
    // 3 for 24 bits per pixel, 4 otherwise.
    std::uint32_t BytesPerPixel() const { return BitCount() == 24 ? 3 : 4; }
    bool IsRawBuffer() const { return rawBuffer_; }
    std::uint32_t RawLength() const { return rawLength_; }

private:
    ReturnStatusPoolPtr Allocate(std::uint32_t width, std::uint32_t height, BYTE depthFlag,
                                 bool whole);

    std::uint32_t stride_ = 0;
    BITMAPINFO info_{};
    PixelBuffer bits_;
    bool rawBuffer_ = false;
    std::uint32_t rawLength_ = 0;
};

} // namespace QVTImaging

namespace QVTTypes {

// An image's thumbnail: an ImageBitmap with its own type.
class Thumbnail : public QVTImaging::ImageBitmap {
public:
    using ImageBitmap::ImageBitmap;
};

} // namespace QVTTypes
