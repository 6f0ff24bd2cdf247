/*
 * Loads TIFF images from a file or stream into a DIB header and pixel buffer, and reads header
 * information. Opening a file goes through OpenForReading; decoding goes through Decode, which
 * DecodeImage wraps to turn exceptions into a status. The load functions add a LoadFailed status
 * on top of lower failures.
 */
#include "imaging/tiff/TIFFDecoder.h"
#include "foundation/io/QuorFile.h"
#include "imaging/tiff/TIFFMessages.h"
#include "imaging/tiff/internal/TIFFLibrary.h"
#include "imaging/tiff/internal/TIFFRaster.h"
#include "platform/file.h"

namespace QVTTIFF {
namespace {

// Read-only access with shared reading; each step runs only if the one before succeeded, and the
// first failing status is returned.
ReturnStatusPoolPtr OpenForReading(QuorIO::QuorFile& file, const std::wstring& path) {
    ReturnStatusPoolPtr status = file.SetPath(path);
    if (status.IsSuccess())
        status = file.SetAccess(GENERIC_READ);
    if (status.IsSuccess())
        status = file.SetShareMode(FILE_SHARE_READ);
    if (status.IsSuccess())
        status = file.Open();
    return status;
}

ReturnStatusPoolPtr Decode(QuorIO::QuorIOBase& stream, std::shared_ptr<BITMAPINFO>& headerOut,
                           QVTImaging::PixelBuffer& bitsOut) {
    // A null handle means the data at the stream's position is not a TIFF.
    TiffHandle tiff(TiffStreamOpen(&stream, TiffOpenMode::Read));
    if (!tiff)
        return Failure(NotTIFFFile);
    const TiffImageTags tags = ReadImageTags(tiff.get());
    const std::uint32_t bitCount = DecodeImageBitCount(tags);
    // A bit count of 0 marks a sample layout that cannot become a DIB.
    if (bitCount == 0)
        return Failure(DepthTooLow);
    if (tags.width == 0 || tags.height == 0)
        return Failure(LoadFailed);
    // The raster holds 4 bytes a pixel and becomes the bitmap in place.
    const std::uint64_t rasterBytes = std::uint64_t{tags.width} * tags.height * 4;
    // The product is taken in 64 bits so large images cannot wrap: 40000 x 40000 pixels give
    // 6,400,000,000 bytes, which exceeds 32 bits and the buffer cap.
    if (rasterBytes > QVTImaging::MaxPixelBufferBytes)
        return Failure(OutOfMemory);
    std::shared_ptr<BITMAPINFO> header = NewDibHeader();
    QVTImaging::PixelBuffer bits = QVTImaging::PixelBuffer::Allocate(rasterBytes);
    // Both allocations are tried before either is checked; a null from either one is reported as
    // OutOfMemory.
    if (!header || !bits)
        return Failure(OutOfMemory);
    FillDibHeader(*header, tags.width, tags.height, bitCount);

    // Stop at the first strip or tile that cannot be read: missing data is a failure, not
    // rows left over from another strip.
    auto* raster = reinterpret_cast<std::uint32_t*>(bits.get());
    if (!TIFFReadRGBAImageOriented(tiff.get(), tags.width, tags.height, raster, ORIENTATION_TOPLEFT,
                                   1))
        return Failure(LoadFailed);
    // Converts the RGBA raster into DIB rows inside the same buffer, using the DIB stride for the
    // chosen bit count and a flag for whether that count is 32.
    RgbaRasterToDib(bits.get(), tags.width, tags.height, DibStride(bitCount, tags.width),
                    bitCount == 32);
    // The outputs are set only here, so any failure above leaves the caller's header and bits
    // unchanged.
    headerOut = std::move(header);
    bitsOut = std::move(bits);
    return SuccessStatus();
}

} // namespace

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
    // The decoder's status is kept beneath LoadFailed.
    if (!status.IsSuccess())
        return Failure(LoadFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr LoadFromFile(const std::wstring& path, std::shared_ptr<BITMAPINFO>& header,
                                 QVTImaging::PixelBuffer& bits) {
    try {
        QuorIO::QuorFile file;
        ReturnStatusPoolPtr status = OpenForReading(file, path);
        if (!status.IsSuccess())
            return Failure(LoadFailed, status);
        // Unlike an open failure, a decode failure is returned without a LoadFailed wrapper.
        return DecodeImage(file, header, bits);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

bool GetImageInfo(const std::wstring& path, XYPair<unsigned int>& size, int& bitCount) {
    try {
        QuorIO::QuorFile file;
        // The stream overload runs only after the file has opened, so an open failure leaves the
        // outputs unchanged.
        return OpenForReading(file, path).IsSuccess() && GetImageInfo(file, size, bitCount);
    } catch (...) {
        return false;
    }
}

bool GetImageInfo(QuorIO::QuorIOBase& stream, XYPair<unsigned int>& size, int& bitCount) {
    try {
        TiffHandle tiff(TiffStreamOpen(&stream, TiffOpenMode::Read));
        if (!tiff)
            return false;
        const TiffImageTags tags = ReadImageTags(tiff.get());
        size = XYPair<unsigned int>(tags.width, tags.height);
        // Size and bit count are assigned only after the tags have been read.
        bitCount = static_cast<int>(tags.SampleBits());
        return true;
    } catch (...) {
        return false;
    }
}

bool IsFormatFile(const std::wstring& path) {
    try {
        // Through the file stand-in, which refuses what is not a regular file at once.
        QuorIO::QuorFile file;
        if (!OpenForReading(file, path).IsSuccess())
            return false;
        InitTiffHandlers();
        TiffHandle tiff(TiffStreamOpen(&file, TiffOpenMode::Read));
        if (!tiff)
            return false;
        std::uint32_t width = 0;
        std::uint32_t length = 0;
        // Both the width and length tags must be present (TIFFGetField answers 1) for the file to
        // count as a TIFF.
        return TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) == 1 &&
               TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &length) == 1;
    } catch (...) {
        return false;
    }
}

} // namespace QVTTIFF
