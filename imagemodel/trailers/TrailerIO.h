// Little-endian words and backward seeks over byte streams, as the trailer chain stores and
// walks them.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/records/RecordSerialization.h"
#include "foundation/status/ReturnStatus.h"

#include <cstdint>

namespace TrailerQuorvantelInternalOnly {

// Exactly 4 bytes, little-endian; the stream's failure as it came.
ReturnStatusPoolPtr ReadUInt32(QuorIO::QuorIOBase& stream, std::uint32_t& value);
ReturnStatusPoolPtr WriteUInt32(QuorIO::QuorIOBase& stream, std::uint32_t value);

// The same through a record reader or writer, failing as the adaptor does.
ReturnStatusPoolPtr ReadRecordWord(RecordReader& reader, std::uint32_t& value);
ReturnStatusPoolPtr WriteRecordWord(RecordWriter& writer, std::uint32_t value);

// The bytes from the stream's position to its end; 0 when either cannot be had.
std::uint64_t BytesLeft(QuorIO::QuorIOBase& stream);

void StoreUInt32(std::uint8_t* bytes, std::uint32_t value);
std::uint32_t LoadUInt32(const std::uint8_t* bytes);

// Turns doubles between their little-endian stored form and the host's (nothing to do on a
// little-endian host).
void SwapLittleEndianDoubles(double* values, std::uint64_t count);
// count little-endian doubles in one exact read (count x 8 must fit 32 bits); the stream's
// failure as it came.
ReturnStatusPoolPtr ReadDoubles(QuorIO::QuorIOBase& stream, double* values, std::uint64_t count);
ReturnStatusPoolPtr WriteDoubles(QuorIO::QuorIOBase& stream, const double* values,
                                 std::uint64_t count);

// Moves the stream back by distance bytes from its position. A target before the start of the
// stream fails with 20016 before anything moves (a memory stream would stop at 0 instead);
// a failing position query or seek gives 20016 with its status inside.
ReturnStatusPoolPtr SeekBackward(QuorIO::QuorIOBase& stream, std::uint64_t distance);
// Moves the stream to a byte offset from its start, by steps that each fit a seek's offset.
ReturnStatusPoolPtr SeekToPosition(QuorIO::QuorIOBase& stream, std::uint32_t target);

} // namespace TrailerQuorvantelInternalOnly
