// The compressed bytes of a JPEG 2000 image, read from a file or from a program stream that
// starts at the stream's position when it was attached. Positions and offsets are relative to
// the start of the image's bytes.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace QVTJPEG2000Internal {

class CompressedSource {
public:
    // What the source can do: read in sequence and seek.
    static constexpr int CanReadSequentially = 1;
    static constexpr int CanSeek = 2;

    CompressedSource() = default;
    CompressedSource(const CompressedSource&) = delete;
    CompressedSource& operator=(const CompressedSource&) = delete;
    // Closes the file handle; an attached stream is neither closed nor released.
    virtual ~CompressedSource();

    // Opens the file for reading (shared for reading and writing); false when a stream is
    // attached or the file cannot be opened.
    bool OpenFile(const std::wstring& path);
    // Reads from the stream from its current position on; false when a file is open, or the
    // stream is null, not open or not readable.
    bool AttachStream(QuorIO::QuorIOBase* stream);

    // Closes the file handle; the stream stays attached. Always true.
    virtual bool Close();
    virtual int GetCapabilities() const;
    // Up to count bytes; the number read, 0 at the end of the data or on failure.
    virtual int Read(BYTE* buffer, int count);
    // Moves to offset from the start of the image's bytes; false for an offset before the start
    // or beyond the end of the data.
    virtual bool Seek(std::int64_t offset);
    // The position from the start of the image's bytes; -1 when it cannot be had.
    virtual std::int64_t GetPosition();
    // The number of bytes from the start of the image's bytes to the end of the data; -1 when
    // it cannot be had.
    std::int64_t GetLength();

    bool HasFile() const { return file != INVALID_HANDLE_VALUE; }
    bool HasStream() const { return stream != nullptr; }

private:
    HANDLE file = INVALID_HANDLE_VALUE;
    QuorIO::QuorIOBase* stream = nullptr;
    std::int32_t base = 0; // the stream's position when it was attached
};

} // namespace QVTJPEG2000Internal
