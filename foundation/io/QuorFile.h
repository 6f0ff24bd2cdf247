// A file stream over a Win32 file handle, opened for reading.
//
// Line reads take their characters from a read-ahead buffer filled a block at a time; block
// reads are answered from it while it holds enough. Every other operation first gives the
// unread part back to the file (a seek or write drops the buffer), so positions, sizes and the
// handle's position are those of unbuffered reading.
#pragma once

#include "foundation/io/QuorIOBase.h"

#include <memory>

namespace QuorIO {

class QuorFile : public QuorIOBase {
public:
    // Access GENERIC_READ, no sharing, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL; not open.
    QuorFile();
    // Closes the file; the result of closing is dropped.
    ~QuorFile() override;

    bool CanRead() const override;
    bool CanWrite() const override;
    // Opens path with the access (without the write rights), share mode, disposition and
    // flags set. A file of 4 GiB or more is refused. A held handle is closed first.
    ReturnStatusPoolPtr Open() override;
    // The size the file had when it was opened (the one checked against 4 GiB).
    std::uint32_t GetSizeAtOpen() const { return sizeAtOpen; }
    ReturnStatusPoolPtr Close() override;
    void ReleaseHandle() override;
    bool IsOpen() const override;

    ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count, std::uint32_t& got) override;
    ReturnStatusPoolPtr ReadValue(void* buffer, std::uint32_t& count) override;
    // Not supported on a read-only file: 19003.
    ReturnStatusPoolPtr Write(const void* buffer, std::uint32_t count, std::uint32_t& put) override;
    ReturnStatusPoolPtr WriteValue(const void* buffer, std::uint32_t& count) override;
    // Reads in place: the position and the read-ahead stay as they were.
    bool CanReadAt() const override;
    ReturnStatusPoolPtr ReadValueAt(std::uint32_t offset, void* buffer,
                                    std::uint32_t& count) override;

    ReturnStatusPoolPtr GetPosition(std::uint32_t& position) override;
    // A target before the start or at 4 GiB or beyond fails (19005) and leaves the position.
    ReturnStatusPoolPtr Seek(SeekOrigin origin, std::int32_t offset) override;
    ReturnStatusPoolPtr GetSize(std::uint32_t& size) override;
    // Not supported on a read-only file: 19003.
    ReturnStatusPoolPtr SetSize(std::uint32_t size) override;
    ReturnStatusPoolPtr GetHandle(HANDLE& out) const override;

    virtual ReturnStatusPoolPtr SetCreationDisposition(std::uint32_t value);
    virtual ReturnStatusPoolPtr SetFlagsAndAttributes(std::uint32_t value);
    ReturnStatusPoolPtr SetShareMode(std::uint32_t value);

protected:
    // Opens with the given access mask; the read-only file strips the write rights first.
    ReturnStatusPoolPtr OpenWithAccess(std::uint32_t desiredAccess);
    ReturnStatusPoolPtr ReadLineCharacter(void* buffer, std::uint32_t& count) override;
    // Moves the file back over the buffered bytes not yet read and empties the buffer. The
    // stream's position does not change.
    ReturnStatusPoolPtr DropReadAhead() const;

    HANDLE handle;
    std::uint32_t shareMode = 0;
    std::uint32_t creationDisposition;
    std::uint32_t flagsAndAttributes;

private:
    static constexpr std::uint32_t ReadAheadSize = 4096;

    // Refills the empty buffer from the file; an empty buffer afterwards is the end of it.
    ReturnStatusPoolPtr FillReadAhead();
    void ForgetReadAhead() const;

    // Allocated on the first line read. The unread bytes run from readAheadNext to
    // readAheadEnd; the file stands at readAheadEnd.
    std::unique_ptr<std::uint8_t[]> readAhead;
    mutable std::uint32_t readAheadNext = 0;
    mutable std::uint32_t readAheadEnd = 0;
    std::uint32_t sizeAtOpen = 0;
};

} // namespace QuorIO

// A new read-only file stream (access GENERIC_READ), for callers that take a stream factory;
// empty when it cannot be made.
std::shared_ptr<QuorIO::QuorIOBase> CreateReadOnlyFile();
