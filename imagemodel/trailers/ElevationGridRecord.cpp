/*
 * Reads and writes the elevation-grid record: two 32-bit counts, then the values as little-endian
 * doubles, converted to and from the host's byte order. Reading checks the counts against the
 * grid's cell limit and the record's length before it allocates anything, reads the values into a
 * temporary buffer and hands them to the grid. Writing emits the grid's counts and values as they
 * are held. The stream overloads wrap a record reader or writer around the stream.
 */
#include "imagemodel/trailers/ElevationGridRecord.h"
#include "imagemodel/terrain/TypesFailure.h"
#include "imagemodel/trailers/TrailerIO.h"

#include <bit>
#include <memory>
#include <new>

namespace QVTTypes {

using QuorvantelInternalUseOnlyTypes::ElevationGrid;
using QuorvantelInternalUseOnlyTypes::TypesFailure;
using TrailerQuorvantelInternalOnly::ReadRecordWord;
using TrailerQuorvantelInternalOnly::WriteRecordWord;

namespace {

// The two counts before the values.
constexpr std::uint64_t CountsLength = 8;

ReturnStatusPoolPtr ReadValues(RecordReader& reader, double* values, std::uint64_t count) {
    const auto bytes = static_cast<std::uint32_t>(count * sizeof(double));
    ReturnStatusPoolPtr status = reader.Read(values, bytes);
    // Values are swapped to host order only after a complete read; on failure the buffer is left
    // as it was read.
    if (status.IsSuccess())
        TrailerQuorvantelInternalOnly::SwapLittleEndianDoubles(values, count);
    return status;
}

ReturnStatusPoolPtr WriteValues(RecordWriter& writer, const double* values, std::uint64_t count) {
    const auto bytes = static_cast<std::uint32_t>(count * sizeof(double));
    // On a little-endian host the stored order is already the host's, so the values go out
    // directly.
    if constexpr (std::endian::native == std::endian::little)
        return writer.Write(values, bytes);
    // Otherwise the values are swapped in a copy, so the grid's own array stays in host order.
    std::unique_ptr<double[]> stored(new (std::nothrow) double[count]);
    if (!stored)
        return TypesFailure(OutOfMemory);
    std::copy(values, values + count, stored.get());
    TrailerQuorvantelInternalOnly::SwapLittleEndianDoubles(stored.get(), count);
    return writer.Write(stored.get(), bytes);
}

} // namespace

ReturnStatusPoolPtr ReadElevationGridRecord(RecordReader& reader, ElevationGrid& grid,
                                            std::uint64_t recordBytes) {
    std::uint32_t rows = 0;
    ReturnStatusPoolPtr status = ReadRecordWord(reader, rows);
    if (!status.IsSuccess())
        return TypesFailure(RowCountReadFailed, status);
    std::uint32_t columns = 0;
    status = ReadRecordWord(reader, columns);
    if (!status.IsSuccess())
        return TypesFailure(ColumnCountReadFailed, status);
    const std::uint64_t count = std::uint64_t{rows} * columns;
    const std::uint64_t valueBytes = count * sizeof(double);
    // Example: counts 3 and 4 give 12 values, or 96 bytes; with the 8 count bytes the record needs
    // at least 104 bytes. Checking before allocating keeps oversized counts from causing an
    // allocation at all.
    if (count > ElevationGrid::MaxCellCount || valueBytes + CountsLength > recordBytes) {
        ReturnStatusPoolPtr refused = TypesFailure(InvalidParameter);
        return TypesFailure(ElevationReadFailed, refused);
    }
    // A zero count still allocates one double, so null means only an allocation failure; the grid
    // then refuses the zero counts itself.
    std::unique_ptr<double[]> values(new (std::nothrow) double[count > 0 ? count : 1]);
    if (!values)
        return TypesFailure(OutOfMemory);
    status = ReadValues(reader, values.get(), count);
    if (!status.IsSuccess())
        return TypesFailure(ElevationReadFailed, status);
    status = grid.Set(rows, columns, values.get());
    if (!status.IsSuccess())
        return TypesFailure(ElevationGridInitFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr ReadElevationGridRecord(RecordReader& reader, ElevationGrid& grid) {
    // Without a known record length, the bound is whatever remains in the stream.
    return ReadElevationGridRecord(reader, grid,
                                   TrailerQuorvantelInternalOnly::BytesLeft(*reader.stream));
}

ReturnStatusPoolPtr ReadElevationGridRecord(QuorIO::QuorIOBase& stream, ElevationGrid& grid) {
    RecordReader reader(&stream);
    return ReadElevationGridRecord(reader, grid);
}

ReturnStatusPoolPtr WriteElevationGridRecord(RecordWriter& writer, const ElevationGrid& grid) {
    // Any grid the reader takes is written back, also one of no-data cells or a single row.
    if (grid.GetData() == nullptr || grid.GetRows() == 0 || grid.GetCols() == 0)
        return TypesFailure(ElevationGridNotLoaded);
    ReturnStatusPoolPtr status = WriteRecordWord(writer, grid.GetRows());
    if (!status.IsSuccess())
        return TypesFailure(RowCountWriteFailed, status);
    status = WriteRecordWord(writer, grid.GetCols());
    if (!status.IsSuccess())
        return TypesFailure(ColumnCountWriteFailed, status);
    const std::uint64_t count = std::uint64_t{grid.GetRows()} * grid.GetCols();
    status = WriteValues(writer, grid.GetData(), count);
    if (!status.IsSuccess())
        return TypesFailure(ElevationWriteFailed, status);
    return SuccessStatus();
}

ReturnStatusPoolPtr WriteElevationGridRecord(QuorIO::QuorIOBase& stream,
                                             const ElevationGrid& grid) {
    RecordWriter writer(&stream);
    return WriteElevationGridRecord(writer, grid);
}

} // namespace QVTTypes
