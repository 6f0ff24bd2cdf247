// A memory stream: a buffer that the stream owns and grows while it is written, or external
// data that it reads and overwrites in place but never extends. It reads and writes exactly
// like a file stream; sizes and positions are computed in 64 bits and refused at 4 GiB, and
// bytes that growth exposes read as zeros.
#pragma once

#include "foundation/io/QuorIOBase.h"

#include <cstdint>

namespace QuorIO {

class QuorMemory : public QuorIOBase {
public:
    static constexpr std::uint32_t DefaultGrowthStep = 10240;

    // Empty, growable and writable; the first allocation is at least one growth step.
    QuorMemory();
    explicit QuorMemory(std::uint32_t initialSize);
    // Over external data that the stream does not own: not growable, writable in place.
    QuorMemory(void* externalData, std::uint32_t length);
    ~QuorMemory() override;

    // Adopts external data as the constructor above does, only on an untouched growable
    // stream (no buffer, nothing written); false and no change otherwise.
    bool Attach(void* externalData, std::uint32_t length);
    // Makes room for n bytes of data and sets the length to n: 19001 when that cannot be.
    ReturnStatusPoolPtr Reserve(std::uint32_t n);

    // Access 0 makes the stream read-only, any other value writable.
    ReturnStatusPoolPtr SetAccess(std::uint32_t newAccess) override;
    bool CanRead() const override;
    bool CanWrite() const override;
    ReturnStatusPoolPtr Open() override;
    ReturnStatusPoolPtr Close() override;
    void ReleaseHandle() override;
    bool IsOpen() const override;

    // At the end of the data a plain read answers 19013.
    ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count, std::uint32_t& got) override;
    ReturnStatusPoolPtr ReadValue(void* buffer, std::uint32_t& count) override;
    ReturnStatusPoolPtr Write(const void* buffer, std::uint32_t count, std::uint32_t& put) override;
    ReturnStatusPoolPtr WriteValue(const void* buffer, std::uint32_t& count) override;
    ReturnStatusPoolPtr ReadLine(std::wstring& line) override;
    ReturnStatusPoolPtr ReadLine(std::string& line) override;

    ReturnStatusPoolPtr GetPosition(std::uint32_t& out) override;
    // Past the end a growable stream grows, another stops at the end; before the start is 0.
    ReturnStatusPoolPtr Seek(SeekOrigin origin, std::int32_t offset) override;
    ReturnStatusPoolPtr GetSize(std::uint32_t& size) override;
    ReturnStatusPoolPtr SetSize(std::uint32_t n) override;
    // Not supported: 19003.
    ReturnStatusPoolPtr CopySettings(const QuorIOBase& other) override;
    // Not supported: out INVALID_HANDLE_VALUE, 19003.
    ReturnStatusPoolPtr GetHandle(HANDLE& out) const override;

    // The first byte of the data (null before anything is written) and the bytes available.
    const std::uint8_t* GetData() const { return data; }
    std::uint8_t* GetData() { return data; }
    std::uint32_t GetCapacity() const { return capacity; }
    // Hands the data the stream owns to the caller, who frees it with std::free, and leaves
    // the stream empty (nothing written); null, changing nothing, when it owns none. The data's
    // length goes to length.
    std::uint8_t* ReleaseData(std::uint32_t& length);
    // The capacity grows in whole steps of this many bytes; 0 grows to exactly what is needed.
    void SetGrowthStep(std::uint32_t step) { growthStep = step; }

private:
    // Grows to hold n bytes (n may be any 64-bit value; 4 GiB and more are refused), zeroing
    // the bytes between the length and n when zeroGap is set, and sets the length to n.
    ReturnStatusPoolPtr ReserveBytes(std::uint64_t n, bool zeroGap);
    std::uint64_t CapacityFor(std::uint64_t n, std::uint64_t start) const;
    // Copies up to count bytes from the position; answers the bytes copied.
    std::uint32_t CopyOut(void* buffer, std::uint32_t count);
    // Copies into the data, growing when allowed; answers the bytes copied through put.
    ReturnStatusPoolPtr CopyIn(const void* buffer, std::uint32_t count, std::uint32_t& put);

    std::uint8_t* ownedBuffer = nullptr;
    std::uint8_t* data = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t position = 0;
    std::uint32_t initialSize = 0;
    std::uint32_t growthStep = DefaultGrowthStep;
    bool readOnly = false;
    bool growable = true;
    std::uint32_t length = 0;
};

} // namespace QuorIO
