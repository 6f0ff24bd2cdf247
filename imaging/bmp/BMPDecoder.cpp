/*
 * Decodes uncompressed bottom-up BMP images from a stream into a header block and a pixel buffer.
 * ReadBitmapHeaders checks the 14-byte file header and the BITMAPINFO, reads an 8-bit palette when
 * asked and seeks to the rows. Decode then checks that the stream holds enough bytes, allocates
 * and reads the rows, and widens images under 24 bits. The public entry points turn exceptions and
 * failures into statuses, while GetImageInfo and IsFormatFile read headers only.
 */
#include "imaging/bmp/BMPDecoder.h"
#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorIOMessages.h"
#include "imaging/core/DibConversion.h"
#include "imaging/frame/FormatImageData.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/bmp/BMPMessages.h"

#include <cstring>
#include <limits>
#include <new>

namespace QVTBMP {
namespace {

// Builds the value byte by byte, so the result does not depend on the host's byte order or on the
// alignment of the header buffer.
std::uint32_t ReadLittle32(const BYTE* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsTakenBitCount(WORD bitCount) {
    return bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The checks of the bitmap header; sizes in 64 bits against the pixel buffer cap.
bool IsTakenHeader(const BITMAPINFOHEADER& header) {
    // biSize must be exactly the 40-byte header, so a larger header version is refused; a height
    // of 0 or below, which includes a top-down image, is refused as well.
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight <= 0)
        return false;
    if (!IsTakenBitCount(header.biBitCount) || header.biCompression != BI_RGB)
        return false;
    if (header.biBitCount == 8 && header.biClrUsed > PaletteEntries)
        return false;
    // Stride times height is formed in 64 bits, so a wide and tall header cannot wrap before it is
    // compared with the cap.
    const std::uint64_t size = QVTImaging::RowStride(header.biBitCount, header.biWidth) *
                               static_cast<std::uint64_t>(header.biHeight);
    return size <= QVTImaging::MaxPixelBufferBytes;
}

// Entry 0 is the colour entry read with the header; biClrUsed 0 means 256 entries.
bool ReadPalette(QuorIO::QuorIOBase& stream, BITMAPINFO& info, RGBQUAD* palette) {
    if (IsBadReadPtr(palette, PaletteEntries * sizeof(RGBQUAD)))
        return false;
    if (info.bmiHeader.biClrUsed == 0)
        info.bmiHeader.biClrUsed = PaletteEntries;
    const std::uint32_t used = info.bmiHeader.biClrUsed;
    std::memset(palette, 0, PaletteEntries * sizeof(RGBQUAD));
    palette[0] = info.bmiColors[0];
    // Entry 0 came in with the header, so only used - 1 entries are read. With biClrUsed 1 the
    // count is 0 and nothing is read; with 256 it is 255 x 4 = 1020 bytes.
    std::uint32_t count = (used - 1) * sizeof(RGBQUAD);
    if (count == 0)
        return true;
    return stream.ReadValue(palette + 1, count).IsSuccess();
}

// The bytes the stream holds after its position; false when the stream cannot tell.
bool RemainingBytes(QuorIO::QuorIOBase& stream, std::uint64_t& remaining) {
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    if (!stream.GetPosition(position).IsSuccess() || !stream.GetSize(size).IsSuccess())
        return false;
    remaining = size > position ? size - position : 0;
    return true;
}

// The pixel rows, refused before anything is allocated when the stream holds fewer bytes.
ReturnStatusPoolPtr ReadPixels(QuorIO::QuorIOBase& stream, std::uint32_t size,
                               QVTImaging::PixelBuffer& bits) {
    std::uint64_t remaining = 0;
    // When the stream cannot report its position or size, this check is skipped and the read below
    // decides. Example: biSizeImage 1200 with 800 bytes left fails here with a short-read status
    // carrying 800, before any buffer is allocated.
    if (RemainingBytes(stream, remaining) && remaining < size) {
        ReturnStatusPoolPtr shortRead =
            QuorIO::MakeIOStatus(QuorIO::ShortRead, StatusArgument(remaining));
        return Failure(LoadFailed, shortRead);
    }
    QVTImaging::PixelBuffer buffer = QVTImaging::PixelBuffer::Allocate(size);
    if (!buffer)
        return Failure(OutOfMemory);
    std::uint32_t count = size;
    ReturnStatusPoolPtr status = stream.ReadValue(buffer.get(), count);
    if (!status.IsSuccess())
        return Failure(LoadFailed, status);
    bits = std::move(buffer);
    return SuccessStatus();
}

std::shared_ptr<BITMAPINFO> NewHeader() {
    BITMAPINFO* info = new (std::nothrow) BITMAPINFO{};
    if (info == nullptr)
        return {};
    try {
        return std::shared_ptr<BITMAPINFO>(info);
    } catch (const std::bad_alloc&) {
        return {}; // the shared pointer has freed the block
    }
}

ReturnStatusPoolPtr Decode(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& headerOut,
                           QVTImaging::PixelBuffer& bitsOut) {
    std::shared_ptr<BITMAPINFO> header = NewHeader();
    if (!header)
        return Failure(OutOfMemory);
    RGBQUAD palette[PaletteEntries] = {};
    if (!ReadBitmapHeaders(stream, *header, palette))
        return Failure(NotBMPFile);
    QVTImaging::PixelBuffer bits;
    ReturnStatusPoolPtr status = ReadPixels(stream, header->bmiHeader.biSizeImage, bits);
    if (!status.IsSuccess())
        return status;
    if (header->bmiHeader.biBitCount < 24) {
        status = QVTImaging::ConvertDibTo24Bit(header, bits, palette);
        if (!status.IsSuccess())
            return Failure(LoadFailed, status);
    }
    // The outputs are moved in only here, so any earlier failure leaves the caller's header and
    // bits as they were.
    headerOut = std::move(header);
    bitsOut = std::move(bits);
    return SuccessStatus();
}

} // namespace

bool ReadBitmapHeaders(QuorIO::QuorIOBase& stream, BITMAPINFO& info, RGBQUAD* palette) {
    std::uint32_t start = 0;
    if (!stream.GetPosition(start).IsSuccess())
        return false;
    BYTE fileHeader[FileHeaderSize] = {};
    std::uint32_t count = FileHeaderSize;
    if (!stream.ReadValue(fileHeader, count).IsSuccess())
        return false;
    if ((fileHeader[0] | fileHeader[1] << 8) != BitmapFileType)
        return false;
    // bfOffBits, the distance from the start of the file header to the pixel rows, sits at byte 10
    // of the file header.
    const std::uint32_t offBits = ReadLittle32(fileHeader + 10);

    // Reads the 40-byte header and the one colour entry after it. In a 24- or 32-bit file those 4
    // bytes may belong to the rows, and the final seek puts the stream back before them.
    count = sizeof(BITMAPINFO);
    if (!stream.ReadValue(&info, count).IsSuccess() || count != sizeof(BITMAPINFO))
        return false;
    BITMAPINFOHEADER& header = info.bmiHeader;
    if (!IsTakenHeader(header))
        return false;
    if (palette != nullptr && header.biBitCount == 8 && !ReadPalette(stream, info, palette))
        return false;
    header.biSizeImage = static_cast<DWORD>(
        QVTImaging::RowStride(header.biBitCount, header.biWidth) * header.biHeight);

    // The rows start offBits after the point where the file header began, not after the current
    // position, so a stream that did not start at 0 still lands on the rows. Example: start 100
    // and offBits 54 give a seek to 154. A sum beyond what the seek's 32-bit signed offset holds
    // is refused.
    const std::uint64_t pixels = std::uint64_t{start} + offBits;
    if (pixels > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return false;
    return stream.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(pixels)).IsSuccess();
}

ReturnStatusPoolPtr DecodeImage(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                QVTImaging::PixelBuffer& bits) {
    try {
        return Decode(stream, header, bits);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

ReturnStatusPoolPtr LoadFromStream(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& header,
                                   QVTImaging::PixelBuffer& bits) {
    ReturnStatusPoolPtr status = DecodeImage(stream, header, bits);
    // A failure is wrapped once more under LoadFailed, so the caller sees LoadFailed with the
    // decoder's own status, such as NotBMPFile, beneath it.
    if (!status.IsSuccess())
        return Failure(LoadFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr LoadFromFile(const std::wstring& path, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits) {
    try {
        QuorIO::QuorFile file;
        ReturnStatusPoolPtr status = QVTImaging::OpenImageFileForReading(file, path);
        if (!status.IsSuccess())
            return Failure(LoadFailed, status);
        return DecodeImage(file, header, bits);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bitCount) {
    try {
        QuorIO::QuorFile file;
        if (!QVTImaging::OpenImageFileForReading(file, path).IsSuccess())
            return false;
        BITMAPINFO info{};
        // No palette is passed, so an 8-bit file's palette is not read; size and bitCount are
        // written only after the headers pass every check.
        if (!ReadBitmapHeaders(file, info, nullptr))
            return false;
        size = XYPair<unsigned int>(static_cast<unsigned int>(info.bmiHeader.biWidth),
                                    static_cast<unsigned int>(info.bmiHeader.biHeight));
        bitCount = info.bmiHeader.biBitCount;
        return true;
    } catch (...) {
        return false;
    }
}

bool IsFormatFile(const std::wstring& path) {
    try {
        QuorIO::QuorFile file;
        if (!QVTImaging::OpenImageFileForReading(file, path).IsSuccess())
            return false;
        BYTE fileHeader[FileHeaderSize] = {};
        std::uint32_t count = FileHeaderSize;
        // A file shorter than the 14-byte file header is refused even when its first two bytes
        // match.
        if (!file.ReadValue(fileHeader, count).IsSuccess() || count != FileHeaderSize)
            return false;
        return fileHeader[0] == 0x42 && fileHeader[1] == 0x4D;
    } catch (...) {
        return false;
    }
}

} // namespace QVTBMP
