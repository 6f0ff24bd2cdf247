/*
 * Reads the width and height of an image from the header at a stream's position, passing the
 * stream to the header reader of the module for the given type; unknown types answer false.
 */
#include "imaging/loaders/ImageStreamInfo.h"

#include "imaging/bmp/BMPDecoder.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "imaging/tiff/TIFFDecoder.h"

namespace QVTImaging {
namespace {

// As the module's own header probe reads a BMP file's size.
bool ReadBmpSize(QuorIO::QuorIOBase& stream, XYPair<unsigned int>& size) {
    BITMAPINFO info{};
    if (!QVTBMP::ReadBitmapHeaders(stream, info, nullptr))
        return false;
    size = XYPair<unsigned int>(static_cast<unsigned int>(info.bmiHeader.biWidth),
                                static_cast<unsigned int>(info.bmiHeader.biHeight));
    return true;
}

} // namespace

bool ReadImageStreamSize(ImageTypes type, QuorIO::QuorIOBase& stream, XYPair<unsigned int>& size) {
    int bitCount = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    switch (type) {
    case ImageTypeJPEG:
        // These probes also report bits per pixel, which is discarded here.
        return QVTJPEG::GetImageInfo(stream, size, bitCount);
    case ImageTypeTIFF:
        return QVTTIFF::GetImageInfo(stream, size, bitCount);
    case ImageTypeBMP:
        return ReadBmpSize(stream, size);
    case ImageTypeJPEG2000:
        // Width and height come back separately and are paired only on success, so size is left as
        // it was on failure.
        if (!QVTJPEG2000::GetImageInfo(stream, width, height))
            return false;
        size = XYPair<unsigned int>(width, height);
        return true;
    default:
        return false;
    }
}

} // namespace QVTImaging
