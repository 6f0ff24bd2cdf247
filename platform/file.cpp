#include "platform/file.h"
#include "platform/internal/KernelObject.h"
#include "platform/text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

class FileObject final : public KernelObject {
public:
    FileObject(int descriptor, bool read, bool write, std::uint64_t size)
        : fd(descriptor), canRead(read), canWrite(write), sizeAtOpen(size) {}
    ~FileObject() override { ::close(fd); }

    const int fd;
    const bool canRead;
    const bool canWrite;
    const std::uint64_t sizeAtOpen;
};

// The Win32 code for an errno; ioError is the code for EIO in this context.
DWORD ToWin32Error(int error, DWORD ioError = ERROR_GEN_FAILURE) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO: // a pipe without a reader, a socket or a missing device: not a file
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ETXTBSY:
    case EBUSY:
        return ERROR_SHARING_VIOLATION;
    case EFBIG:
    case EOVERFLOW:
        return ERROR_FILE_TOO_LARGE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EIO:
        return ioError;
    default:
        return ERROR_GEN_FAILURE;
    }
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Case folding as Windows compares names, for the letters of Windows-1252.
wchar_t FoldCase(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return c + 0x20;
    switch (c) {
    case 0x0160:
    case 0x0152:
    case 0x017D:
        return c + 1;
    case 0x0178:
        return 0xFF;
    default:
        return c;
    }
}

std::wstring FoldedName(const std::string& utf8) {
    std::wstring name = Utf8ToWide(utf8);
    std::transform(name.begin(), name.end(), name.begin(), FoldCase);
    return name;
}

// A folder's entries by folded name, each the first in byte order of the names that fold alike.
using FoldedEntries = std::map<std::wstring, std::string>;

// Lists the folder, calling take with each entry's name; false when it cannot be opened.
template <class Take> bool ListFolder(const std::string& folder, Take take) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return false;
    while (const dirent* entry = ::readdir(listing))
        take(std::string(entry->d_name));
    ::closedir(listing);
    return true;
}

// The listings the calling thread's look-ups share, when a scope made them current.
thread_local FolderListings* currentListings = nullptr;

