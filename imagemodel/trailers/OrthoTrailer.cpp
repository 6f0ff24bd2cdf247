/*
 * Reads and writes the ortho block. It starts with bearing, pixel width and pixel height. Height
 * over ground and the bounding polygon follow only when revisionFlag is set. A block longer than
 * the base size adds a revision number, four projection texts and four projection numbers.
 * MakeOrthoTrailer sets revisionFlag from the version it is given, so the flag is fixed before
 * Read runs. BlockFieldReader wraps each field read, names the field on failure and checks the
 * position stays within the block. Write writes every field unconditionally, revision part
 * included.
 */
#include "imagemodel/trailers/OrthoTrailer.h"
#include "foundation/records/RecordSerialization.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <bit>
#include <cmath>

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

namespace {

// This object is built before main with the ortho identity and its maker, the same pair
// RegisterOrthoTrailer passes on.
const TrailerFactoryEntry orthoEntry(QVTTrailer::Types::OrthoTrailerIdentity, &MakeOrthoTrailer);

// Each read or write failure passes one of these names to Failure, so the status names the field.
constexpr const wchar_t* BearingName = L"Bearing";
constexpr const wchar_t* PixelWidthName = L"Pixel Width";
constexpr const wchar_t* PixelHeightName = L"Pixel Height";
constexpr const wchar_t* ReadHeightName = L"Height Over Ground";
// The name writes report, spelt as the writer always has.
constexpr const wchar_t* WriteHeightName = L"Height over Ground";
constexpr const wchar_t* PolygonName = L"Bounding Polygon";
constexpr const wchar_t* RevisionName = L"Revision";
constexpr const wchar_t* SystemName = L"Coordinate System";
constexpr const wchar_t* SubSystemName = L"Coordinate Sub System";
constexpr const wchar_t* DatumName = L"Coordinate Datum";
constexpr const wchar_t* UnitsName = L"Coordinate Units";
constexpr const wchar_t* OriginXName = L"Origin X";
constexpr const wchar_t* OriginYName = L"Origin Y";
constexpr const wchar_t* PixelXName = L"Pixel X";
constexpr const wchar_t* PixelYName = L"Pixel Y";

// The names and the projection, in disk order.
struct TextField {
    const wchar_t* name;
    std::wstring OrthoTrailer::*member;
};
constexpr TextField TextFields[] = {{SystemName, &OrthoTrailer::coordinateSystem},
                                    {SubSystemName, &OrthoTrailer::coordinateSubSystem},
                                    {DatumName, &OrthoTrailer::coordinateDatum},
                                    {UnitsName, &OrthoTrailer::coordinateUnits}};
struct NumberField {
    const wchar_t* name;
    double OrthoTrailer::*member;
};
constexpr NumberField ProjectionFields[] = {{OriginXName, &OrthoTrailer::originX},
                                            {OriginYName, &OrthoTrailer::originY},
                                            {PixelXName, &OrthoTrailer::pixelX},
                                            {PixelYName, &OrthoTrailer::pixelY}};

// One little-endian IEEE double, exactly 8 bytes; the stream's failure as it came.
ReturnStatusPoolPtr ReadFloat64(QuorIO::QuorIOBase& stream, double& value) {
    // Bytes 0-3 hold the low word and bytes 4-7 the high word. For example, 1.0 has bits
    // 0x3FF0000000000000, so bytes 4-7 carry 0x3FF00000 and bytes 0-3 are zero.
    std::uint8_t bytes[8] = {};
    std::uint32_t count = sizeof(bytes);
    ReturnStatusPoolPtr status = stream.ReadValue(bytes, count);
    if (!status.IsSuccess())
        return status;
    const std::uint64_t bits =
        (std::uint64_t{LoadUInt32(bytes + 4)} << 32) | std::uint64_t{LoadUInt32(bytes)};
    value = std::bit_cast<double>(bits);
    return status;
}

ReturnStatusPoolPtr WriteFloat64(QuorIO::QuorIOBase& stream, double value) {
    // This mirrors ReadFloat64: the low 32 bits go to bytes 0-3 and the high 32 bits to bytes 4-7.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint8_t bytes[8];
    StoreUInt32(bytes, static_cast<std::uint32_t>(bits));
    StoreUInt32(bytes + 4, static_cast<std::uint32_t>(bits >> 32));
    std::uint32_t count = sizeof(bytes);
    return stream.WriteValue(bytes, count);
}

// Reads the fields of one block, failing with 20002 and the field's name when a read fails or
// reaches past the block's data. Without a known block size only the stream bounds the reads.
class BlockFieldReader {
public:
    // With a size below the header length, or an unknown position, the reader stays unbounded.
    // Otherwise end is start plus the data length; for example, start 200 and size H + 64 give end
    // 264.
    BlockFieldReader(QuorIO::QuorIOBase& stream, std::uint32_t blockSize) : stream(stream) {
        std::uint32_t start = 0;
        if (blockSize < TrailerHeaderLength || !stream.GetPosition(start).IsSuccess())
            return;
        bounded = true;
        end = std::uint64_t{start} + blockSize - TrailerHeaderLength;
    }

