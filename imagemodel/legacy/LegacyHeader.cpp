#include "imagemodel/legacy/LegacyHeader.h"

#include "foundation/io/QuorMemory.h"
#include "foundation/records/RecordSerialization.h"
#include "imagemodel/legacy/OldTrailer.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imaging/core/ImagingMessages.h"

#include <cstring>

namespace QVTImaging {

using namespace QuorvantelInternalUseOnlyTypes;

namespace {

constexpr int FirstLegacyVersion = 150;
constexpr int LastLegacyVersion = 191;
// Oblique headers carry a trailing i32 from this version on, ortho headers from the next.
constexpr int ObliqueTrailingWordVersion = 151;
constexpr int OrthoTrailingWordVersion = 172;
// Oblique versions in this range are refused once the model has been filled.
constexpr int ObliqueRefusedFirst = 165;
constexpr int ObliqueRefusedLast = 175;
// Ortho headers hold a record instead of four corners from this version on, and are accepted
// only from the second.
constexpr int OrthoRecordVersion = 164;
constexpr int OrthoAcceptedVersion = 176;

// A read-only memory stream over a copy of exactly the header's bytes, so that no read goes
// past the header length or the 512-byte block.
class HeaderStream {
public:
    // 22005 when the length does not fit the block or there is no block to read.
    ReturnStatusPoolPtr Open(const std::uint8_t* block, std::uint32_t length) {
        if (length > LegacyHeaderBlockLength || (block == nullptr && length > 0))
            return Failure(ImageLoadFailed);
        if (length > 0)
            std::memcpy(bytes, block, length);
        if (!stream.Attach(bytes, length))
            return Failure(ImageLoadFailed);
        return stream.SetAccess(0);
    }
    QuorIO::QuorMemory& Stream() { return stream; }

private:
    std::uint8_t bytes[LegacyHeaderBlockLength] = {};
    QuorIO::QuorMemory stream;
};

struct HeaderStart {
    std::int16_t magic = 0;
    std::int16_t version = 0;
};

// The i16 magic and the i16 version; 22005 around a failing read.
ReturnStatusPoolPtr ReadHeaderStart(QuorIO::QuorIOBase& stream, HeaderStart& start) {
    std::uint8_t bytes[4] = {};
    std::uint32_t count = sizeof(bytes);
    ReturnStatusPoolPtr status = stream.ReadValue(bytes, count);
    if (!status.IsSuccess())
        return Failure(ImageLoadFailed, status);
    start.magic = static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
    start.version = static_cast<std::int16_t>(bytes[2] | (bytes[3] << 8));
    return SuccessStatus();
}

bool IsLegacyVersion(int version) {
    return version >= FirstLegacyVersion && version <= LastLegacyVersion;
}

// The header stream and its magic and version: 22005 around a block or start that cannot be
// read, 22020 for another magic or a version outside 150 to 191.
ReturnStatusPoolPtr OpenHeader(const std::uint8_t* block, std::uint32_t length, std::int16_t magic,
                               HeaderStream& header, HeaderStart& start) {
    ReturnStatusPoolPtr status = header.Open(block, length);
    if (!status.IsSuccess())
        return status;
    status = ReadHeaderStart(header.Stream(), start);
    if (!status.IsSuccess())
        return status;
    if (start.magic != magic || !IsLegacyVersion(start.version))
        return Failure(FileVersionNotSupported);
    return SuccessStatus();
}

// The seven layout conditions of the oblique record (options 1 to 7, indices 0 to 6).
void SetObliqueRecordOptions(QuorvImageData& model, int version) {
    const bool options[QuorvImageData::LegacyOptionCount] = {
        version >= 168,                   // common image-data part
        version >= 191,                   // flags word
        version >= 188 && version <= 190, // model byte
        version >= 173,                   // elevation
        version < 168,                    // footprint after the focal plane size
        version >= 191,                   // principal point and K1 to K3
        version < 168,                    // footprint byte
    };
    for (int i = 0; i < QuorvImageData::LegacyOptionCount; ++i)
        model.SetLegacyOption(i, options[i]);
}

ReturnStatusPoolPtr ReadCorners(QuorIO::QuorIOBase& stream, OrthoImageData& model) {
    void (ImageData::*const setters[4])(const Location&) = {
        &ImageData::SetUpperLeftCorner, &ImageData::SetUpperRightCorner,
        &ImageData::SetLowerLeftCorner, &ImageData::SetLowerRightCorner};
    for (auto setter : setters) {
        Location corner;
        ReturnStatusPoolPtr status = ReadLocation(stream, corner);
        if (!status.IsSuccess())
            return Failure(ResourceReadFailed, status);
        (model.*setter)(corner);
    }
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr ParseLegacyObliqueHeader(const std::uint8_t* headerBlock,
                                             std::uint32_t headerLength, QuorvImageData& model) {
    HeaderStream header;
    HeaderStart start;
    ReturnStatusPoolPtr status =
        OpenHeader(headerBlock, headerLength, LegacyObliqueMagic, header, start);
    if (!status.IsSuccess())
        return status;
    QuorIO::QuorIOBase& stream = header.Stream();

    SetObliqueRecordOptions(model, start.version);
    (void)ReadQuorvImageDataRecord(stream, model); // old headers are taken as far as they read
    // The first pair is replaced by the second, the image size.
    XYPair<double> size = model.GetImageSize();
    (void)ReadXYPair(stream, size); // old headers are taken as far as they read
    (void)ReadXYPair(stream, size); // old headers are taken as far as they read
    model.SetImageSize(size);
    (void)model.GetResolution(size.x); // called for the resolution it stores

    if (start.version >= ObliqueTrailingWordVersion) {
        std::uint32_t unused = 0;
        status = TrailerQuorvantelInternalOnly::ReadUInt32(stream, unused);
        if (!status.IsSuccess())
            return Failure(ImageLoadFailed, status);
    }
    if (start.version >= ObliqueRefusedFirst && start.version <= ObliqueRefusedLast)
        return Failure(FileVersionNotSupported);
    return SuccessStatus();
}

ReturnStatusPoolPtr ParseLegacyOrthoHeader(const std::uint8_t* headerBlock,
                                           std::uint32_t headerLength, OrthoImageData& model) {
    HeaderStream header;
    HeaderStart start;
    ReturnStatusPoolPtr status =
        OpenHeader(headerBlock, headerLength, LegacyOrthoMagic, header, start);
    if (!status.IsSuccess())
        return status;
    QuorIO::QuorIOBase& stream = header.Stream();

    if (start.version >= OrthoRecordVersion) {
        model.SetTakeResolutionFromRecord(true);
        model.SetTakeGeometryFromRecord(true);
        model.SetLegacyRecordOption(0);
        (void)ReadOrthoImageDataRecord(stream, model); // old headers are taken as far as they read
    } else {
        model.SetTakeResolutionFromRecord(false);
        model.SetTakeGeometryFromRecord(false);
        status = ReadCorners(stream, model);
        if (!status.IsSuccess())
            return status;
    }
    if (start.version >= OrthoTrailingWordVersion) {
        std::uint32_t unused = 0;
        // Old headers are taken as far as they read.
        (void)TrailerQuorvantelInternalOnly::ReadUInt32(stream, unused);
    }
    if (start.version < OrthoAcceptedVersion)
        return Failure(FileVersionNotSupported);
    return SuccessStatus();
}

} // namespace QVTImaging
