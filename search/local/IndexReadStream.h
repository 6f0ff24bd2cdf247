// A read-only stream over another stream that reads it ahead in large blocks, for the record by
// record pass of an index search: reads, positions and seeks inside the block cost no call to
// the stream below. The size is taken once at Open; the file is not expected to change while
// it is searched. The block holds at most what the file holds.
#pragma once

#include "foundation/io/QuorIOBase.h"

#include <cstdint>
#include <memory>

class IndexReadStream : public QuorIO::QuorIOBase {
public:
    static constexpr std::uint32_t BlockSize = 1u << 18;

    explicit IndexReadStream(std::shared_ptr<QuorIO::QuorIOBase> source);

    ReturnStatusPoolPtr SetPath(const std::wstring& newPath) override;
    const std::wstring& GetPathRef() const override;
    ReturnStatusPoolPtr GetPath(std::wstring& out) const override;

    bool CanRead() const override { return true; }
    bool CanWrite() const override { return false; }
    ReturnStatusPoolPtr Open() override;
    ReturnStatusPoolPtr Close() override;
    void ReleaseHandle() override;
    bool IsOpen() const override;

    ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count, std::uint32_t& got) override;
    ReturnStatusPoolPtr ReadValue(void* buffer, std::uint32_t& count) override;
    // Not supported: 19003.
    ReturnStatusPoolPtr Write(const void* buffer, std::uint32_t count, std::uint32_t& put) override;
    ReturnStatusPoolPtr WriteValue(const void* buffer, std::uint32_t& count) override;

    ReturnStatusPoolPtr GetPosition(std::uint32_t& position) override;
    // A target before the start or at 4 GiB or beyond fails (19005) and leaves the position.
    ReturnStatusPoolPtr Seek(QuorIO::SeekOrigin origin, std::int32_t offset) override;
    ReturnStatusPoolPtr GetSize(std::uint32_t& size) override;
    // Not supported: 19003.
    ReturnStatusPoolPtr SetSize(std::uint32_t size) override;
    ReturnStatusPoolPtr GetHandle(HANDLE& out) const override;

    // The next count bytes when one block holds them all (reading the block at the position
    // when the position lies outside the one held), else null. The position does not move.
    const std::uint8_t* Peek(std::uint32_t count) {
        if (open && position >= blockStart && position + count <= blockStart + blockLength)
            return block.get() + (position - blockStart);
        return PeekAfterRefill(count);
    }
    // Moves the position on by count bytes.
    void Skip(std::uint32_t count) { position += count; }

private:
    // Reads the block that starts at the position; an empty block is the end of the data.
    ReturnStatusPoolPtr Refill();
    // Peek when the block does not hold the bytes.
    const std::uint8_t* PeekAfterRefill(std::uint32_t count);
    // Seeks the stream below to the offset.
    ReturnStatusPoolPtr MoveSourceTo(std::uint64_t target);
    // Drops the block and its room.
    void ReleaseBlock();

    std::shared_ptr<QuorIO::QuorIOBase> source;
    // Made at the first read, BlockSize bytes or the file's size when smaller; not cleared.
    std::unique_ptr<std::uint8_t[]> block;
    std::uint32_t blockCapacity = 0;
    // The file offset of block[0] and the bytes held.
    std::uint64_t blockStart = 0;
    std::uint32_t blockLength = 0;
    std::uint64_t position = 0;
    std::uint32_t size = 0;
    // Where the stream below stands when known: the end of the last block read, so that
    // reading on needs no seek.
    std::uint64_t sourcePosition = 0;
    bool sourceAtPosition = false;
    bool open = false;
};
