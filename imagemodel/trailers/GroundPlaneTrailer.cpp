/*
 * Serializes a ground-plane grid as a trailer block and moves it between the trailer and a
 * GroundPlane. Read takes the two counts and the ratio, then checks the cell count against the
 * block size or against what is left of the stream, through CellCount and DepthBytesAvailable.
 * Only after that check does it allocate and read the depths. Write refuses the grids that Read
 * would refuse and writes the same fields in the same order. ApplyToGroundPlane and
 * SetFromGroundPlane copy the row-major depth array, where row r and column c sit at index r x
 * columns + c, into and out of a GroundPlane.
 */
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imagemodel/terrain/TypesFailure.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "imagemodel/trailers/TrailerMessages.h"

#include <new>

namespace TrailerQuorvantelInternalOnly {

using namespace QVTTrailer;
using QuorvantelInternalUseOnlyTypes::GroundPlane;

namespace {

// This namespace-scope object is built before main with the ground-plane identity and its maker.
// RegisterGroundPlaneTrailer passes the same pair to ForceTrailerRegistration.
const TrailerFactoryEntry groundPlaneEntry(QVTTrailer::Types::GroundPlaneTrailerIdentity,
                                           &MakeGroundPlaneTrailer);

// Each failed read or write passes one of these names to Failure, so the status says which field
// failed.
constexpr const wchar_t* RowsName = L"Number of Rows";
constexpr const wchar_t* ReadColumnsName = L"Number of Columns";
// The name writes report, spelt as the writer always has.
constexpr const wchar_t* WriteColumnsName = L"Number of columns";
constexpr const wchar_t* RatioName = L"Image to Ground Ratio";
constexpr const wchar_t* DataName = L"Ground Plane Data";

// The counts and the ratio before the depths.
constexpr std::uint64_t HeadLength = 16;
// Bytes of depths a block may hold: its size is a 32-bit count.
constexpr std::uint64_t MaxDepthBytes = 0xFFFFFFFFull - TrailerHeaderLength - HeadLength;

} // namespace

GroundPlaneTrailer::GroundPlaneTrailer() : Trailer(QVTTrailer::Types::GroundPlaneTrailerIdentity) {}

// The counts are signed, so a stored count above 0x7FFFFFFF reads back negative and yields 0 here.
// For example, 3 rows and 4 columns give 12 cells, while a row count stored as 0x80000000 gives 0.
std::uint64_t GroundPlaneTrailer::CellCount() const {
    if (numberOfRows <= 0 || numberOfColumns <= 0)
        return 0;
    // Both counts are widened before multiplying, so 65536 x 65536 gives 4294967296 instead of
    // wrapping to 0 in 32 bits.
    return static_cast<std::uint64_t>(numberOfRows) * static_cast<std::uint64_t>(numberOfColumns);
}

std::uint64_t GroundPlaneTrailer::DepthBytesAvailable(QuorIO::QuorIOBase& stream) const {
    // A size of at least the header length counts as known. With a header length H and a size of H
    // + 16 + 800, the depths have 800 bytes, which is room for 100 doubles.
    if (size >= TrailerHeaderLength)
        return size >= TrailerHeaderLength + HeadLength ? size - TrailerHeaderLength - HeadLength
                                                        : 0;
    // When the block size is unknown, only the bytes left in the stream bound the depths.
    return BytesLeft(stream);
}

// The head is read into locals, so a failure there leaves every field as it was. Once the head
// succeeds, the counts and ratio are replaced, so a later failure leaves the new counts with no
// depths.
ReturnStatusPoolPtr GroundPlaneTrailer::Read(QuorIO::QuorIOBase& stream) {
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    double ratio = 0.0;
    ReturnStatusPoolPtr status = ReadUInt32(stream, rows);
    if (!status.IsSuccess())
        return Failure(ReadFailed, RowsName, status);
    status = ReadUInt32(stream, columns);
    if (!status.IsSuccess())
        return Failure(ReadFailed, ReadColumnsName, status);
    status = ReadDoubles(stream, &ratio, 1);
    if (!status.IsSuccess())
        return Failure(ReadFailed, RatioName, status);
    // The stored u32 counts are reinterpreted as signed. Values above 0x7FFFFFFF become negative,
    // and CellCount then refuses them.
    numberOfRows = static_cast<std::int32_t>(rows);
    numberOfColumns = static_cast<std::int32_t>(columns);
    imageToGroundRatio = ratio;
    // Dropping the old depths first means any failure below leaves groundPlaneData empty. Write
    // and ApplyToGroundPlane both treat an empty groundPlaneData as having no depths.
    groundPlaneData.reset();
    const std::uint64_t count = CellCount();
    if (count == 0)
        return Failure(GroundPlaneDimensionsInvalid);
    const std::uint64_t bytes = count * sizeof(double);
    // These checks run before allocating, so a count that the block cannot back fails with 20026
    // instead of a large allocation. For example, 1000 x 1000 cells need 8000000 bytes, so that
    // grid is refused when fewer bytes are available.
    if (bytes > MaxDepthBytes || bytes > DepthBytesAvailable(stream))
        return Failure(GroundPlaneDimensionsInvalid);
    // The nothrow form gives a null pointer on failure, which becomes status 20001 instead of an
    // exception.
    std::shared_ptr<double[]> depths(new (std::nothrow) double[count]);
    if (!depths)
        return Failure(OutOfMemory);
    status = ReadDoubles(stream, depths.get(), count);
    if (!status.IsSuccess())
        return Failure(ReadFailed, DataName, status);
    // The depths are installed only after every one of them has been read.
    groundPlaneData = std::move(depths);
    return SuccessStatus();
}

ReturnStatusPoolPtr GroundPlaneTrailer::Write(QuorIO::QuorIOBase& stream) {
    // What Read would refuse is not written.
    const std::uint64_t count = CellCount();
    // Nothing is written without depths or with a count that is not positive, so a failed check
    // leaves the stream untouched.
    if (!groundPlaneData || count == 0 || count * sizeof(double) > MaxDepthBytes)
        return Failure(GroundPlaneDimensionsInvalid);
    // Casting back to u32 writes the same bytes that Read reinterprets as signed.
    ReturnStatusPoolPtr status = WriteUInt32(stream, static_cast<std::uint32_t>(numberOfRows));
    if (!status.IsSuccess())
        return Failure(WriteFailed, RowsName, status);
    status = WriteUInt32(stream, static_cast<std::uint32_t>(numberOfColumns));
    if (!status.IsSuccess())
        return Failure(WriteFailed, WriteColumnsName, status);
    status = WriteDoubles(stream, &imageToGroundRatio, 1);
    if (!status.IsSuccess())
        return Failure(WriteFailed, RatioName, status);
    status = WriteDoubles(stream, groundPlaneData.get(), count);
    if (!status.IsSuccess())
        return Failure(WriteFailed, DataName, status);
    return SuccessStatus();
}

// The ground plane is initialised before the depths are checked, so it is initialised even when
// this call then fails for missing depths.
ReturnStatusPoolPtr GroundPlaneTrailer::ApplyToGroundPlane(GroundPlane& groundPlane) const {
    const auto rows = static_cast<std::uint32_t>(numberOfRows);
    const auto columns = static_cast<std::uint32_t>(numberOfColumns);
    ReturnStatusPoolPtr status = groundPlane.Initialize(rows, columns, imageToGroundRatio);
    if (!status.IsSuccess())
        return Failure(GroundPlaneInitFailed, status);
    // A trailer without depths cannot fill even the first cell.
    if (!groundPlaneData) {
        ReturnStatusPoolPtr missing =
            QuorvantelInternalUseOnlyTypes::TypesFailure(QVTTypes::NotInitialized);
        // The failure reports row 0 and column 0, the first cell, and wraps a NotInitialized types
        // status.
        return Failure(CopyFailed, 0, 0, missing);
    }
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            // The index is computed in 64 bits. For example, row 2 and column 1 of a 4-column grid
            // read index 2 x 4 + 1 = 9.
            status = groundPlane.SetHeight(r, c, groundPlaneData[std::uint64_t{r} * columns + c]);
            if (!status.IsSuccess())
                return Failure(CopyFailed, r, c, status);
        }
    }
    // The flag is added only after every cell is set. A failure part way leaves the earlier cells
    // set and the flags unchanged.
    groundPlane.SetFlags(groundPlane.GetFlags() | GroundPlane::DepthsLoadedFlag);
    return SuccessStatus();
}

