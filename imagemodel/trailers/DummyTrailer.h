// DummyTrailer: a block of a kind without a maker, carried byte for byte.
#pragma once

#include "imagemodel/trailers/Trailer.h"

#include <cstdint>
#include <memory>

namespace TrailerQuorvantelInternalOnly {

class DummyTrailer : public Trailer {
public:
    DummyTrailer(FileIdentity identity, std::uint32_t size);

    // Reads size - 8 bytes: 20001 when they cannot be held, 20002 (the stream's status inside)
    // when they cannot be read; either leaves no data.
    ReturnStatusPoolPtr Read(QuorIO::QuorIOBase& stream) override;
    // Writes the bytes held (20009 on failure); nothing when none are held.
    ReturnStatusPoolPtr Write(QuorIO::QuorIOBase& stream) override;

    const std::shared_ptr<std::uint8_t[]>& GetData() const { return data; }
    std::uint32_t GetDataLength() const { return dataLength; }

private:
    std::shared_ptr<std::uint8_t[]> data;
    std::uint32_t dataLength = 0;
};

} // namespace TrailerQuorvantelInternalOnly
