/*
 * Holds the behaviour shared by all streams: path and access storage, line reading, and text
 * writing. Both ReadLine overloads pull each character through the virtual ReadLineCharacter,
 * which a subclass may answer from a buffer. The end of the data ends a line successfully, and
 * other read failures become ReadFailed. WriteText sends its bytes through the subclass's
 * WriteValue and wraps any failure in WriteFailed.
 */
#include "foundation/io/QuorIOBase.h"
#include "foundation/text/Utf16Text.h"

#include <cstdint>
#include <limits>

namespace QuorIO {
namespace {

constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;

// Ends a line on a failed character read: the end of the data is success, anything else 19013.
ReturnStatusPoolPtr EndOfLine(ReturnStatusPoolPtr& status) {
    // A ShortRead means the data ran out, so the partial line read so far is a success. Any other
    // failure is wrapped as ReadFailed, keeping the original status inside.
    if (status.Code() == ShortRead)
        return SuccessStatus();
    return MakeIOStatus(ReadFailed, status);
}

} // namespace

ReturnStatusPoolPtr QuorIOBase::SetPath(const std::wstring& newPath) {
    path = newPath;
    return SuccessStatus();
}

const std::wstring& QuorIOBase::GetPathRef() const {
    return path;
}

bool QuorIOBase::CanReadAt() const {
    return false;
}

ReturnStatusPoolPtr QuorIOBase::ReadValueAt(std::uint32_t, void*, std::uint32_t& count) {
    count = 0;
    return MakeIOStatus(NotSupported);
}

ReturnStatusPoolPtr QuorIOBase::GetPath(std::wstring& out) const {
    out = path;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorIOBase::SetAccess(std::uint32_t newAccess) {
    access = newAccess;
    return SuccessStatus();
}

std::uint32_t QuorIOBase::GetAccess() const {
    return access;
}

// The default fetch is an exact ReadValue.
ReturnStatusPoolPtr QuorIOBase::ReadLineCharacter(void* buffer, std::uint32_t& count) {
    return ReadValue(buffer, count);
}

ReturnStatusPoolPtr QuorIOBase::ReadLine(std::wstring& line) {
    line.clear();
    Utf16Joiner joiner;
    for (;;) {
        std::uint8_t bytes[2];
        std::uint32_t count = sizeof(bytes);
        ReturnStatusPoolPtr status = ReadLineCharacter(bytes, count);
        if (!status.IsSuccess()) {
            // Flush gives the joiner a chance to emit anything it still holds before the line is
            // returned.
            joiner.Flush(line);
            return EndOfLine(status);
        }
        // The bytes are little-endian: 0x41, 0x00 make 'A'.
        auto unit = static_cast<char16_t>(bytes[0] | (bytes[1] << 8));
        // CR and LF both flush the joiner, and CR is dropped. So CR LF ends the line at the LF,
        // while a lone CR never ends a line.
        if (unit == kLineFeed || unit == kCarriageReturn)
            joiner.Flush(line);
        if (unit == kLineFeed)
            return SuccessStatus();
        if (unit != kCarriageReturn)
            joiner.Append(line, unit);
    }
}

ReturnStatusPoolPtr QuorIOBase::ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        char character = 0;
        std::uint32_t count = 1;
        ReturnStatusPoolPtr status = ReadLineCharacter(&character, count);
        if (!status.IsSuccess())
            return EndOfLine(status);
        if (character == '\n')
            return SuccessStatus();
        if (character != '\r')
            line += character;
    }
}

namespace {

ReturnStatusPoolPtr WriteBytes(QuorIOBase& stream, const std::string& bytes) {
    // A string too long for a 32-bit count answers WriteFailed wrapping InvalidParameter, before
    // anything is written.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        ReturnStatusPoolPtr tooLong = MakeIOStatus(InvalidParameter);
        return MakeIOStatus(WriteFailed, tooLong);
    }
    auto count = static_cast<std::uint32_t>(bytes.size());
    ReturnStatusPoolPtr status = stream.WriteValue(bytes.data(), count);
    if (!status.IsSuccess())
        return MakeIOStatus(WriteFailed, status);
    return SuccessStatus();
}

} // namespace

ReturnStatusPoolPtr QuorIOBase::WriteText(const std::wstring& text) {
    // Empty text returns success without calling WriteValue, even on a stream that cannot write.
    if (text.empty())
        return SuccessStatus();
    return WriteBytes(*this, ToUtf16LEBytes(text));
}

ReturnStatusPoolPtr QuorIOBase::WriteText(const std::string& text) {
    if (text.empty())
        return SuccessStatus();
    return WriteBytes(*this, text);
}

ReturnStatusPoolPtr QuorIOBase::CopySettings(const QuorIOBase& other) {
    path = other.path;
    access = other.access;
    // Only settings are copied; the handle and other open state are not.
    reserved = other.reserved;
    return SuccessStatus();
}

} // namespace QuorIO