// Allocation comes first, so its failure leaves the trailer as it was. After that the fields are
// replaced, and a failing GetHeight leaves the new grid with partly filled depths.
ReturnStatusPoolPtr GroundPlaneTrailer::SetFromGroundPlane(const GroundPlane& groundPlane) {
    const std::uint32_t rows = groundPlane.GetRows();
    const std::uint32_t columns = groundPlane.GetCols();
    const std::uint64_t count = std::uint64_t{rows} * columns;
    // An empty grid still gets a one-element array. Write refuses it anyway, because CellCount is
    // 0.
    std::shared_ptr<double[]> depths(new (std::nothrow) double[count > 0 ? count : 1]);
    if (!depths)
        return Failure(OutOfMemory);
    numberOfRows = static_cast<std::int32_t>(rows);
    numberOfColumns = static_cast<std::int32_t>(columns);
    imageToGroundRatio = groundPlane.GetRatio();
    // The trailer and the local share one array, so filling the local below also fills
    // groundPlaneData.
    groundPlaneData = depths;
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < columns; ++c) {
            ReturnStatusPoolPtr status =
                groundPlane.GetHeight(r, c, depths[std::uint64_t{r} * columns + c]);
            if (!status.IsSuccess())
                return Failure(CopyFailed, r, c, status);
        }
    }
    return SuccessStatus();
}

// The block layout does not depend on the version, so the version is ignored.
std::shared_ptr<Trailer> MakeGroundPlaneTrailer(unsigned) {
    return std::make_shared<GroundPlaneTrailer>();
}

// This passes the same identity and maker as groundPlaneEntry.
void RegisterGroundPlaneTrailer() {
    ForceTrailerRegistration(QVTTrailer::Types::GroundPlaneTrailerIdentity,
                             &MakeGroundPlaneTrailer);
}

} // namespace TrailerQuorvantelInternalOnly
