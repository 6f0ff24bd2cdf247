// The elevation-grid record: the byte layout of an elevation grid inside the elevation trailer.
//
// u32 rows, u32 columns, then rows x columns little-endian f64 values in the grid's storage
// order (row by row); -9999.0 marks a cell without data. A pair of counts whose values would
// not fit a 32-bit byte count, or would reach past the record's bytes, is refused before
// anything is allocated.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/records/RecordSerialization.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/terrain/ElevationGrid.h"

#include <cstdint>

namespace QVTTypes {

// Reads a record of at most recordBytes bytes into the grid. 21015 and 21016 for the counts,
// 21017 for the values (counts too large for the record: 21001 inside, nothing allocated),
// 21002 when the values cannot be allocated, 21022 when the grid refuses them (zero counts
// among them). Failures other than the allocation carry their cause inside.
ReturnStatusPoolPtr ReadElevationGridRecord(RecordReader& reader,
                                            QuorvantelInternalUseOnlyTypes::ElevationGrid& grid,
                                            std::uint64_t recordBytes);
// The same, bounded by what is left of the reader's stream.
ReturnStatusPoolPtr ReadElevationGridRecord(RecordReader& reader,
                                            QuorvantelInternalUseOnlyTypes::ElevationGrid& grid);
ReturnStatusPoolPtr ReadElevationGridRecord(QuorIO::QuorIOBase& stream,
                                            QuorvantelInternalUseOnlyTypes::ElevationGrid& grid);

// Writes the grid's counts and values, whatever they hold, so that every grid the reader takes
// is written back as it was read. 21029 with nothing written for a grid without values (no
// rows or columns); 21023, 21024 or 21025 with the stream's failure inside.
ReturnStatusPoolPtr
WriteElevationGridRecord(RecordWriter& writer,
                         const QuorvantelInternalUseOnlyTypes::ElevationGrid& grid);
ReturnStatusPoolPtr
WriteElevationGridRecord(QuorIO::QuorIOBase& stream,
                         const QuorvantelInternalUseOnlyTypes::ElevationGrid& grid);

} // namespace QVTTypes
