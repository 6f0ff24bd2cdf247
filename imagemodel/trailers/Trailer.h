// Trailer: the base of every block kind of an image file's trailer chain, and the functions
// that read and write the 8-byte block headers.
//
// After the pixel data an image file holds a terminator header (identity 0, size 0), then each
// block's data followed by its header {u32 identity, u32 size = data length + 8}, and last the
// file cap (FileCap.h). Headers follow their data, so the chain is walked from the end of the
// file towards its start. All integers are little-endian.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <memory>

namespace QVTTrailer::Types {

// The kind of a block. Any other value is carried unchanged as an opaque block; identity 0
// with a non-zero size is opaque too.
enum FileIdentity : std::uint32_t {
    NullTrailerIdentity = 0,
    ImageTrailerIdentity = 1,
    ThumbnailTrailerIdentity = 2,
    OrthoTrailerIdentity = 3,
    QuorvTrailerIdentity = 4,
    MetaDataTrailerIdentity = 6,
    GroundPlaneTrailerIdentity = 8,
    ElevationTrailerIdentity = 9,
};

} // namespace QVTTrailer::Types

namespace TrailerQuorvantelInternalOnly {

using QVTTrailer::Types::FileIdentity;

// The length of a block header, and the smallest size a header can give a block.
inline constexpr std::uint32_t TrailerHeaderLength = 8;

class Trailer {
public:
    Trailer() = default;
    virtual ~Trailer() = default;

    // Reads the block's data from a stream standing at its first byte.
    virtual ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) = 0;
    // Writes the block's data at the stream's position.
    virtual ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) = 0;

    // Moves the stream back by the block size: from the end of the block's header to its
    // first data byte. A target before the start of the stream fails (20016) without moving.
    ReturnStatusPoolPtr SeekToTrailerData(QuorIO::QuorIOBase& stream);
    // Closes the block whose data began at start: the size becomes position - start + 8 and
    // the header follows. 20017 when the position cannot be had or lies before start.
    ReturnStatusPoolPtr FinishTrailerBlock(QuorIO::QuorIOBase& stream, std::uint32_t start);

    FileIdentity GetIdentity() const { return identity; }
    std::uint32_t GetSize() const { return size; }
    void SetSize(std::uint32_t value) { size = value; }

protected:
    explicit Trailer(FileIdentity identity) : identity(identity) {}

    FileIdentity identity = QVTTrailer::Types::NullTrailerIdentity;
    std::uint32_t size = 0;
};

// Makes a new trailer for a trailer-set version.
using TrailerCreator = std::shared_ptr<Trailer> (*)(unsigned version);

// One header at the stream's position: identity (exactly 4 bytes, else 20003), then size
// (20004). isTerminator tells a header whose identity and size are both 0.
ReturnStatusPoolPtr ReadTrailerHeader(QuorIO::QuorIOBase& stream, FileIdentity& identity,
                                      std::uint32_t& size, bool& isTerminator);
// Moves back by step + 8 bytes: from the end of a block (or from the end of the file, with
// the cap length as step) to the start of the header before it. 20016 when that lies before
// the start of the stream or the seek fails.
ReturnStatusPoolPtr SeekToPreviousHeader(QuorIO::QuorIOBase& stream, std::uint32_t step);
// The identity (20010), then the size (20011).
ReturnStatusPoolPtr WriteTrailerHeader(QuorIO::QuorIOBase& stream, std::uint32_t size,
                                       FileIdentity identity);
// The terminator: a header with size 0 and identity 0.
ReturnStatusPoolPtr WriteTrailerTerminator(QuorIO::QuorIOBase& stream);

} // namespace TrailerQuorvantelInternalOnly