// The entry of a folder whose name equals name without regard to case (the first in byte
// order when several do).
std::optional<std::string> FindEntry(const std::string& folder, const std::string& name) {
    if (currentListings != nullptr) {
        std::string found = currentListings->FindEntry(folder, name);
        return found.empty() ? std::nullopt : std::optional<std::string>(std::move(found));
    }
    const std::wstring wanted = FoldedName(name);
    std::optional<std::string> found;
    const bool listed = ListFolder(folder, [&](std::string candidate) {
        if (FoldedName(candidate) == wanted && (!found || candidate < *found))
            found = std::move(candidate);
    });
    return listed ? found : std::nullopt;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Replaces each missing component by an existing one that differs only in case.
std::string ResolveCase(const std::string& path) {
    if (path.empty() || Exists(path))
        return path;
    std::string current = path.front() == '/' ? "/" : "";
    bool resolving = true;
    for (const std::string& part : SplitComponents(path)) {
        std::string candidate = JoinPath(current, part);
        if (resolving && !Exists(candidate)) {
            auto match = part == "." || part == ".." ? std::nullopt : FindEntry(current, part);
            if (match)
                candidate = JoinPath(current, *match);
            else
                resolving = false;
        }
        current = std::move(candidate);
    }
    if (path.back() == '/' && !current.empty() && current.back() != '/')
        current += '/';
    return current;
}

// A missing file is ERROR_FILE_NOT_FOUND only when its folder exists.
DWORD MissingEntryError(const std::string& native) {
    std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    std::string folder = slash == 0 ? "/" : native.substr(0, slash);
    return IsFolder(folder) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::optional<int> OpenFlags(DWORD disposition, bool read, bool write) {
    int flags = O_CLOEXEC | O_NONBLOCK; // opening a pipe named like a file must not wait
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        if (!write)
            return std::nullopt;
        flags |= O_TRUNC;
        break;
    default:
        return std::nullopt;
    }
    if (write || (flags & O_TRUNC))
        flags |= read || !write ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    return flags;
}

// A folder is never a file. Only a regular file is read: a pipe, device or socket could keep
// a reader waiting for ever. Devices stay writable (a full disk is tested on one).
bool IsOpenableEntry(const struct stat& info, bool read) {
    if (S_ISDIR(info.st_mode))
        return false;
    return !read || S_ISREG(info.st_mode);
}

// A file object is no other object's base, so its exact type tells it.
std::shared_ptr<FileObject> LookupFile(HANDLE file) {
    std::shared_ptr<KernelObject> object = LookupObject(file);
    if (object && typeid(*object) == typeid(FileObject))
        return std::static_pointer_cast<FileObject>(std::move(object));
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
}

// The file a read or write goes to: null, with the last error set, when the handle names no
// file, the arguments are bad or the file was not opened for that access.
std::shared_ptr<FileObject> FileForTransfer(HANDLE file, bool badArguments,
                                            const bool FileObject::*access) {
    auto object = LookupFile(file);
    if (!object)
        return {};
    if (badArguments) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    if (!((*object).*access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return object;
}

// The position a move lands on, or nullopt with the last error set.
std::optional<std::int64_t> MoveTarget(const FileObject& object, std::int64_t distance,
                                       DWORD moveMethod) {
    std::int64_t origin = 0;
    if (moveMethod == FILE_CURRENT) {
        origin = ::lseek(object.fd, 0, SEEK_CUR);
    } else if (moveMethod == FILE_END) {
        struct stat info;
        origin = ::fstat(object.fd, &info) == 0 ? info.st_size : -1;
    } else if (moveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    if (origin < 0) {
        SetLastError(ToWin32Error(errno));
        return std::nullopt;
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(origin, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return std::nullopt;
    }
    return target;
}

// Reads up to count bytes until the end of the file, retrying interrupted reads; readSome(done,
// n) reads at most n bytes to the buffer's byte done. The bytes read are answered on failure too.
template <class ReadSome> BOOL ReadUntilDone(DWORD count, DWORD* bytesRead, ReadSome readSome) {
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = readSome(done, std::min<DWORD>(count - done, INT_MAX));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (bytesRead)
                *bytesRead = done;
            SetLastError(ToWin32Error(errno, ERROR_READ_FAULT));
            return FALSE;
        }
        if (n == 0)
            break; // the end of the file
        done += static_cast<DWORD>(n);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

} // namespace

// A folder of a PathLookup: its entries by exact and by folded name, the entries already
// visited below it, and while it is among the last ones used a descriptor of it, so that its
// entries are reached without walking the whole path again.
struct PathLookup::Folder {
    Folder(Folder* above, std::string entry, std::string path)
        : parent(above), name(std::move(entry)), native(std::move(path)) {}

    Folder* parent;
    std::string name;
    std::string native;
    int descriptor = -1;
    bool listed = false;
    bool readable = false;
    std::map<std::string, unsigned char> names; // entry name -> d_type
    std::map<std::wstring, std::string> byFoldedName;
    std::map<std::string, std::unique_ptr<Folder>> children;
};

namespace {

// The most folder descriptors a lookup keeps open.
constexpr std::size_t kOpenFolderLimit = 16;

} // namespace

PathLookup::PathLookup()
    : root(std::make_unique<Folder>(nullptr, "/", "/")),
      relative(std::make_unique<Folder>(nullptr, ".", "")) {}

PathLookup::~PathLookup() {
    for (Folder* folder : openFolders)
        ::close(folder->descriptor);
}

int PathLookup::Open(Folder& folder) {
    if (folder.descriptor >= 0)
        return folder.descriptor;
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    if (folder.parent != nullptr && folder.parent->descriptor >= 0)
        folder.descriptor = ::openat(folder.parent->descriptor, folder.name.c_str(), flags);
    else
        folder.descriptor = ::open(folder.native.empty() ? "." : folder.native.c_str(), flags);
    if (folder.descriptor < 0)
        return -1;
    openFolders.push_back(&folder);
    if (openFolders.size() > kOpenFolderLimit) {
        Folder* oldest = openFolders.front();
        openFolders.pop_front();
        ::close(oldest->descriptor);
        oldest->descriptor = -1;
    }
    return folder.descriptor;
}

bool PathLookup::List(Folder& folder) {
    if (folder.listed)
        return folder.readable;
    folder.listed = true;
    const int descriptor = Open(folder);
    const int own = descriptor < 0 ? -1 : ::dup(descriptor); // closedir closes it
    DIR* listing = own < 0 ? nullptr : ::fdopendir(own);
    if (listing == nullptr) {
        if (own >= 0)
            ::close(own);
        return folder.readable = false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        folder.names.emplace(name, entry->d_type);
        const std::wstring folded = FoldedName(name);
        auto known = folder.byFoldedName.find(folded);
        if (known == folder.byFoldedName.end() || name < known->second)
            folder.byFoldedName[folded] = name;
    }
    ::closedir(listing);
    return folder.readable = true;
}

// What access(F_OK) answers for an entry of the folder: a link exists only when what it names
// does.
bool PathLookup::Reachable(Folder& folder, const std::string& name) {
    const int descriptor = Open(folder);
    if (descriptor >= 0)
        return ::faccessat(descriptor, name.c_str(), F_OK, 0) == 0;
    return ::access(JoinPath(folder.native, name).c_str(), F_OK) == 0;
}

// The entry of the folder named like name without regard to case, or null when none exists.
PathLookup::Folder* PathLookup::Child(Folder& folder, const std::string& name) {
    std::string actual = name;
    if (name == "." || name == "..") {
        if (!Reachable(folder, name))
            return nullptr;
    } else if (!List(folder)) {
        // A folder that may be passed but not listed: only the exact name is known.
        if (!Reachable(folder, name))
            return nullptr;
    } else {
        if (folder.names.count(name) == 0) {
            auto folded = folder.byFoldedName.find(FoldedName(name));
            if (folded == folder.byFoldedName.end())
                return nullptr;
            actual = folded->second;
        }
        const unsigned char type = folder.names[actual];
        if ((type == DT_LNK || type == DT_UNKNOWN) && !Reachable(folder, actual))
            return nullptr;
    }
    auto& child = folder.children[actual];
    if (!child)
        child = std::make_unique<Folder>(&folder, actual, JoinPath(folder.native, actual));
    return child.get();
}

bool PathLookup::Exists(const std::wstring& path) {
    std::string& native = converted; // keeps its room from one path to the next
    if (path.empty() || path.find(L'\0') != std::wstring::npos || !WideToUtf8(path, native))
        return false;
    std::replace(native.begin(), native.end(), '\\', '/');
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return Resolve(native) != nullptr;
}

bool PathLookup::ResumeFromLast(const std::string& native) {
    const std::size_t limit = std::min(native.size(), lastPath.size());
    const auto differ = std::mismatch(native.begin(), native.begin() + limit, lastPath.begin());
    const auto shared = static_cast<std::size_t>(differ.first - native.begin());
    // A prefix ending where the new path has a separator or ends is one of its own.
    auto endsComponent = [&](std::size_t end) {
        return end < shared || (end == shared && (end == native.size() || native[end] == '/'));
    };
    while (!lastSteps.empty() && !endsComponent(lastSteps.back().end))
        lastSteps.pop_back();
    const bool missing = lastMissing != std::string::npos && endsComponent(lastMissing);
    if (!missing) {
        lastPath = native;
        lastMissing = std::string::npos;
    }
    return missing;
}

PathLookup::Folder* PathLookup::Resolve(const std::string& native) {
    if (ResumeFromLast(native))
        return nullptr;
    Folder* folder = native.front() == '/' ? root.get() : relative.get();
    std::size_t at = 0;
    if (!lastSteps.empty()) {
        folder = lastSteps.back().folder;
        at = lastSteps.back().end;
    }
    while (at < native.size()) {
        if (native[at] == '/') { // empty components stay in the folder
            ++at;
            continue;
        }
        const std::size_t end = std::min(native.find('/', at), native.size());
        folder = Child(*folder, native.substr(at, end - at));
        if (folder == nullptr) {
            lastMissing = end;
            return nullptr;
        }
        lastSteps.push_back(Step{end, folder});
        at = end;
    }
    return folder;
}

// The path with forward slashes, its letters as given.
bool NativeSpelling(const std::wstring& path, std::string& native) {
    native.clear();
    if (path.find(L'\0') != std::wstring::npos || !WideToUtf8(path, native)) {
        native.clear();
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    std::replace(native.begin(), native.end(), '\\', '/');
    return true;
}

namespace {

// NativeSpelling of a name given as a pointer; a name of ASCII letters only is copied across
// without a wide string made of it first.
bool NativeSpellingOf(LPCWSTR name, std::string& native) {
    std::size_t length = 0;
    while (name[length] != 0 && static_cast<std::uint32_t>(name[length]) < 0x80)
        ++length;
    if (name[length] != 0)
        return NativeSpelling(name, native);
    native.resize(length);
    for (std::size_t i = 0; i < length; ++i)
        native[i] = name[i] == L'\\' ? '/' : static_cast<char>(name[i]);
    return true;
}

} // namespace

struct FolderListings::State {
    std::mutex mutex;
    std::map<std::string, std::optional<FoldedEntries>> folders; // none: not listable
};

FolderListings::FolderListings() : state(std::make_unique<State>()) {}

FolderListings::~FolderListings() = default;

std::string FolderListings::FindEntry(const std::string& folder, const std::string& name) {
    std::lock_guard guard(state->mutex);
    auto known = state->folders.find(folder);
    if (known == state->folders.end()) {
        FoldedEntries entries;
        const bool listed = ListFolder(folder, [&](std::string candidate) {
            auto [entry, added] = entries.emplace(FoldedName(candidate), candidate);
            if (!added && candidate < entry->second)
                entry->second = std::move(candidate);
        });
        known = state->folders
                    .emplace(folder, listed ? std::optional<FoldedEntries>(std::move(entries))
                                            : std::nullopt)
                    .first;
    }
    if (!known->second)
        return {};
    auto entry = known->second->find(FoldedName(name));
    return entry == known->second->end() ? std::string() : entry->second;
}

FolderListingScope::FolderListingScope(FolderListings& listings) : previous(currentListings) {
    currentListings = &listings;
}

FolderListingScope::~FolderListingScope() {
    currentListings = previous;
}

bool NativePath(const std::wstring& path, std::string& native) {
    if (!NativeSpelling(path, native))
        return false;
    native = ResolveCase(native);
    return true;
}

bool FileSizeAtOpen(HANDLE file, std::uint64_t& size) {
    auto object = LookupFile(file);
    if (!object)
        return false;
    size = object->sizeAtOpen;
    SetLastError(ERROR_SUCCESS);
    return true;
}

BOOL ReadFileAt(HANDLE file, std::uint64_t offset, LPVOID buffer, DWORD count, DWORD* bytesRead) {
    if (bytesRead)
        *bytesRead = 0;
    const bool badArguments =
        (buffer == nullptr && count > 0) || offset > static_cast<std::uint64_t>(INT64_MAX);
    auto object = FileForTransfer(file, badArguments, &FileObject::canRead);
    if (!object)
        return FALSE;
    auto* bytes = static_cast<char*>(buffer);
    const int fd = object->fd;
    if (!ReadUntilDone(count, bytesRead, [&](DWORD done, DWORD n) {
            return ::pread(fd, bytes + done, n, static_cast<off_t>(offset + done));
        }))
        return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

} // namespace platform

using namespace platform;

HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD, SECURITY_ATTRIBUTES*,
                   DWORD creationDisposition, DWORD, HANDLE) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string native;
    if (!NativeSpellingOf(fileName, native))
        return INVALID_HANDLE_VALUE;
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    const bool write =
        (desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    auto flags = OpenFlags(creationDisposition, read, write);
    if (!flags) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // An existing file opens under its spelling as given, which is then its own; otherwise
    // the letters are matched to the entries on disk first.
    int fd = creationDisposition == OPEN_EXISTING ? ::open(native.c_str(), *flags, 0666) : -1;
    if (fd < 0) {
        native = ResolveCase(native);
        fd = ::open(native.c_str(), *flags, 0666);
    }
    if (fd < 0) {
        int error = errno;
        SetLastError(error == ENOENT ? MissingEntryError(native) : ToWin32Error(error));
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !IsOpenableEntry(info, read)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Reads of a regular file never block, whatever the flag says.
    if (!S_ISREG(info.st_mode))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    HANDLE handle = RegisterObject(
        std::make_shared<FileObject>(fd, read, write, static_cast<std::uint64_t>(info.st_size)));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* overlapped) {
    if (bytesRead)
        *bytesRead = 0;
    const bool badArguments = overlapped != nullptr || (buffer == nullptr && count > 0);
    auto object = FileForTransfer(file, badArguments, &FileObject::canRead);
    if (!object)
        return FALSE;
    auto* bytes = static_cast<char*>(buffer);
    const int fd = object->fd;
    return ReadUntilDone(count, bytesRead,
                         [&](DWORD done, DWORD n) { return ::read(fd, bytes + done, n); });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* bytesWritten,
               OVERLAPPED* overlapped) {
    if (bytesWritten)
        *bytesWritten = 0;
    const bool badArguments = overlapped != nullptr || (buffer == nullptr && count > 0);
    auto object = FileForTransfer(file, badArguments, &FileObject::canWrite);
    if (!object)
        return FALSE;
    auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::write(object->fd, bytes + done, std::min<DWORD>(count - done, INT_MAX));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (bytesWritten)
                *bytesWritten = done;
            SetLastError(n == 0 ? ERROR_WRITE_FAULT : ToWin32Error(errno, ERROR_WRITE_FAULT));
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    auto object = LookupFile(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    std::int64_t move = distance;
    if (distanceHigh != nullptr)
        move = static_cast<std::int64_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
            static_cast<std::uint32_t>(distance));
    auto target = MoveTarget(*object, move, moveMethod);
    if (!target)
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh == nullptr && *target > static_cast<std::int64_t>(UINT32_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER); // the answer could not hold the position
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(object->fd, *target, SEEK_SET) < 0) {
        SetLastError(ToWin32Error(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(*target) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(*target);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    auto object = LookupFile(file);
    if (!object || information == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    struct stat info;
    if (::fstat(object->fd, &info) != 0) {
        SetLastError(ToWin32Error(errno));
        return FALSE;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    auto index = static_cast<std::uint64_t>(info.st_ino);
    information->dwVolumeSerialNumber = static_cast<DWORD>(info.st_dev);
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size);
    information->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
    information->nFileIndexHigh = static_cast<DWORD>(index >> 32);
    information->nFileIndexLow = static_cast<DWORD>(index);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    auto object = LookupFile(file);
    if (!object)
        return INVALID_FILE_SIZE;
    struct stat info;
    if (::fstat(object->fd, &info) != 0) {
        SetLastError(ToWin32Error(errno));
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (sizeHigh != nullptr)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
    auto object = LookupFile(file);
    if (!object)
        return FALSE;
    if (!object->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t position = ::lseek(object->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->fd, position) != 0) {
        SetLastError(ToWin32Error(errno, ERROR_WRITE_FAULT));
        return FALSE;
    }
    return TRUE;
}
