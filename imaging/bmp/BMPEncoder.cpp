/*
 * Writes a bottom-up DIB of 24 bits per pixel or more as a BMP file. WriteImage checks the header
 * and the buffer, recomputes biSizeImage, then writes the file header, the BITMAPINFO and the rows
 * in that order, stopping at the first failed write. SaveImage checks its arguments, takes 24-bit
 * images only and wraps any failure under SaveFailed.
 */
#include "imaging/bmp/BMPEncoder.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/bmp/BMPDecoder.h"
#include "imaging/bmp/BMPMessages.h"

#include <cstdint>

namespace QVTBMP {
namespace {

// Where the rows start in a written file: the file header, the bitmap header and one colour
// entry.
constexpr std::uint32_t PixelOffset = FileHeaderSize + sizeof(BITMAPINFO);

void PutLittle16(BYTE* bytes, std::uint16_t value) {
    bytes[0] = static_cast<BYTE>(value);
    bytes[1] = static_cast<BYTE>(value >> 8);
}

void PutLittle32(BYTE* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

// bfType, bfSize, bfReserved1, bfReserved2, bfOffBits: 14 bytes without padding.
void FillFileHeader(BYTE (&bytes)[FileHeaderSize], std::uint32_t imageSize) {
    PutLittle16(bytes, BitmapFileType);
    // bfSize counts the whole file; example: 1200 bytes of rows give 1200 + 58 = 1258.
    PutLittle32(bytes + 2, imageSize + PixelOffset);
    PutLittle16(bytes + 6, 0);
    PutLittle16(bytes + 8, 0);
    PutLittle32(bytes + 10, PixelOffset);
}

// The image's byte size from the header, in 64 bits; 0 when the header is not usable.
std::uint64_t CheckedImageSize(const BITMAPINFOHEADER& header) {
    // Bit counts under 24 return 0 here, so Write refuses them with InvalidImageData in the same
    // way as an oversized image.
    if (header.biBitCount < 24 || header.biWidth <= 0 || header.biHeight <= 0)
        return 0;
    const std::uint64_t size = QVTImaging::RowStride(header.biBitCount, header.biWidth) *
                               static_cast<std::uint64_t>(header.biHeight);
    return size <= QVTImaging::MaxPixelBufferBytes ? size : 0;
}

ReturnStatusPoolPtr WriteBytes(QuorIO::QuorIOBase& stream, const void* bytes, std::uint32_t size) {
    std::uint32_t count = size;
    ReturnStatusPoolPtr status = stream.WriteValue(bytes, count);
    if (!status.IsSuccess())
        return Failure(SaveFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream, BITMAPINFO& info,
                          const QVTImaging::PixelBuffer& bits) {
    const std::uint64_t size = CheckedImageSize(info.bmiHeader);
    // Covers must confirm that the buffer holds all size bytes before the row write reads that
    // many bytes from it.
    if (size == 0 || !bits.Covers(size))
        return Failure(InvalidImageData);
    // info is the caller's header block, so this new biSizeImage stays after the call even when a
    // later write fails.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(size);
    BYTE fileHeader[FileHeaderSize];
    FillFileHeader(fileHeader, info.bmiHeader.biSizeImage);
    ReturnStatusPoolPtr status = WriteBytes(stream, fileHeader, FileHeaderSize);
    if (status.IsSuccess())
        status = WriteBytes(stream, &info, sizeof(BITMAPINFO));
    if (status.IsSuccess())
        status = WriteBytes(stream, bits.get(), info.bmiHeader.biSizeImage);
    return status;
}

} // namespace

ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits) {
    try {
        if (!header || !bits || IsBadReadPtr(header.get(), sizeof(BITMAPINFOHEADER)))
            return Failure(InvalidImageData);
        return Write(stream, *header, bits);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr SaveImage(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                              const QVTImaging::PixelBuffer& bits) {
    if (!header || !bits || !stream.IsOpen())
        return Failure(InvalidImageParameter);
    if (header->bmiHeader.biBitCount != 24)
        return Failure(DepthTooLow);
    ReturnStatusPoolPtr status = WriteImage(stream, header, bits);
    // WriteImage already returns SaveFailed over a stream failure, so a failed write reaches the
    // caller as SaveFailed nested twice above the stream's status.
    if (!status.IsSuccess())
        return Failure(SaveFailed, status);
    return SuccessStatus();
}

} // namespace QVTBMP
