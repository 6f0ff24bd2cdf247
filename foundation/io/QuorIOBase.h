// The byte-stream interface shared by file and memory streams. Positions, sizes and counts
// are 32-bit: streams are limited to files and buffers below 4 GiB. Every operation that can
// fail answers a result with a code of the stream module (QuorIOMessages.h).
#pragma once

#include "foundation/io/QuorIOMessages.h"
#include "foundation/status/ReturnStatus.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace QuorIO {

// Origin of a seek: 0 from the beginning, 1 from the current position, 2 from the end.
using SeekOrigin = std::int32_t;
inline constexpr SeekOrigin SeekBegin = 0;
inline constexpr SeekOrigin SeekCurrent = 1;
inline constexpr SeekOrigin SeekEnd = 2;

class QuorIOBase {
public:
    QuorIOBase() = default;
    QuorIOBase(const QuorIOBase&) = delete;
    QuorIOBase& operator=(const QuorIOBase&) = delete;
    virtual ~QuorIOBase() = default;

    virtual ReturnStatusPoolPtr SetPath(const std::wstring& newPath);
    virtual const std::wstring& GetPathRef() const;
    virtual ReturnStatusPoolPtr GetPath(std::wstring& out) const;
    // The desired access used at the next open (a Win32 access mask).
    virtual ReturnStatusPoolPtr SetAccess(std::uint32_t newAccess);
    virtual std::uint32_t GetAccess() const;

    virtual bool CanRead() const = 0;
    virtual bool CanWrite() const = 0;
    virtual ReturnStatusPoolPtr Open() = 0;
    virtual ReturnStatusPoolPtr Close() = 0;
    // Closes a held handle and drops the result.
    virtual void ReleaseHandle() = 0;
    virtual bool IsOpen() const = 0;

    // Reads up to count bytes; got tells how many arrived.
    virtual ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count, std::uint32_t& got) = 0;
    // Reads exactly count bytes; fewer answer 19009 with the bytes got in argument1 and count.
    virtual ReturnStatusPoolPtr ReadValue(void* buffer, std::uint32_t& count) = 0;
    // True when ReadValueAt reads without moving the stream (false in the base).
    virtual bool CanReadAt() const;
    // Reads exactly count bytes from offset on, as ReadValue answers, leaving the position
    // where it was; 19003 (not supported) in the base.
    virtual ReturnStatusPoolPtr ReadValueAt(std::uint32_t offset, void* buffer,
                                            std::uint32_t& count);
    // Writes up to count bytes; put tells how many went out.
    virtual ReturnStatusPoolPtr Write(const void* buffer, std::uint32_t count,
                                      std::uint32_t& put) = 0;
    // Writes exactly count bytes; fewer answer 19010 with count set to the bytes put.
    virtual ReturnStatusPoolPtr WriteValue(const void* buffer, std::uint32_t& count) = 0;

    // One line of UTF-16LE text up to a line feed (not stored); carriage returns are dropped
    // and surrogate pairs joined. The end of the data ends the line with success.
    virtual ReturnStatusPoolPtr ReadLine(std::wstring& line);
    // One line of 8-bit characters, read the same way.
    virtual ReturnStatusPoolPtr ReadLine(std::string& line);
    // The text as UTF-16LE units, without terminator or line end.
    virtual ReturnStatusPoolPtr WriteText(const std::wstring& text);
    // The text's 8-bit characters, without terminator or line end.
    virtual ReturnStatusPoolPtr WriteText(const std::string& text);

    virtual ReturnStatusPoolPtr GetPosition(std::uint32_t& position) = 0;
    virtual ReturnStatusPoolPtr Seek(SeekOrigin origin, std::int32_t offset) = 0;
    virtual ReturnStatusPoolPtr GetSize(std::uint32_t& size) = 0;
    virtual ReturnStatusPoolPtr SetSize(std::uint32_t size) = 0;
    // Copies path, access and the reserved word of another stream.
    virtual ReturnStatusPoolPtr CopySettings(const QuorIOBase& other);
    virtual ReturnStatusPoolPtr GetHandle(HANDLE& out) const = 0;

protected:
    // Reads exactly count bytes of a line being read, as ReadValue does; file streams answer
    // from a read-ahead buffer.
    virtual ReturnStatusPoolPtr ReadLineCharacter(void* buffer, std::uint32_t& count);

    std::int32_t reserved = 0;
    std::wstring path;
    std::uint32_t access = 0;
};

} // namespace QuorIO
