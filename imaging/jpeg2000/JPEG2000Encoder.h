// Writing a 24- or 32-bit DIB as a JP2 file onto a stream, with one quality layer per bit
// rate: the reversible 5/3 wavelet with the colour transform, up to 8 decomposition levels
// (fewer for bitmaps under 256 pixels a side, as each level halves the image), 32 by 32
// code-blocks, RPCL order, precincts 256, 256 and then 128 from the highest resolution down,
// no SOP or EPH markers, and an sRGB colour box. Layer i holds at most height x width x rate[i]
// / 8 bytes; the encoder's rate allocation forms the layers within those budgets (it has no
// per-subband visual weights, so the weights chosen for the colour components are recorded and
// not applied).
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/DIBIn.h"
#include "platform/gdi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QVTJPEG2000Internal {

// One element of the encoder's list of inputs; here the list has one element.
struct EncoderInput {
    std::string name = "X";
    int components = 0; // bytes per pixel of the DIB
    int firstComponent = 0;
    std::unique_ptr<DIBIn> reader;
    std::unique_ptr<EncoderInput> next;
};

// What the encoder is told about a palette and about the colour description.
struct Jp2Palette {
    int lookupTables = 0;
};
struct Jp2Colour {
    int colours = 3;
    bool opponent = false;    // a luminance and colour-difference space
    int enumeratedSpace = 16; // sRGB
};

// A coding parameter and whether it has been set.
template <class T> struct Setting {
    T value{};
    bool set = false;
    void Set(const T& newValue) {
        value = newValue;
        set = true;
    }
};

// The coding parameters of the code-stream ("COD").
struct CodingParameters {
    Setting<bool> reversible;                    // "Creversible"
    Setting<bool> ycc;                           // "Cycc"
    Setting<bool> useSop;                        // "Cuse_sop"
    Setting<bool> useEph;                        // "Cuse_eph"
    Setting<std::array<bool, 2>> alignBlockLast; // "Calign_blk_last"
    Setting<int> layers;                         // "Clayers"
    Setting<int> levels;                         // "Clevels"
    Setting<int> kernels;                        // "Ckernels": 0 W9X7, 1 W5X3
    Setting<std::pair<int, int>> blockSize;      // "Cblk", vertical first
    Setting<int> modes;                          // "Cmodes"
    Setting<int> order;                          // "Corder": 0 LRCP, 1 RLCP, 2 RPCL, 3 PCRL, 4 CPRL
    Setting<bool> usePrecincts;                  // "Cuse_precincts"
    // "Cprecincts", vertical first, from the highest resolution down; the last repeats.
    std::vector<std::pair<int, int>> precincts;
    bool levelWeights = false;            // "Clev_weights" given
    std::vector<std::string> bandWeights; // "Cband_weights" records
};

inline constexpr int KernelsW5X3 = 1;
inline constexpr int OrderRPCL = 2;

// The opened JP2 output over a destination; defined where it is used.
class Jp2FamilyTarget;

} // namespace QVTJPEG2000Internal

namespace QVTJPEG2000 {

// Writes the DIB at the stream's position. 15019 for a missing header or bits, fewer than 24
// bits per pixel or a bit count other than 24 or 32, a width or height below 1, bits shorter
// than the image, or no rates (or one that is not a positive number); 15001 when memory is
// short or the image is larger than the encoder takes; 15002 for a library error or another
// exception (bytes already written stay).
ReturnStatusPoolPtr WriteImage(QuorIO::QuorIOBase& stream,
                               const std::shared_ptr<BITMAPINFO>& header,
                               const QVTImaging::PixelBuffer& bits,
                               const std::vector<double>& rates);
// Opens the JP2 output over the stream and compresses onto it. 15020 for fewer than 24 bits
// per pixel, 15002 for a library error or another exception.
ReturnStatusPoolPtr SaveToDestination(const BITMAPINFOHEADER& header, QuorIO::QuorIOBase& stream,
                                      const std::vector<double>& rates,
                                      QVTJPEG2000Internal::EncoderInput& input,
                                      QVTJPEG2000Internal::SizParameters& siz);
// Writes the JP2 header boxes and the code-stream. 15001 when memory is short; library errors
// are raised (LibraryError).
ReturnStatusPoolPtr CompressToTarget(QVTJPEG2000Internal::Jp2FamilyTarget& target,
                                     const BITMAPINFOHEADER& header,
                                     const std::vector<double>& rates,
                                     QVTJPEG2000Internal::EncoderInput& input,
                                     QVTJPEG2000Internal::SizParameters& siz);
// With a colour description of at least 3 colours that is not an opponent space and no palette
// lookup tables, nothing; otherwise "Cycc" false unless set, and with lookup tables
// "Creversible" true and "Clevels" 0 unless set.
void SetJp2CodingDefaults(const QVTJPEG2000Internal::Jp2Palette& palette,
                          const QVTJPEG2000Internal::Jp2Colour& colour,
                          QVTJPEG2000Internal::CodingParameters& parameters);
// When no weights are given and the first three components agree in precision and sampling,
// sets "Cycc" true unless set and, with "Cycc" true, records the subband weights of the three
// colour components.
void SetDefaultColourWeights(const QVTJPEG2000Internal::SizParameters& siz,
                             QVTJPEG2000Internal::CodingParameters& parameters, bool quiet);

} // namespace QVTJPEG2000
