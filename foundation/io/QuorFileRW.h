// A file stream opened for reading and writing with the access and disposition set on it.
#pragma once

#include "foundation/io/QuorFile.h"

namespace QuorIO {

class QuorFileRW : public QuorFile {
public:
    QuorFileRW() = default;

    bool CanWrite() const override;
    // Opens with the access unchanged.
    ReturnStatusPoolPtr Open() override;
    ReturnStatusPoolPtr Write(const void* buffer, std::uint32_t count, std::uint32_t& put) override;
    ReturnStatusPoolPtr WriteValue(const void* buffer, std::uint32_t& count) override;
    // Cuts or extends the file; the position stays where it was when it is below the new size,
    // otherwise it is the new end.
    ReturnStatusPoolPtr SetSize(std::uint32_t size) override;
};

} // namespace QuorIO
