// The JPEG 2000 writer: maps a quality level to the bit-rates of the quality layers and writes
// the DIB as a JP2 file.
//
//   quality            layers  bit-rates (bits per pixel)
//   0                  7       0.07, 0.2, 0.5, 1.8, 3.0, 5.5, 10.0
//   1                  6       0.07, 0.2, 0.5, 1.8, 3.0, 5.5
//   2 and other values 5       0.07, 0.2, 0.5, 1.8, 3.0
//   3                  4       0.07, 0.2, 0.5, 1.8
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <memory>
#include <vector>

namespace QVTJPEG2000 {

class SaveJpeg2000 {
public:
    SaveJpeg2000() = default;
    virtual ~SaveJpeg2000();

    // The layer bit-rates of a quality level.
    static std::vector<double> LayerRates(unsigned quality);

    // Writes the DIB (24 or 32 bits per pixel, bottom-up) from the stream's position. 15003
    // over the encoder's failure (bytes already written stay).
    ReturnStatusPoolPtr Save(QuorIO::QuorIOBase& stream, const std::shared_ptr<BITMAPINFO>& header,
                             const QVTImaging::PixelBuffer& bits, unsigned quality);
};

} // namespace QVTJPEG2000
