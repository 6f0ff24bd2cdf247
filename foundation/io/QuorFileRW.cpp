/*
 * Extends the read-only file with writing. Open keeps the set access as it is. Writes call
 * DropReadAhead first so they land at the stream's position. SetSize moves the pointer to the new
 * size, calls SetEndOfFile there, and then puts the position back when it still fits.
 */
#include "foundation/io/QuorFileRW.h"

#include "platform/file.h"

namespace QuorIO {
namespace {

ReturnStatusPoolPtr LastErrorStatus() {
    return MakeIOStatus(RequestFailed, GetLastError());
}

// Moves to an absolute position below 4 GiB; false with the last error set on failure.
bool MoveTo(HANDLE handle, std::uint32_t position) {
    LONG high = 0;
    DWORD low = SetFilePointer(handle, static_cast<LONG>(position), &high, FILE_BEGIN);
    // Supplying a zero high half makes the low half count as unsigned, so positions up to 4 GiB -
    // 1 are reachable.
    return low != INVALID_SET_FILE_POINTER || GetLastError() == ERROR_SUCCESS;
}

} // namespace

bool QuorFileRW::CanWrite() const {
    return true;
}

ReturnStatusPoolPtr QuorFileRW::Open() {
    return OpenWithAccess(access);
}

ReturnStatusPoolPtr QuorFileRW::Write(const void* buffer, std::uint32_t count, std::uint32_t& put) {
    put = 0;
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    try {
        // Without this, bytes would be written at the end of the buffered block instead of at the
        // stream's position.
        ReturnStatusPoolPtr dropped = DropReadAhead();
        if (!dropped.IsSuccess())
            return dropped;
        DWORD written = 0;
        BOOL done = WriteFile(handle, buffer, count, &written, nullptr);
        // put is filled before the check, so a failed WriteFile still reports what it wrote.
        put = written;
        if (!done)
            return LastErrorStatus();
        return SuccessStatus();
    } catch (...) {
        return MakeIOStatus(ExceptionCaught);
    }
}

ReturnStatusPoolPtr QuorFileRW::WriteValue(const void* buffer, std::uint32_t& count) {
    std::uint32_t put = 0;
    ReturnStatusPoolPtr status = Write(buffer, count, put);
    if (!status.IsSuccess())
        return status;
    if (put < count) {
        count = put;
        // count now holds the bytes put; the status argument is the last error rather than that
        // count.
        return MakeIOStatus(ShortWrite, GetLastError());
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorFileRW::SetSize(std::uint32_t size) {
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    ReturnStatusPoolPtr status = DropReadAhead();
    if (!status.IsSuccess())
        return status;
    std::uint32_t remembered = 0;
    // After the drop, GetPosition reports the plain file pointer.
    status = GetPosition(remembered);
    if (!status.IsSuccess())
        return status;
    if (!MoveTo(handle, size) || !SetEndOfFile(handle))
        return LastErrorStatus();
    // With position 100, SetSize(200) moves back to 100. SetSize(50) leaves the pointer at 50,
    // where SetEndOfFile put it.
    if (remembered < size && !MoveTo(handle, remembered))
        return LastErrorStatus();
    return SuccessStatus();
}

} // namespace QuorIO
