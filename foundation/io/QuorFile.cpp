/*
 * Presents a Win32 file handle as a read-only byte stream that refuses files of 4 GiB or more.
 * Line reads go through a 4096-byte read-ahead block filled by FillReadAhead. Block reads use that
 * block only while it holds enough bytes. Seek, GetHandle, and Read calls that must reach the file
 * first call DropReadAhead, which moves the file pointer back over the unread bytes so the handle
 * agrees with the stream's position. Open must succeed before any read, position or size call;
 * without a handle those calls answer NotOpened.
 */
#include "foundation/io/QuorFile.h"

#include "platform/file.h"

#include <cstring>
#include <new>

namespace QuorIO {
namespace {

// Rights a read-only file never asks for.
constexpr std::uint32_t kWriteRights =
    READ_CONTROL | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA | FILE_APPEND_DATA | FILE_WRITE_DATA;
// The build fails if the platform's constants combine to a different mask than this value.
static_assert(kWriteRights == 0x20116);

// Wraps the thread's last Win32 error as RequestFailed, so it must run directly after the failing
// call, before anything else can overwrite that error.
ReturnStatusPoolPtr LastErrorStatus() {
    return MakeIOStatus(RequestFailed, GetLastError());
}

// Runs the operation and turns any exception that escapes it into an ExceptionCaught status, so no
// exception crosses the stream interface from these bodies.
template <class Operation> ReturnStatusPoolPtr Guarded(Operation operation) {
    try {
        return operation();
    } catch (...) {
        return MakeIOStatus(ExceptionCaught);
    }
}

} // namespace

// shareMode keeps its in-class value 0, so the file is opened with no sharing unless SetShareMode
// changes it.
QuorFile::QuorFile()
    : handle(INVALID_HANDLE_VALUE), creationDisposition(OPEN_EXISTING),
      flagsAndAttributes(FILE_ATTRIBUTE_NORMAL) {
    access = GENERIC_READ;
}

QuorFile::~QuorFile() {
    // A destructor cannot return Close's status, so ReleaseHandle closes without reporting.
    ReleaseHandle();
}

bool QuorFile::CanRead() const {
    return true;
}

bool QuorFile::CanWrite() const {
    return false;
}

ReturnStatusPoolPtr QuorFile::Open() {
    // Write bits are masked out of whatever access was set, so GENERIC_READ | FILE_WRITE_DATA
    // opens with GENERIC_READ alone.
    return OpenWithAccess(access & ~kWriteRights);
}

ReturnStatusPoolPtr QuorFile::OpenWithAccess(std::uint32_t desiredAccess) {
    // This check runs before ReleaseHandle, so a missing path leaves an already held handle open.
    if (path.empty())
        return MakeIOStatus(PathNotSpecified);
    return Guarded([&] {
        // A reopen first drops the old handle and its buffered bytes; if CreateFileW then fails,
        // the stream is left closed.
        ReleaseHandle();
        HANDLE opened = CreateFileW(path.c_str(), desiredAccess, shareMode, nullptr,
                                    creationDisposition, flagsAndAttributes, nullptr);
        if (opened == INVALID_HANDLE_VALUE)
            return LastErrorStatus();
        std::uint64_t size = 0;
        DWORD error = platform::FileSizeAtOpen(opened, size) ? ERROR_SUCCESS : GetLastError();
        // A size of exactly UINT32_MAX is accepted; one byte more is refused, because positions
        // and sizes must fit 32 bits.
        if (error == ERROR_SUCCESS && size > UINT32_MAX)
            error = ERROR_FILE_TOO_LARGE; // positions and sizes are 32-bit
        if (error != ERROR_SUCCESS) {
            // The new handle is closed on any size failure, so a refused open holds nothing and
            // the stream stays closed.
            CloseHandle(opened);
            return MakeIOStatus(RequestFailed, error);
        }
        handle = opened;
        sizeAtOpen = static_cast<std::uint32_t>(size);
        return SuccessStatus();
    });
}

ReturnStatusPoolPtr QuorFile::Close() {
    // The read-ahead is emptied even when no handle is held.
    ForgetReadAhead();
    if (handle == INVALID_HANDLE_VALUE)
        return SuccessStatus();
    return Guarded([&] {
        BOOL closed = CloseHandle(handle);
        // The error is read right after CloseHandle. The handle is marked invalid whether or not
        // the close succeeded, so a failed close is never retried.
        DWORD error = GetLastError();
        handle = INVALID_HANDLE_VALUE;
        if (!closed)
            return MakeIOStatus(RequestFailed, error);
        return SuccessStatus();
    });
}

void QuorFile::ReleaseHandle() {
    ForgetReadAhead();
    if (handle == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

bool QuorFile::IsOpen() const {
    return handle != INVALID_HANDLE_VALUE;
}

ReturnStatusPoolPtr QuorFile::Read(void* buffer, std::uint32_t count, std::uint32_t& got) {
    got = 0;
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    // With 4096 bytes buffered and 100 consumed, 3996 are unread. A Read of 200 copies bytes 100
    // to 299 and moves readAheadNext to 300 without a system call. A Read of 4000 goes to the
    // file.
    const std::uint32_t unread = readAheadEnd - readAheadNext;
    if (unread > 0 && count <= unread) {
        std::memcpy(buffer, readAhead.get() + readAheadNext, count);
        readAheadNext += count;
        got = count;
        return SuccessStatus();
    }
    return Guarded([&] {
        // Moving back over the unread bytes makes the direct ReadFile continue at the stream's
        // position rather than at the end of the buffered block.
        ReturnStatusPoolPtr dropped = DropReadAhead();
        if (!dropped.IsSuccess())
            return dropped;
        DWORD read = 0;
        // End of file or a zero count gives success with got 0; ReadValue turns a got below count
        // into ShortRead.
        if (!ReadFile(handle, buffer, count, &read, nullptr))
            return LastErrorStatus();
        got = read;
        return SuccessStatus();
    });
}

ReturnStatusPoolPtr QuorFile::ReadLineCharacter(void* buffer, std::uint32_t& count) {
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    // The buffer is made only on the first line read. Because nothrow is used, an allocation
    // failure falls back to unbuffered reads instead of throwing.
    if (!readAhead) {
        readAhead.reset(new (std::nothrow) std::uint8_t[ReadAheadSize]);
        if (!readAhead)
            return ReadValue(buffer, count); // unbuffered, a character per call
    }
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t got = 0;
    while (got < count) {
        if (readAheadNext == readAheadEnd) {
            ReturnStatusPoolPtr status = FillReadAhead();
            if (!status.IsSuccess())
                return status;
            // readAheadEnd now holds the bytes ReadFile returned, so zero means nothing was left
            // in the file.
            if (readAheadEnd == 0)
                break; // the end of the file
        }
        bytes[got++] = readAhead[readAheadNext++];
    }
    // For example, count 2 with one byte left copies that byte, sets count to 1 and answers
    // ShortRead with 1; ReadLine treats this as the end of the data.
    if (got < count) {
        count = got;
        return MakeIOStatus(ShortRead, got);
    }
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorFile::FillReadAhead() {
    return Guarded([&] {
        // The indices are reset before reading, so a failed ReadFile leaves an empty buffer rather
        // than stale bytes. This is only called when every buffered byte was consumed, so nothing
        // unread is lost.
        ForgetReadAhead();
        DWORD read = 0;
        if (!ReadFile(handle, readAhead.get(), ReadAheadSize, &read, nullptr))
            return LastErrorStatus();
        readAheadEnd = read;
        return SuccessStatus();
    });
}

ReturnStatusPoolPtr QuorFile::DropReadAhead() const {
    // The unread count must be taken before ForgetReadAhead zeroes both indices.
    const std::uint32_t unread = readAheadEnd - readAheadNext;
    ForgetReadAhead();
    if (unread == 0 || handle == INVALID_HANDLE_VALUE)
        return SuccessStatus();
    // With readAheadEnd 4096 and readAheadNext 100, the file moves back 3996 bytes. The buffer is
    // already emptied even if this move fails. The method can be const because both indices are
    // mutable.
    DWORD low = SetFilePointer(handle, -static_cast<LONG>(unread), nullptr, FILE_CURRENT);
    // A failure is taken only when the sentinel comes with a nonzero last error.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return LastErrorStatus();
    return SuccessStatus();
}

void QuorFile::ForgetReadAhead() const {
    readAheadNext = 0;
    readAheadEnd = 0;
}

// Built on Read, so a value that fits in the unread read-ahead is served from it.
ReturnStatusPoolPtr QuorFile::ReadValue(void* buffer, std::uint32_t& count) {
    std::uint32_t got = 0;
    ReturnStatusPoolPtr status = Read(buffer, count, got);
    if (!status.IsSuccess())
        return status;
    if (got < count) {
        count = got;
        return MakeIOStatus(ShortRead, got);
    }
    return SuccessStatus();
}

bool QuorFile::CanReadAt() const {
    return true;
}

ReturnStatusPoolPtr QuorFile::ReadValueAt(std::uint32_t offset, void* buffer,
                                          std::uint32_t& count) {
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    return Guarded([&] {
        DWORD read = 0;
        // A short result sets count to the bytes read and answers ShortRead. The read-ahead
        // indices are not touched.
        if (!platform::ReadFileAt(handle, offset, buffer, count, &read))
            return LastErrorStatus();
        if (read < count) {
            count = read;
            return MakeIOStatus(ShortRead, read);
        }
        return SuccessStatus();
    });
}

ReturnStatusPoolPtr QuorFile::Write(const void*, std::uint32_t, std::uint32_t& put) {
    put = 0;
    return MakeIOStatus(NotSupported);
}

ReturnStatusPoolPtr QuorFile::WriteValue(const void*, std::uint32_t&) {
    return MakeIOStatus(NotSupported);
}

ReturnStatusPoolPtr QuorFile::GetPosition(std::uint32_t& position) {
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    LONG high = 0;
    // A zero move relative to FILE_CURRENT only queries the pointer; high receives the upper 32
    // bits.
    DWORD low = SetFilePointer(handle, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return LastErrorStatus();
    if (high != 0)
        return MakeIOStatus(RequestFailed, ERROR_FILE_TOO_LARGE);
    // For example, after a 4096-byte fill with 100 bytes consumed, the pointer is 4096 and this
    // reports 4096 - 3996 = 100.
    position = low - (readAheadEnd - readAheadNext); // the file stands past the unread bytes
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorFile::Seek(SeekOrigin origin, std::int32_t offset) {
    // The origin is checked before the handle, so a bad origin answers InvalidParameter even on a
    // closed stream.
    if (origin != SeekBegin && origin != SeekCurrent && origin != SeekEnd)
        return MakeIOStatus(InvalidParameter);
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    static_assert(FILE_BEGIN == SeekBegin && FILE_CURRENT == SeekCurrent && FILE_END == SeekEnd);
    // Dropping first makes SeekCurrent count from the stream's position: at 100 of a 4096-byte
    // block, +10 lands at 110, not 4106.
    ReturnStatusPoolPtr dropped = DropReadAhead();
    if (!dropped.IsSuccess())
        return dropped;
    // Without a high half a target outside 0 to 4 GiB - 1 fails and the position stays.
    DWORD low = SetFilePointer(handle, offset, nullptr, static_cast<DWORD>(origin));
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return LastErrorStatus();
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorFile::GetSize(std::uint32_t& size) {
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    DWORD high = 0;
    // This asks for the current size, which can differ from sizeAtOpen if the file changed since
    // Open.
    DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return LastErrorStatus();
    if (high != 0)
        return MakeIOStatus(RequestFailed, ERROR_FILE_TOO_LARGE);
    size = low;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorFile::SetSize(std::uint32_t) {
    return MakeIOStatus(NotSupported);
}

ReturnStatusPoolPtr QuorFile::GetHandle(HANDLE& out) const {
    // out is set before the check, so a closed stream hands back INVALID_HANDLE_VALUE along with
    // NotOpened.
    out = handle;
    if (handle == INVALID_HANDLE_VALUE)
        return MakeIOStatus(NotOpened);
    return DropReadAhead(); // whoever uses the handle finds it at the stream's position
}

ReturnStatusPoolPtr QuorFile::SetCreationDisposition(std::uint32_t value) {
    // These setters only record values; they take effect at the next Open, and a held handle is
    // unaffected.
    creationDisposition = value;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorFile::SetFlagsAndAttributes(std::uint32_t value) {
    flagsAndAttributes = value;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorFile::SetShareMode(std::uint32_t value) {
    shareMode = value;
    return SuccessStatus();
}

} // namespace QuorIO

// Answers an empty pointer when allocation throws bad_alloc or SetAccess reports failure.
std::shared_ptr<QuorIO::QuorIOBase> CreateReadOnlyFile() {
    try {
        auto file = std::make_shared<QuorIO::QuorFile>();
        if (!file->SetAccess(GENERIC_READ).IsSuccess())
            return nullptr;
        return file;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
