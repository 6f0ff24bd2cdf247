// The header block of image files written before the trailer chain existed, and the legacy
// image-data records it holds.
//
// Header block (little-endian): i16 magic (913 oblique, 1301 ortho), i16 version (150 to 191),
// then by kind:
// - oblique: the legacy oblique record, an XY pair (not used), an XY pair (image width and
//   height), from version 151 an i32 (not used);
// - ortho: up to version 163 four corner Locations (upper left, upper right, lower left, lower
//   right), from 164 the legacy ortho record; from version 172 an i32 (not used).
// Common image-data part: the footprint (four Locations), a double resolution when the image
// data takes the resolution from the record, an XY pair (width, height) when it takes the
// geometry from the record. The oblique record's layout follows seven version conditions that
// the parser stores in the camera model's legacy options first (see QuorvImageData).
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/georef/ImageData.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/ortho/OrthoImageData.h"

#include <cstdint>

namespace QVTImaging {

inline constexpr std::int16_t LegacyObliqueMagic = 913;
inline constexpr std::int16_t LegacyOrthoMagic = 1301;

// Parses an oblique header block into the camera model. 22005 around a magic, version or
// trailing i32 that cannot be read; 22020 for another magic or a version outside 150-191, and
// for versions 165 to 175 after the model has been filled.
ReturnStatusPoolPtr ParseLegacyObliqueHeader(const std::uint8_t* headerBlock,
                                             std::uint32_t headerLength,
                                             QuorvantelInternalUseOnlyTypes::QuorvImageData& model);
// Parses an ortho header block into the georeference. 22005 around a magic or version that
// cannot be read; 22014 around a corner that cannot be read; 22020 for another magic or a
// version outside 150-191, and for versions below 176 after the model has been filled.
ReturnStatusPoolPtr ParseLegacyOrthoHeader(const std::uint8_t* headerBlock,
                                           std::uint32_t headerLength,
                                           QuorvantelInternalUseOnlyTypes::OrthoImageData& model);

// The common image-data part; nothing is applied unless every field was read; 21018 around
// the failing read.
ReturnStatusPoolPtr ReadImageDataRecord(QuorIO::QuorIOBase& stream,
                                        QuorvantelInternalUseOnlyTypes::ImageData& data);
// The legacy oblique record in the layout of the model's legacy options; nothing is applied
// unless every field was read; a failure of the common part unchanged, else 21018 around it.
ReturnStatusPoolPtr ReadQuorvImageDataRecord(QuorIO::QuorIOBase& stream,
                                             QuorvantelInternalUseOnlyTypes::QuorvImageData& data);
// The legacy ortho record: the common part, then with the georeference's legacy record option
// a bounding polygon and the height over ground (21018 around a failure there).
ReturnStatusPoolPtr ReadOrthoImageDataRecord(QuorIO::QuorIOBase& stream,
                                             QuorvantelInternalUseOnlyTypes::OrthoImageData& data);

} // namespace QVTImaging
