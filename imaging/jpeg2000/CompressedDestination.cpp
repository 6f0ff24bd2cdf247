/*
 * Tracks a write position relative to where the stream stood at construction, and turns every move
 * into an absolute stream offset by adding that base. Moving forward past the written end becomes
 * writing zeros; moving back starts a rewrite whose limit is the position it left, and EndRewrite
 * or the next SeekTo returns there. Positions are kept within the 32-bit signed range.
 */
#include "imaging/jpeg2000/CompressedDestination.h"
#include "foundation/io/QuorIOMessages.h"

#include <algorithm>
#include <climits>

namespace QVTJPEG2000Internal {

CompressedDestination::CompressedDestination(QuorIO::QuorIOBase& stream) : stream(stream) {
    std::uint32_t start = 0;
    // A position that cannot be had or exceeds INT32_MAX leaves base at 0, so offsets then count
    // from the stream's start.
    if (stream.GetPosition(start).IsSuccess() && start <= static_cast<std::uint32_t>(INT32_MAX))
        base = static_cast<std::int32_t>(start);
}

bool CompressedDestination::Close() {
    return true;
}

bool CompressedDestination::StartRewrite(std::int64_t backtrack) {
    if (backtrack < 0 || backtrack > position || IsRewriting())
        return false;
    rewriteStart = position;
    if (backtrack == 0)
        return true;
    // Example: with 100 bytes written, StartRewrite(10) keeps 100 as the limit and seeks the
    // stream to base + 90.
    position = static_cast<std::int32_t>(position - backtrack);
    return SeekStream(position);
}

bool CompressedDestination::EndRewrite() {
    if (!IsRewriting())
        return false;
    const bool sought = SeekStream(rewriteStart);
    position = rewriteStart;
    rewriteStart = -1;
    return sought;
}

bool CompressedDestination::Write(const BYTE* buffer, int count) {
    if (buffer == nullptr || count < 0)
        return false;
    std::int64_t n = count;
    if (IsRewriting())
        n = std::min<std::int64_t>(count, std::int64_t{rewriteStart} - position);
    if (std::int64_t{position} + n > INT32_MAX)
        return false;
    std::uint32_t put = 0;
    if (n > 0) {
        put = static_cast<std::uint32_t>(n);
        const ReturnStatusPoolPtr written = stream.WriteValue(buffer, put);
        // A short write tells in the count what it wrote; any other failure wrote nothing.
        if (!written.IsSuccess() && written.Code() != QuorIO::ShortWrite)
            put = 0;
        // position moves by the bytes really written, a short write included.
        position += static_cast<std::int32_t>(put);
    }
    return put == static_cast<std::uint32_t>(count);
}

bool CompressedDestination::Skip(std::int64_t count) {
    if (count < 0 || std::int64_t{position} + count > INT32_MAX)
        return false;
    if (IsRewriting()) {
        if (position + count > rewriteStart)
            return false;
        position = static_cast<std::int32_t>(position + count);
        return SeekStream(position);
    }
    // Past the end a skip is a write of zeros in pieces of at most 4096 bytes; a failed piece
    // stops it, position standing after the zeros already written.
    static const BYTE zeros[4096] = {};
    while (count > 0) {
        const int piece = static_cast<int>(std::min<std::int64_t>(count, sizeof zeros));
        if (!Write(zeros, piece))
            return false;
        count -= piece;
    }
    return true;
}

bool CompressedDestination::SeekTo(std::int64_t target) {
    // Ending the rewrite first brings position back to where the rewrite began, so target is
    // measured against the end of what was written.
    if (IsRewriting() && !EndRewrite())
        return false;
    if (target == position)
        return true;
    if (target < position)
        return StartRewrite(position - target);
    return Skip(target - position);
}

bool CompressedDestination::SeekStream(std::int64_t offset) {
    const std::int64_t target = offset + base;
    if (target < 0 || target > INT32_MAX)
        return false;
    return stream.Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(target)).IsSuccess();
}

} // namespace QVTJPEG2000Internal