    ReturnStatusPoolPtr Double(const wchar_t* name, double& value) {
        return Checked(name, ReadFloat64(stream, value));
    }
    ReturnStatusPoolPtr UInt32(const wchar_t* name, std::uint32_t& value) {
        return Checked(name, ReadUInt32(stream, value));
    }
    ReturnStatusPoolPtr Polygon(const wchar_t* name,
                                GeometryObjects::ImagePolygonGeoObject& polygon) {
        return Checked(name, ReadPolygon(stream, polygon));
    }
    ReturnStatusPoolPtr String(const wchar_t* name, std::wstring& text) {
        return Checked(name, ReadString(stream, text, StringEncodingAnsi));
    }

private:
    // The bound is checked after the field's bytes have been consumed. A field ending exactly at
    // end passes, while one ending a byte past it fails.
    ReturnStatusPoolPtr Checked(const wchar_t* name, ReturnStatusPoolPtr status) {
        if (!status.IsSuccess())
            return Failure(ReadFailed, name, status);
        if (!bounded)
            return status;
        std::uint32_t position = 0;
        ReturnStatusPoolPtr positionStatus = stream.GetPosition(position);
        if (!positionStatus.IsSuccess())
            return Failure(ReadFailed, name, positionStatus);
        if (position > end)
            return Failure(ReadFailed, name);
        return status;
    }

    QuorIO::QuorIOBase& stream;
    bool bounded = false;
    std::uint64_t end = 0;
};

// A failed write is wrapped in 20009 with the field's name, and a success passes through
// unchanged.
ReturnStatusPoolPtr WriteChecked(const wchar_t* name, ReturnStatusPoolPtr status) {
    if (!status.IsSuccess())
        return Failure(WriteFailed, name, status);
    return status;
}

} // namespace

OrthoTrailer::OrthoTrailer() : Trailer(QVTTrailer::Types::OrthoTrailerIdentity) {}

// Each field is read straight into its member, except the bearing, so a failure part way leaves
// the earlier fields already replaced.
ReturnStatusPoolPtr OrthoTrailer::Read(QuorIO::QuorIOBase& stream) {
    BlockFieldReader reader(stream, size);
    double radians = 0.0;
    if (auto status = reader.Double(BearingName, radians); !status.IsSuccess())
        return status;
    // An angle that is not a number reads as 0.
    bearing.Set(AngleRadian, std::isnan(radians) ? 0.0 : radians);
    if (auto status = reader.Double(PixelWidthName, pixelWidth); !status.IsSuccess())
        return status;
    if (auto status = reader.Double(PixelHeightName, pixelHeight); !status.IsSuccess())
        return status;
    // polygonAbsent records whether this read skipped the height and polygon because revisionFlag
    // was clear.
    polygonAbsent = !revisionFlag;
    if (revisionFlag) {
        if (auto status = reader.Double(ReadHeightName, heightOverGround); !status.IsSuccess())
            return status;
        if (auto status = reader.Polygon(PolygonName, boundingPolygon); !status.IsSuccess())
            return status;
    }
    // A block no longer than the base size ends here. So does a block of unknown size, since any
    // size below the header length is no larger than the base size.
    if (size <= OrthoTrailerBaseBlockSize)
        return SuccessStatus();
    std::uint32_t storedRevision = 0;
    if (auto status = reader.UInt32(RevisionName, storedRevision); !status.IsSuccess())
        return status;
    // The stored u32 is reinterpreted as signed, and Write casts it back to the same bytes.
    revision = static_cast<std::int32_t>(storedRevision);
    for (const TextField& field : TextFields) {
        if (auto status = reader.String(field.name, this->*field.member); !status.IsSuccess())
            return status;
    }
    for (const NumberField& field : ProjectionFields) {
        if (auto status = reader.Double(field.name, this->*field.member); !status.IsSuccess())
            return status;
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr OrthoTrailer::Write(QuorIO::QuorIOBase& stream) {
    // Height over ground is written whether or not revisionFlag is set.
    const std::pair<const wchar_t*, double> head[] = {
        {BearingName, bearing.Get(AngleRadian, false)},
        {PixelWidthName, pixelWidth},
        {PixelHeightName, pixelHeight},
        {WriteHeightName, heightOverGround}};
    for (const auto& [name, value] : head) {
        if (auto status = WriteChecked(name, WriteFloat64(stream, value)); !status.IsSuccess())
            return status;
    }
    if (auto status = WriteChecked(PolygonName, WritePolygon(stream, boundingPolygon));
        !status.IsSuccess())
        return status;
    // The revision part is always written. Read takes it only from a block longer than the base
    // size.
    if (auto status =
            WriteChecked(RevisionName, WriteUInt32(stream, static_cast<std::uint32_t>(revision)));
        !status.IsSuccess())
        return status;
    for (const TextField& field : TextFields) {
        if (auto status = WriteChecked(
                field.name, WriteString(stream, this->*field.member, StringEncodingAnsi));
            !status.IsSuccess())
            return status;
    }
    for (const NumberField& field : ProjectionFields) {
        if (auto status = WriteChecked(field.name, WriteFloat64(stream, this->*field.member));
            !status.IsSuccess())
            return status;
    }
    return SuccessStatus();
}

// Versions at or above OrthoTrailerRevisionVersion make Read expect the height and the polygon
// after the pixel sizes.
std::shared_ptr<Trailer> MakeOrthoTrailer(unsigned version) {
    auto trailer = std::make_shared<OrthoTrailer>();
    trailer->revisionFlag = version >= OrthoTrailerRevisionVersion;
    return trailer;
}

// This passes the same identity and maker as orthoEntry.
void RegisterOrthoTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::OrthoTrailerIdentity, &MakeOrthoTrailer);
}

} // namespace TrailerQuorvantelInternalOnly
