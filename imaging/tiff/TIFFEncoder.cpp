/*
 * Writes a bottom-up 24- or 32-bit DIB to a stream as a TIFF. SaveImage checks the arguments and
 * the depth, then calls WriteImage. WriteImage also checks the header against the size of the
 * bits, then runs Write inside a catch-all. Write opens libtiff over the stream and sets the tags
 * before any row goes out. It then converts each bitmap row into one reused row buffer, writes the
 * rows top-down and flushes, so a failed row, strip or directory write each comes back as 24011.
 */
#include "imaging/tiff/TIFFEncoder.h"
#include "imaging/tiff/internal/TIFFLibrary.h"
#include "imaging/tiff/TIFFMessages.h"
#include "imaging/tiff/internal/TIFFRaster.h"

#include <new>

namespace QVTTIFF {
namespace {

// Only these depths map to 8-bit RGB or RGBA samples; both SaveImage (as 24020) and
// IsWritableImage (as 24008) turn away the rest.
bool IsWritableDepth(WORD bitCount) {
    return bitCount == 24 || bitCount == 32;
}

// The header and bits describe a whole bottom-up image of a depth the writer handles.
bool IsWritableImage(const std::shared_ptr<BITMAPINFO>& header,
                     const QVTImaging::PixelBuffer& bits) {
    if (!header || !bits || IsBadReadPtr(header.get(), sizeof(BITMAPINFOHEADER)))
        return false;
    const BITMAPINFOHEADER& info = header->bmiHeader;
    if (!IsWritableDepth(info.biBitCount) || info.biWidth <= 0 || info.biHeight <= 0)
        return false;
    // The stride is widened to 64 bits before it is multiplied by the height, so a large image
    // cannot wrap the byte count that Covers checks.
    const std::uint64_t stride =
        DibStride(info.biBitCount, static_cast<std::uint32_t>(info.biWidth));
    return bits.Covers(stride * static_cast<std::uint64_t>(info.biHeight));
}

void SetImageTags(TIFF* tiff, const BITMAPINFOHEADER& info) {
    // IsWritableImage has already limited the depth to 24 or 32, so any depth that is not 32 here
    // is 24 and gets three samples.
    const int samples = info.biBitCount == 32 ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(info.biWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(info.biHeight));
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // A request of (uint32)-1 makes libtiff choose its own default strip height.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                 TIFFDefaultStripSize(tiff, static_cast<std::uint32_t>(-1)));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
}

// Blue, green, red (and the fourth byte) of a bitmap row become red, green, blue (and alpha).
void DibRowToSamples(const BYTE* source, BYTE* target, std::uint32_t width, std::uint32_t bytes) {
    // Source and target step by the same pixel size, because the row buffer holds width times
    // bytes samples in the same order as the bitmap row.
    for (std::uint32_t x = 0; x < width; ++x, source += bytes, target += bytes) {
        target[0] = source[2];
        target[1] = source[1];
        target[2] = source[0];
        // A 32-bit pixel keeps its fourth byte as the fourth sample; a 24-bit pixel has none.
        if (bytes == 4)
            target[3] = source[3];
    }
}

// Writes every row top-down; false at the first row libtiff refuses.
bool WriteRows(TIFF* tiff, const BITMAPINFOHEADER& info, const BYTE* bits, BYTE* row) {
    const auto width = static_cast<std::uint32_t>(info.biWidth);
    const auto height = static_cast<std::uint32_t>(info.biHeight);
    // This gives 3 bytes per pixel for 24 bits and 4 for 32.
    const std::uint32_t bytes = info.biBitCount / 8u;
    const std::uint64_t stride = DibStride(info.biBitCount, width);
    for (std::uint32_t i = 0; i < height; ++i) {
        // The bitmap is bottom-up, the TIFF top-down.
        DibRowToSamples(bits + std::uint64_t{height - 1 - i} * stride, row, width, bytes);
        // Sample 0 is right because the planar configuration is contiguous, so every sample of a
        // pixel sits in the one scanline.
        if (TIFFWriteScanline(tiff, row, i, 0) < 0)
            return false;
    }
    return true;
}

ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream, const BITMAPINFOHEADER& info,
                          const QVTImaging::PixelBuffer& bits) {
    TiffHandle tiff(TiffStreamOpen(&stream, TiffOpenMode::Write));
    // Any failure to open, including a stream that cannot be written, is reported as 24005.
    if (!tiff)
        return Failure(NotTIFFFile);
    const std::uint64_t stride =
        DibStride(info.biBitCount, static_cast<std::uint32_t>(info.biWidth));
    // The cap is checked before the one row buffer is allocated, and that buffer is reused for
    // every row.
    if (stride > QVTImaging::MaxPixelBufferBytes)
        return Failure(OutOfMemory);
    std::unique_ptr<BYTE[]> row(new (std::nothrow) BYTE[stride]);
    if (!row)
        return Failure(OutOfMemory);
    // The tags must be set before the first TIFFWriteScanline, because libtiff sets up the strip
    // layout from them.
    SetImageTags(tiff.get(), info);
    if (!WriteRows(tiff.get(), info, bits.get(), row.get()))
        return Failure(SaveFailed); // closing still writes what libtiff holds
    // The last strip and the directory go out here; closing alone would hide a failure.
    if (!TIFFFlush(tiff.get()))
        return Failure(SaveFailed);
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr SaveImage(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                              const QVTImaging::PixelBuffer& bits) {
    if (!header || !bits || !stream.IsOpen())
        return Failure(InvalidImageParameter);
    if (!IsWritableDepth(header->bmiHeader.biBitCount))
        return Failure(DepthTooLow);
    // A failure of WriteImage becomes the inner status under 24011, so the detailed code still
    // travels with it.
    ReturnStatusPoolPtr status = WriteImage(stream, header, bits);
    if (!status.IsSuccess())
        return Failure(SaveFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits) {
    // These checks repeat the depth test and add the size and dimension tests, so a direct caller
    // of WriteImage is also refused before anything is written.
    if (!IsWritableImage(header, bits))
        return Failure(InvalidImageData);
    // The catch-all turns any exception thrown from the write path into 24002 rather than letting
    // it leave the module.
    try {
        return Write(stream, header->bmiHeader, bits);
    } catch (...) {
        return Failure(ExceptionCaught);
    }
}

} // namespace QVTTIFF
