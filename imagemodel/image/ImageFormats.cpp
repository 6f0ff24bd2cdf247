/*
 * Two switch lookups on a pixel-format code: one picks the loader type used for decoding and
 * encoding, the other the value written into the image-facts trailer; any unlisted code yields the
 * "none" result.
 */
#include "imagemodel/image/ImageFormats.h"

namespace QVTImaging {

ImageTypes ImageFormatToLoaderType(std::uint32_t format) {
    switch (format) {
    case ImageFormatTIFF:
        return ImageTypeTIFF;
    case ImageFormatJPEG:
        return ImageTypeJPEG;
    case ImageFormatBMP:
        return ImageTypeBMP;
    // Both JPEG 2000 codes reach one loader, so a file whose trailer holds the stored code still
    // decodes.
    case ImageFormatJPEG2000Stored:
    case ImageFormatJPEG2000:
        return ImageTypeJPEG2000;
    default:
        return ImageTypeNone;
    }
}

std::uint32_t ImageFormatToStoredFormat(std::uint32_t format) {
    switch (format) {
    // Save preparation masks the format to its low byte before calling here.
    case ImageFormatJPEG2000:
        return ImageFormatJPEG2000Stored;
    case ImageFormatTIFF:
    case 2:
    case ImageFormatJPEG:
    case 4:
    case 5:
    case ImageFormatBMP:
    case 7:
    case ImageFormatJPEG2000Stored:
        return format;
    default:
        return ImageFormatNotSet;
    }
}

} // namespace QVTImaging
