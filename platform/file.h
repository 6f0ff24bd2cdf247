// Files: CreateFileW, ReadFile, WriteFile, SetFilePointer, GetFileSize, SetEndOfFile; the
// existence test is _waccess in platform/crt.h.
//
// A file is an entry of the handle table, so CloseHandle closes it. Paths accept '\' and '/'
// as separators and reach the operating system in UTF-8; a path that does not exist as
// written is looked up component by component without regard to case, as on Windows.
// Only a regular file opens for reading: a pipe, device or socket is refused at once,
// without waiting on it, and a folder never opens. Failures set the Win32 error codes: a
// missing file 2, a missing folder 3, no permission, a folder or (for reading) an entry that
// is not a regular file 5.
#pragma once

#include "platform/kernel.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
inline constexpr DWORD GENERIC_ALL = 0x10000000u;

inline constexpr DWORD FILE_READ_DATA = 0x0001u;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002u;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004u;
inline constexpr DWORD FILE_WRITE_EA = 0x0010u;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100u;
inline constexpr DWORD READ_CONTROL = 0x00020000u;

inline constexpr DWORD FILE_SHARE_READ = 0x1u;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2u;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4u;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_WRITE_FAULT = 29;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_FILE_TOO_LARGE = 223;

struct OVERLAPPED;

// Opens or creates a file. Share modes, security attributes, flags and the template are
// accepted and not enforced. Answers INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);

// Reads until count bytes are in or the end of the file is met (bytesRead 0 at the end).
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, DWORD* bytesRead, OVERLAPPED* overlapped);
// Writes all count bytes unless the system refuses; bytesWritten tells how many went out.
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, DWORD* bytesWritten,
               OVERLAPPED* overlapped);

// Moves the file position and answers its low 32 bits. Without distanceHigh the distance is
// a signed 32-bit value and a target that does not fit in 32 bits fails; with it the two form
// a signed 64-bit distance and the high half of the new position is stored back. A target
// before the start fails with ERROR_NEGATIVE_SEEK. Success sets the last error to 0, so a
// position of 0xFFFFFFFF can be told from INVALID_SET_FILE_POINTER.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
// The size's low 32 bits, its high half in sizeHigh when given; success sets the last error 0.
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
// Cuts or extends the file at its current position (extension reads as zeros).
BOOL SetEndOfFile(HANDLE file);

// What identifies an open file: two handles with the same volume serial number and file index
// reach the same file, whatever the paths they were opened by.
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwVolumeSerialNumber;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD nNumberOfLinks;
    DWORD nFileIndexHigh;
    DWORD nFileIndexLow;
};
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information);

namespace platform {

// The size the file had when CreateFileW opened it, without asking the system again; false
// (last error ERROR_INVALID_HANDLE) for a handle that is no file.
bool FileSizeAtOpen(HANDLE file, std::uint64_t& size);
// Reads as ReadFile does, from the given offset on, leaving the file position where it was.
BOOL ReadFileAt(HANDLE file, std::uint64_t offset, LPVOID buffer, DWORD count, DWORD* bytesRead);

// The operating-system form of a Windows path: UTF-8, '/' separators, each component that
// does not exist as written replaced by an existing one that differs only in case. Components
// after the first missing one stay as written. False (last error ERROR_INVALID_NAME) when the
// path holds a zero or a value that is no Unicode character.
bool NativePath(const std::wstring& path, std::string& native);

// Existence tests for many paths of one tree, as _waccess(path, 0) answers them, that read
// each folder's listing once for the object's life: a path is resolved component by component
// from the folders already listed, without regard to case, and the lookup stops at the first
// missing component. A path resumes from the components it shares with the path looked up
// before it, so that a search over a path's ancestors and their siblings resolves each prefix
// once. Meant for one search; changes to the tree meanwhile are not seen.
class PathLookup {
public:
    PathLookup();
    ~PathLookup();
    PathLookup(const PathLookup&) = delete;
    PathLookup& operator=(const PathLookup&) = delete;

    bool Exists(const std::wstring& path);

private:
    struct Folder;
    // A component of the path looked up last that was found: where its prefix ends.
    struct Step {
        std::size_t end;
        Folder* folder;
    };
    Folder* Resolve(const std::string& native);
    // Keeps the steps of the last path that the new one shares; true when the new one starts
    // with the last one's missing component, so that it cannot exist either.
    bool ResumeFromLast(const std::string& native);
    Folder* Child(Folder& folder, const std::string& name);
    bool List(Folder& folder);
    bool Reachable(Folder& folder, const std::string& name);
    // A descriptor of the folder, opened from its parent's when that is open; -1 on failure.
    int Open(Folder& folder);

    std::unique_ptr<Folder> root;     // "/"
    std::unique_ptr<Folder> relative; // the working folder
    std::deque<Folder*> openFolders;  // oldest first
    std::string converted;
    std::string lastPath;
    std::vector<Step> lastSteps;
    std::size_t lastMissing = std::string::npos; // end of lastPath's missing component
};

// Folder listings shared by the case-insensitive look-ups of a batch of paths: while a
// FolderListingScope of them is alive on a thread, every path that thread opens or tests that
// does not exist as written matches its components against these listings, each folder listed
// once for the object's life, on whichever thread asks first. Meant for a batch over a tree
// that does not change meanwhile; safe to share between threads.
class FolderListings {
public:
    FolderListings();
    ~FolderListings();
    FolderListings(const FolderListings&) = delete;
    FolderListings& operator=(const FolderListings&) = delete;

    // The entry of the folder named like name without regard to case (the first in byte order
    // when several are), empty when there is none or the folder cannot be listed.
    std::string FindEntry(const std::string& folder, const std::string& name);

private:
    struct State;
    std::unique_ptr<State> state;
};

// Makes the listings the ones the calling thread's look-ups use until the scope ends.
class FolderListingScope {
public:
    explicit FolderListingScope(FolderListings& listings);
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope&) = delete;
    FolderListingScope& operator=(const FolderListingScope&) = delete;

private:
    FolderListings* previous;
};

} // namespace platform
