/*
 * Reads and writes the image-facts block: ten u32 numbers in a fixed order, then the footprint
 * polygon. Read gathers every value into locals and assigns the fields only after the polygon has
 * also been read. Write sends the fields in the same order. Each failure names its field from a
 * table indexed like the numbers. A static factory entry and RegisterImageTrailer both pair the
 * identity with MakeImageTrailer.
 */
#include "imagemodel/trailers/ImageTrailer.h"
#include "foundation/records/RecordSerialization.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;

namespace {

// This object is built before main with the image identity and its maker, the same pair
// RegisterImageTrailer passes on.
const TrailerFactoryEntry imageEntry(QVTTrailer::Types::ImageTrailerIdentity, &MakeImageTrailer);

// Both name tables and the arrays in Read and Write have this many slots. Index i names
// numbers[i], so a field added to one must be added to all four at the same index.
constexpr int NumberFieldCount = 10;

// The ten numbers in disk order, with the names reads report.
constexpr const wchar_t* ReadFieldNames[NumberFieldCount] = {
    L"Format",       L"Number of Rows", L"Number of Columns",
    L"Bands",        L"Canvas Rows",    L"Canvas Columns",
    L"Flags",        L"Extra",          L"Created Time",
    L"Modified Time"};
// The names writes report (Canvas Rows is spelt as the writer always has).
constexpr const wchar_t* WriteFieldNames[NumberFieldCount] = {
    L"Format",       L"Number of Rows", L"Number of Columns",
    L"Bands",        L"Canvas ROws",    L"Canvas Columns",
    L"Flags",        L"Extra",          L"Created Time",
    L"Modified Time"};
constexpr const wchar_t* PolygonFieldName = L"Polygon";

} // namespace

ImageTrailer::ImageTrailer() : Trailer(QVTTrailer::Types::ImageTrailerIdentity) {}

ReturnStatusPoolPtr ImageTrailer::Read(QuorIO::QuorIOBase& stream) {
    std::uint32_t numbers[NumberFieldCount] = {};
    for (int i = 0; i < NumberFieldCount; ++i) {
        ReturnStatusPoolPtr status = ReadUInt32(stream, numbers[i]);
        if (!status.IsSuccess())
            return Failure(ReadFailed, ReadFieldNames[i], status);
    }
    // The polygon is read into a local like the numbers, so a polygon failure also leaves every
    // field unchanged.
    GeometryObjects::ImagePolygonGeoObject footprint;
    ReturnStatusPoolPtr status = ReadPolygon(stream, footprint);
    if (!status.IsSuccess())
        return Failure(ReadFailed, PolygonFieldName, status);
    // This mapping must match the order in Write. For example, index 4 is canvasRows in both, and
    // a swap here would load a stored value into the wrong field on the next read.
    format = numbers[0];
    numberOfRows = numbers[1];
    numberOfColumns = numbers[2];
    bands = numbers[3];
    canvasRows = numbers[4];
    canvasColumns = numbers[5];
    flags = numbers[6];
    extra = numbers[7];
    createdTime = numbers[8];
    modifiedTime = numbers[9];
    polygon = footprint;
    return SuccessStatus();
}

ReturnStatusPoolPtr ImageTrailer::Write(QuorIO::QuorIOBase& stream) {
    // The order here is the disk order that Read maps back: format first, modifiedTime tenth.
    const std::uint32_t numbers[NumberFieldCount] = {
        format,        numberOfRows, numberOfColumns, bands,       canvasRows,
        canvasColumns, flags,        extra,           createdTime, modifiedTime};
    for (int i = 0; i < NumberFieldCount; ++i) {
        ReturnStatusPoolPtr status = WriteUInt32(stream, numbers[i]);
        if (!status.IsSuccess())
            return Failure(WriteFailed, WriteFieldNames[i], status);
    }
    ReturnStatusPoolPtr status = WritePolygon(stream, polygon);
    if (!status.IsSuccess())
        return Failure(WriteFailed, PolygonFieldName, status);
    return SuccessStatus();
}

// The block layout does not depend on the version, so the version is ignored.
std::shared_ptr<Trailer> MakeImageTrailer(unsigned) {
    return std::make_shared<ImageTrailer>();
}

void RegisterImageTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::ImageTrailerIdentity, &MakeImageTrailer);
}

} // namespace TrailerQuorvantelInternalOnly
