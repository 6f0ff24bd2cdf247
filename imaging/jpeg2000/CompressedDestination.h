// Where the encoder's output goes: a program stream, from its position when the destination
// was made. A rewrite goes back over bytes already written (to fill in a length, for instance)
// and never writes past the point where it began.
#pragma once

#include "foundation/io/QuorIOBase.h"
#include "platform/types.h"

#include <cstdint>

namespace QVTJPEG2000Internal {

class CompressedDestination {
public:
    explicit CompressedDestination(QuorIO::QuorIOBase& stream);
    CompressedDestination(const CompressedDestination&) = delete;
    CompressedDestination& operator=(const CompressedDestination&) = delete;
    virtual ~CompressedDestination() = default;

    // Nothing to release: true.
    virtual bool Close();
    // Goes back backtrack bytes; false when backtrack is negative or exceeds what was written,
    // when a rewrite is already in progress, or when the stream cannot seek there.
    virtual bool StartRewrite(std::int64_t backtrack);
    // Returns to where the rewrite began; false when none is in progress or the seek fails.
    virtual bool EndRewrite();
    // Writes count bytes (during a rewrite no further than where it began); true exactly when
    // all count bytes were written.
    virtual bool Write(const BYTE* buffer, int count);

    // For the codec library's output stream: moves count bytes on, writing zeros past the end
    // of what was written; false when that cannot be done.
    bool Skip(std::int64_t count);
    // For the codec library's output stream: moves to target bytes from the start, ending a
    // rewrite first; a target before the current position starts a rewrite there.
    bool SeekTo(std::int64_t target);

    std::int32_t GetPosition() const { return position; }
    bool IsRewriting() const { return rewriteStart >= 0; }

private:
    bool SeekStream(std::int64_t offset);

    QuorIO::QuorIOBase& stream;
    std::int32_t base = 0;          // the stream's position at construction
    std::int32_t position = 0;      // bytes written so far, relative to base
    std::int32_t rewriteStart = -1; // where the rewrite in progress began; -1 when none
};

} // namespace QVTJPEG2000Internal
