/*
 * Writes a DIB as JPEG 2000 by taking the first few entries of the rate table as the layer
 * bit-rates for the quality level and passing them to WriteImage. Any exception the encoder throws
 * becomes an ExceptionCaught failure. Every failure is then wrapped as LibraryError, with the
 * inner status kept as its cause.
 */
#include "imaging/jpeg2000/SaveJpeg2000.h"
#include "imaging/jpeg2000/JPEG2000Encoder.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"

#include <iterator>

namespace QVTJPEG2000 {
namespace {

// Bits per pixel of the quality layers, smallest first.
constexpr double kLayerRates[] = {0.07, 0.2, 0.5, 1.8, 3.0, 5.5, 10.0};

// The count is how many rates are taken from the front of kLayerRates, so a lower quality number
// keeps more of the higher rates.
std::size_t LayerCount(unsigned quality) {
    switch (quality) {
    case 0:
        return 7;
    case 1:
        return 6;
    case 3:
        return 4;
    default:
        return 5;
    }
}

} // namespace

SaveJpeg2000::~SaveJpeg2000() = default;

std::vector<double> SaveJpeg2000::LayerRates(unsigned quality) {
    return std::vector<double>(std::begin(kLayerRates),
                               std::begin(kLayerRates) + LayerCount(quality));
}

ReturnStatusPoolPtr SaveJpeg2000::Save(QuorIO::QuorIOBase& stream,
                                       const std::shared_ptr<BITMAPINFO>& header,
                                       const QVTImaging::PixelBuffer& bits, unsigned quality) {
    ReturnStatusPoolPtr status;
    try {
        status = WriteImage(stream, header, bits, LayerRates(quality));
    } catch (...) {
        status = Failure(ExceptionCaught);
    }
    // The inner status is wrapped rather than returned, so callers always see LibraryError, with
    // the encoder's reason underneath.
    if (!status.IsSuccess())
        return Failure(LibraryError, status);
    return SuccessStatus();
}

} // namespace QVTJPEG2000
