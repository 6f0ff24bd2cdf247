#include "imagemodel/legacy/LegacyHeader.h"

#include "imaging/core/ImagingMessages.h"

namespace QVTImaging {

using namespace QuorvantelInternalUseOnlyTypes;

ReturnStatusPoolPtr ParseLegacyObliqueHeader(const std::uint8_t*, std::uint32_t, QuorvImageData&) {
    return Failure(FileVersionNotSupported);
}

ReturnStatusPoolPtr ParseLegacyOrthoHeader(const std::uint8_t*, std::uint32_t, OrthoImageData&) {
    return Failure(FileVersionNotSupported);
}

ReturnStatusPoolPtr ReadImageDataRecord(QuorIO::QuorIOBase&, ImageData&) {
    return Failure(FileVersionNotSupported);
}

ReturnStatusPoolPtr ReadQuorvImageDataRecord(QuorIO::QuorIOBase&, QuorvImageData&) {
    return Failure(FileVersionNotSupported);
}

ReturnStatusPoolPtr ReadOrthoImageDataRecord(QuorIO::QuorIOBase&, OrthoImageData&) {
    return Failure(FileVersionNotSupported);
}

} // namespace QVTImaging
