/*
 * Reads compressed bytes from a Windows file handle or from a borrowed stream: OpenFile refuses
 * while a stream is attached, and AttachStream while a file is open. With a stream, positions and
 * the length count from where the stream stood when attached; with a file they are the file's own.
 * Failures come back as 0 from Read and -1 from GetPosition and GetLength, and Seek checks its
 * target against GetLength before moving.
 */
#include "imaging/jpeg2000/CompressedSource.h"
#include "platform/file.h"

#include <climits>

namespace QVTJPEG2000Internal {

CompressedSource::~CompressedSource() {
    Close();
}

bool CompressedSource::OpenFile(const std::wstring& path) {
    if (stream != nullptr || HasFile())
        return false;
    // CreateFileW answers INVALID_HANDLE_VALUE when it fails, which is what HasFile tests.
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return HasFile();
}

bool CompressedSource::AttachStream(QuorIO::QuorIOBase* newStream) {
    if (HasFile() || newStream == nullptr || !newStream->IsOpen() || !newStream->CanRead())
        return false;
    stream = newStream;
    std::uint32_t position = 0;
    const bool known = stream->GetPosition(position).IsSuccess();
    // A position that cannot be had or exceeds INT32_MAX makes the base 0, the stream's start.
    base = known && position <= static_cast<std::uint32_t>(INT32_MAX)
               ? static_cast<std::int32_t>(position)
               : 0;
    return true;
}

bool CompressedSource::Close() {
    if (HasFile()) {
        // After Close, HasFile is false, so Read, Seek and the position calls turn to the stream,
        // or fail when none is attached.
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    return true;
}

int CompressedSource::GetCapabilities() const {
    return CanReadSequentially | CanSeek;
}

int CompressedSource::Read(BYTE* buffer, int count) {
    if (buffer == nullptr || count <= 0)
        return 0;
    if (HasFile()) {
        DWORD got = 0;
        // ReadFile succeeds with 0 bytes at the end of the file, so the end and a failure both
        // come back as 0.
        if (!ReadFile(file, buffer, static_cast<DWORD>(count), &got, nullptr))
            return 0;
        return static_cast<int>(got);
    }
    if (stream != nullptr) {
        // A plain read, so that the last bytes before the end arrive as a short read.
        std::uint32_t got = 0;
        if (!stream->Read(buffer, static_cast<std::uint32_t>(count), got).IsSuccess())
            return 0;
        // A count reported larger than the request is answered as 0.
        return got <= static_cast<std::uint32_t>(count) ? static_cast<int>(got) : 0;
    }
    return 0;
}

bool CompressedSource::Seek(std::int64_t offset) {
    if (offset < 0)
        return false;
    const std::int64_t length = GetLength();
    if (length < 0 || offset > length)
        return false; // a growable stream must not grow by being read
    if (HasFile()) {
        // SetFilePointer takes the 64-bit offset as a low part and a high part through high; the
        // low part can equal INVALID_SET_FILE_POINTER on success, so only a last error set by the
        // call marks failure, which is why it is cleared first.
        LONG high = static_cast<LONG>(offset >> 32);
        SetLastError(ERROR_SUCCESS);
        const DWORD low =
            SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
        return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
    }
    if (stream != nullptr) {
        const std::int64_t target = offset + base;
        if (target > INT32_MAX)
            return false;
        return stream->Seek(QuorIO::SeekBegin, static_cast<std::int32_t>(target)).IsSuccess();
    }
    return false;
}

std::int64_t CompressedSource::GetPosition() {
    if (HasFile()) {
        LONG high = 0;
        SetLastError(ERROR_SUCCESS);
        const DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
        if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
            return -1;
        // Example: high 1 and low 16 give 4294967312.
        return (static_cast<std::int64_t>(high) << 32) | low;
    }
    if (stream != nullptr) {
        std::uint32_t position = 0;
        if (!stream->GetPosition(position).IsSuccess())
            return -1;
        // Example: a stream now at 1500 that was attached at 1000 reports 500.
        return static_cast<std::int64_t>(position) - base;
    }
    return -1;
}

std::int64_t CompressedSource::GetLength() {
    if (HasFile()) {
        DWORD high = 0;
        SetLastError(ERROR_SUCCESS);
        const DWORD low = GetFileSize(file, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
            return -1;
        return (static_cast<std::int64_t>(high) << 32) | low;
    }
    if (stream != nullptr) {
        std::uint32_t size = 0;
        // A stream shorter than the base has no image bytes and answers -1.
        if (!stream->GetSize(size).IsSuccess() || size < static_cast<std::uint32_t>(base))
            return -1;
        return static_cast<std::int64_t>(size) - base;
    }
    return -1;
}

} // namespace QVTJPEG2000Internal
