/*
 * Encodes a bottom-up DIB as a JPEG image onto a stream. SaveImage checks the arguments, clamps
 * the quality and hands over to WriteImage. WriteImage checks the header against the pixel buffer,
 * then drives libjpeg through CallJpegLibrary. Inside that call, SetParameters configures the
 * compressor from the DIB header, and Compress writes the scanlines from the top of the image down
 * by reading memory from the last row upward.
 */
#include "imaging/jpeg/JPEGEncoder.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg/JPEGMessages.h"
#include "imaging/jpeg/internal/JPEGLibrary.h"

namespace QVTJPEG {
namespace {

// JFIF density unit code that is written whenever the DIB carries a density on both axes.
constexpr UINT8 kDotsPerCentimetre = 2;

// The layout the library reads the DIB's pixels in: 24 and 32 bits straight from the rows.
J_COLOR_SPACE InputColorSpace(WORD bitCount) {
    if (bitCount == 24)
        return JCS_EXT_BGR;
    if (bitCount == 32)
        return JCS_EXT_BGRX;
    return JCS_RGB; // the library refuses the component count
}

// The input colour space must be set before jpeg_set_defaults, which reads it;
// jpeg_default_colorspace then picks the file's colour space from it.
void SetParameters(jpeg_compress_struct& cinfo, const BITMAPINFOHEADER& header, int quality) {
    cinfo.in_color_space = InputColorSpace(header.biBitCount);
    jpeg_set_defaults(&cinfo);
    cinfo.input_components = header.biBitCount / 8;
    cinfo.data_precision = 8;
    cinfo.image_width = static_cast<JDIMENSION>(header.biWidth);
    cinfo.image_height = static_cast<JDIMENSION>(header.biHeight);
    // Density is written only when both axes have one; otherwise the library's default density
    // stays.
    if (header.biXPelsPerMeter > 0 && header.biYPelsPerMeter > 0) {
        // Pixels per metre divided by 100 gives dots per centimetre, truncated: 3780 becomes 37.
        cinfo.X_density = static_cast<UINT16>(header.biXPelsPerMeter / 100);
        cinfo.Y_density = static_cast<UINT16>(header.biYPelsPerMeter / 100);
        cinfo.density_unit = kDotsPerCentimetre;
    }
    jpeg_default_colorspace(&cinfo);
    jpeg_set_quality(&cinfo, quality, FALSE);
}

// Runs under CallJpegLibrary: nothing here may hold an object with a destructor.
void Compress(jpeg_compress_struct& cinfo, QuorIO::QuorIOBase& stream,
              const BITMAPINFOHEADER& header, const BYTE* bits, std::uint64_t stride, int quality) {
    SetParameters(cinfo, header, quality);
    SetStreamDestination(&cinfo, stream);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Bottom-up: the top scanline is the last row in memory.
        const std::uint64_t row = cinfo.image_height - cinfo.next_scanline - 1;
        // Memory row 0 is the image's bottom, so with a height of 100, scanline 0 comes from
        // memory row 99 and scanline 99 from row 0.
        JSAMPROW rows[1] = {const_cast<BYTE*>(bits + row * stride)};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
}

} // namespace

ReturnStatusPoolPtr SaveImage(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                              const QVTImaging::PixelBuffer& bits, unsigned int quality) {
    if (!header || !bits || !stream.IsOpen())
        return Failure(InvalidImageParameter);
    // Only 24-bit bitmaps are saved through this entry, although WriteImage also accepts 32.
    if (header->bmiHeader.biBitCount != 24)
        return Failure(SaveDepthTooLow);
    // Clamps the quality: 0 becomes 1 and 150 becomes 100.
    quality = quality == 0 ? 1 : (quality > 100 ? 100 : quality);
    ReturnStatusPoolPtr status = WriteImage(stream, header, bits, quality);
    if (!status.IsSuccess())
        return Failure(SaveFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits, unsigned int quality) {
    if (!header || !bits)
        return Failure(InvalidImageData);
    const BITMAPINFOHEADER& info = header->bmiHeader;
    if (info.biBitCount < 24 || info.biWidth < 0 || info.biHeight < 0)
        return Failure(InvalidImageData);
    // Stride times height must fit in the buffer, so every row Compress reads lies inside it.
    // Negative sizes, the top-down or invalid DIBs, were refused just above.
    const std::uint64_t stride = QVTImaging::RowStride(info.biBitCount, info.biWidth);
    if (!bits.Covers(stride * static_cast<std::uint64_t>(info.biHeight)))
        return Failure(InvalidImageData);

    jpeg_compress_struct cinfo{};
    JpegErrorManager error;
    try {
        // The error manager must be in place before jpeg_create_compress, which needs it. A
        // library error inside CallJpegLibrary destroys the compressor and reaches the catch below
        // as an exception.
        cinfo.err = InitJpegErrorManager(&error);
        const BYTE* const rows = bits.get();
        CallJpegLibrary(reinterpret_cast<j_common_ptr>(&cinfo), [&] {
            jpeg_create_compress(&cinfo);
            Compress(cinfo, stream, info, rows, stride, static_cast<int>(quality));
        });
        // On the success path the compressor still exists, so its memory is freed here.
        jpeg_destroy_compress(&cinfo);
        return SuccessStatus();
    } catch (...) {
        if (cinfo.mem) // not yet destroyed by the error exit
            jpeg_destroy_compress(&cinfo);
        return Failure(ExceptionCaught);
    }
}

} // namespace QVTJPEG
