/*
 * Turns the embedded logo blobs into 24-bit bitmaps. Unpack copies a blob, reverses the scramble,
 * splits header from pixels, copies the header into room for a full palette and widens pixels
 * below 24 bits. GetBuiltinLogo unpacks each logo at most once into its own cache entry under that
 * entry's mutex, and later calls attach the cached pixels. SelectWatermarkLogo walks the logos
 * from the largest down.
 */
#include "drawing/overlays/BuiltinLogos.h"

#include "drawing/canvas/DrawingMessages.h"
#include "drawing/overlays/LogoData.h"
#include "imaging/core/DibConversion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace QVTDrawing {
namespace {

using QVTImaging::PixelBuffer;

constexpr std::size_t kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr std::size_t kPaletteHeaderSize = 1060;
constexpr std::size_t kPaletteEntries = 256;

struct LogoCache {
    std::mutex lock;
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
};

LogoCache& CacheOf(int number) {
    static LogoCache caches[kLogoCount];
    // Callers keep number within 1 to kLogoCount; GetBuiltinLogo checks it.
    return caches[number - 1];
}

// Bytes of header in front of the pixels.
std::size_t HeaderPartSize(const BITMAPINFOHEADER& header, std::size_t blobSize) {
    // Rows come from the absolute height because a negative height only flips row order. Example:
    // with a stride of 32 and 5 rows, a blob of at least 160 + sizeof(BITMAPINFO) bytes gets
    // sizeof(BITMAPINFO).
    if (header.biBitCount < 16)
        return kPaletteHeaderSize;
    const std::uint64_t stride =
        QVTImaging::RowStride(header.biBitCount, header.biWidth < 0 ? 0 : header.biWidth);
    const std::uint64_t rows =
        header.biHeight < 0 ? -std::int64_t{header.biHeight} : std::int64_t{header.biHeight};
    return blobSize >= stride * rows + sizeof(BITMAPINFO) ? sizeof(BITMAPINFO) : kHeaderSize;
}

// The header part in a buffer that also holds a full palette (missing entries zero).
std::shared_ptr<BITMAPINFO> CopyHeader(const unsigned char* part, std::size_t size) {
    // Leaves room for all 256 palette entries so a widening conversion can read bmiColors whatever
    // the blob held. Bytes past the blob's header part stay zero.
    const std::size_t bytes = kHeaderSize + kPaletteEntries * sizeof(RGBQUAD);
    auto* raw = static_cast<BITMAPINFO*>(::operator new(bytes, std::nothrow));
    if (!raw)
        return nullptr;
    std::memset(raw, 0, bytes);
    std::memcpy(raw, part, std::min(size, bytes));
    return std::shared_ptr<BITMAPINFO>(raw, [](BITMAPINFO* p) { ::operator delete(p); });
}

ReturnStatusPoolPtr Unpack(const unsigned char* data, std::size_t size,
                           std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits) {
    if (size <= 43)
        return Failure(OutOfMemory);
    // A copy, because the scramble works in place and the blob is const.
    std::vector<unsigned char> bytes(data, data + size);
    ScrambleLogoBytes(bytes);
    BITMAPINFOHEADER info;
    std::memcpy(&info, bytes.data(), kHeaderSize);
    const std::size_t headerPart = HeaderPartSize(info, size);
    if (size <= headerPart)
        return Failure(OutOfMemory);
    std::shared_ptr<BITMAPINFO> madeHeader = CopyHeader(bytes.data(), headerPart);
    PixelBuffer madeBits = PixelBuffer::Allocate(size - headerPart);
    if (!madeHeader || !madeBits)
        return Failure(OutOfMemory);
    std::memcpy(madeBits.get(), bytes.data() + headerPart, size - headerPart);
    if (madeHeader->bmiHeader.biBitCount < 24) {
        ReturnStatusPoolPtr widened =
            QVTImaging::ConvertDibTo24Bit(madeHeader, madeBits, madeHeader->bmiColors);
        if (!widened.IsSuccess())
            return Failure(OutOfMemory);
    }
    // The outputs are written only on success. A failed unpack leaves the cache header null, so
    // the next GetBuiltinLogo tries again.
    header = madeHeader;
    bits = madeBits;
    return SuccessStatus();
}

ReturnStatusPoolPtr Attach(const BITMAPINFO& header, const PixelBuffer& bits,
                           QVTImaging::ImageBitmap& out) {
    ReturnStatusPoolPtr attached = out.AttachWithHeader(header.bmiHeader, bits);
    if (!attached.IsSuccess())
        return Failure(RequestNotCompleted, attached);
    return SuccessStatus();
}

} // namespace

void ScrambleLogoBytes(std::vector<unsigned char>& bytes) {
    // The mask depends only on index and length, never on the byte itself, which is what makes two
    // passes cancel.
    const std::size_t length = bytes.size() & 0xFFFF;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= static_cast<unsigned char>(i * 31 + length * 7 + (i >> 8) + 0x5A);
}

ReturnStatusPoolPtr UnpackLogoBlob(const unsigned char* data, std::size_t size,
                                   QVTImaging::ImageBitmap& out) {
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    ReturnStatusPoolPtr unpacked = Unpack(data, size, header, bits);
    if (!unpacked.IsSuccess())
        return unpacked;
    return Attach(*header, bits, out);
}

ReturnStatusPoolPtr GetBuiltinLogo(int number, QVTImaging::ImageBitmap& out) {
    if (number < 1 || number > kLogoCount)
        return Failure(InvalidParameters);
    LogoCache& cache = CacheOf(number);
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    {
        // Holding the lock through the unpack means concurrent callers for one logo unpack it
        // once. The shared pointers are copied out so Attach runs unlocked.
        std::lock_guard<std::mutex> guard(cache.lock);
        const LogoBlob& blob = kLogoBlobs[number - 1];
        if (!cache.header && !Unpack(blob.data, blob.size, cache.header, cache.bits).IsSuccess())
            return Failure(OutOfMemory);
        header = cache.header;
        bits = cache.bits;
    }
    if (!header || !bits)
        return Failure(OutOfMemory);
    return Attach(*header, bits, out);
}

ReturnStatusPoolPtr SelectWatermarkLogo(unsigned width, unsigned height,
                                        QVTImaging::ImageBitmap& out) {
    // A logo that fails to unpack is skipped. Logo 1 is returned without any size test.
    for (int number = kLogoCount; number >= 2; --number) {
        QVTImaging::ImageBitmap logo;
        if (!GetBuiltinLogo(number, logo).IsSuccess())
            continue;
        if (static_cast<unsigned>(logo.Width()) < width &&
            static_cast<unsigned>(logo.Height()) < height) {
            out = logo;
            return SuccessStatus();
        }
    }
    return GetBuiltinLogo(1, out);
}

} // namespace QVTDrawing
