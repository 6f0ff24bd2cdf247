/*
 * Writes an ImageBitmap onto a stream as JPEG, JPEG 2000, TIFF or BMP. SaveImageToStream checks
 * its inputs, copies the bitmap's header and hands it with the shared pixels to Encode. Encode
 * picks the format's encoder and adapts the quality value to it. Every failure is turned into this
 * module's codes before it returns.
 */
#include "imaging/encode/SaveImageToStream.h"
#include "imaging/core/ImagingMessages.h"
#include "imaging/bmp/BMPEncoder.h"
#include "imaging/jpeg/JPEGEncoder.h"
#include "imaging/jpeg2000/SaveJpeg2000.h"
#include "imaging/tiff/TIFFEncoder.h"

namespace QVTImaging {
namespace {

// Levels 0, 2 and 3 pass as they are; any other quality is level 1.
unsigned Jpeg2000Level(int quality) {
    // For example, quality 2 stays level 2, while 5 or -1 becomes level 1.
    return quality == 0 || quality == 2 || quality == 3 ? static_cast<unsigned>(quality) : 1;
}

bool IsKnownFormat(ImageTypes format) {
    // Must list the same formats as Encode's cases, so a format that passes here always reaches an
    // encoder.
    return format == ImageTypeJPEG || format == ImageTypeJPEG2000 || format == ImageTypeTIFF ||
           format == ImageTypeBMP;
}

ReturnStatusPoolPtr Encode(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                           const PixelBuffer& bits, int quality, ImageTypes format) {
    switch (format) {
    case ImageTypeJPEG:
        // A negative quality is the lowest; the JPEG module holds it to 1..100.
        return QVTJPEG::SaveImage(stream, header, bits,
                                  quality < 0 ? 0u : static_cast<unsigned>(quality));
    case ImageTypeJPEG2000: {
        // A fresh saver for each call, so no encoder state carries over from one save to the next.
        QVTJPEG2000::SaveJpeg2000 saver;
        return saver.Save(stream, header, bits, Jpeg2000Level(quality));
    }
    case ImageTypeTIFF:
        return QVTTIFF::SaveImage(stream, header, bits);
    case ImageTypeBMP:
        return QVTBMP::SaveImage(stream, header, bits);
    default:
        // Reached only if this switch and IsKnownFormat list different formats.
        return Failure(InvalidParameter);
    }
}

} // namespace

ReturnStatusPoolPtr SaveImageToStream(QuorIO::QuorIOBase& stream, const ImageBitmap& bitmap,
                                      int quality, ImageTypes format) {
    try {
        // Checked before anything is copied, so a bitmap without pixels or a closed stream costs
        // nothing.
        if (bitmap.Bits() == nullptr || !stream.IsOpen())
            return Failure(InvalidParameter);
        // The encoders may write into the header they get; the bitmap keeps its own.
        std::shared_ptr<BITMAPINFO> header = bitmap.GetBitmapInfo();
        if (!header)
            return Failure(OutOfMemory);
        // The format is checked only after the header copy, so an unknown format while memory is
        // short reports 22001, not 22003.
        if (!IsKnownFormat(format))
            return Failure(InvalidParameter);
        ReturnStatusPoolPtr status = Encode(stream, header, bitmap.Buffer(), quality, format);
        if (!status.IsSuccess())
            return Failure(ImageSaveFailed, status);
        return SuccessStatus();
    } catch (...) {
        // Any exception, from the copy or from an encoder, becomes 22002 instead of leaving the
        // function.
        return Failure(ExceptionCaught);
    }
}

} // namespace QVTImaging
