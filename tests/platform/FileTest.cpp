/*
 * Exercises the Windows-style file API from platform/file.h on real files under a temporary
 * folder. It covers opening, reading, writing, seeking, sizing and closing handles, failures
 * reported as Windows error codes, and paths resolved without regard to case. It also covers the
 * shared folder listings and the PathLookup cache behind those look-ups, and the refusal of
 * entries that are not regular files. The File fixture owns a TempFolder, checked in SetUp, and
 * wraps CreateFileW so a test can open with a chosen access and disposition or just take the error
 * of a failed open.
 */
#include "platform/file.h"
#include "platform/crt.h"
#include "tests/support/FifoFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether this process may switch to another user and group (CAP_SETUID and CAP_SETGID).
bool MayChangeUser() {
    // The effective capability mask is hex after the seven-character "CapEff:" prefix; the two
    // capabilities named above are the bits in 0xC0, and both must be set. A missing file or line
    // gives false.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0) {
            unsigned long long capabilities = std::stoull(line.substr(7), nullptr, 16);
            return (capabilities & 0xC0) == 0xC0;
        }
    }
    return false;
}

class File : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    HANDLE Open(const std::wstring& path, DWORD access = GENERIC_READ,
                DWORD disposition = OPEN_EXISTING) {
        // Shares reading only, with no security attributes and no template. The default
        // disposition fails on a missing file rather than creating it.
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // The last error of a failed open, or 0 when it opened.
    DWORD OpenError(const std::wstring& path, DWORD access = GENERIC_READ) {
        HANDLE file = Open(path, access);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(file);
        return 0;
    }

    // gtest builds a new fixture for each test, so each test gets its own TempFolder.
    TempFolder folder;
};

TEST_F(File, FileInformationIdentifiesTheFileWhateverThePath) {
    folder.WriteFile("Sub/Data.bin", "0123");
    folder.WriteFile("other.bin", "01");
    HANDLE first = Open(folder.Wide("Sub/Data.bin"));
    // A differently cased path with backslashes and a ".." step must reach the same file, so the
    // volume serial number and the file index match.
    HANDLE second = Open(folder.Wide("sub\\..\\Sub\\DATA.BIN"));
    HANDLE other = Open(folder.Wide("other.bin"));
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION a{}, b{}, c{};
    ASSERT_TRUE(GetFileInformationByHandle(first, &a));
    ASSERT_TRUE(GetFileInformationByHandle(second, &b));
    ASSERT_TRUE(GetFileInformationByHandle(other, &c));
    EXPECT_EQ(a.dwVolumeSerialNumber, b.dwVolumeSerialNumber);
    EXPECT_EQ(a.nFileIndexLow, b.nFileIndexLow);
    EXPECT_EQ(a.nFileIndexHigh, b.nFileIndexHigh);
    EXPECT_EQ(a.nFileSizeLow, 4u);
    // other.bin must carry a different index, since the index identifies the file and not the
    // path.
    EXPECT_FALSE(a.nFileIndexLow == c.nFileIndexLow && a.nFileIndexHigh == c.nFileIndexHigh);
    CloseHandle(first);
    CloseHandle(second);
    CloseHandle(other);
    EXPECT_FALSE(GetFileInformationByHandle(first, &a));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GetFileInformationByHandle(other, nullptr));
}

TEST_F(File, WritesReadsAndClosesThroughTheHandleTable) {
    HANDLE file = Open(folder.Wide("data.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &put, nullptr));
    EXPECT_EQ(put, 10u);
    // The return value is the low 32 bits of the new position.
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    char buffer[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "23456789"); // short at the end of the file
    ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &got, nullptr));
    EXPECT_EQ(got, 0u); // the end of the file is success with 0 bytes
    // high starts at 7 so the check shows GetFileSize overwrites it with the upper half of the
    // size, 0 here.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_TRUE(CloseHandle(file));

    // Close removes the handle, so a later read and a second close both fail with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ReadFile(file, buffer, 1, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(file));
    // The bytes written through the handle are on disk once it is closed.
    EXPECT_EQ(folder.ReadFile("data.bin"), "0123456789");
}

// A positioned read leaves the file position; the size at open stays what the open saw.
TEST_F(File, ReadsAtAnOffsetInPlaceAndKeepsTheSizeSeenAtOpen) {
    folder.WriteFile("data.bin", "0123456789");
    HANDLE file = Open(folder.Wide("data.bin"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The pointer stays at 3 through both ReadFileAt calls, which the ReadFile below confirms by
    // starting there.
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
    char buffer[16] = {};
    DWORD got = 0;
    ASSERT_TRUE(platform::ReadFileAt(file, 6, buffer, sizeof(buffer), &got));
    EXPECT_EQ(std::string(buffer, got), "6789"); // short at the end of the file
    // Offset 10 equals the size, so the read succeeds with 0 bytes.
    ASSERT_TRUE(platform::ReadFileAt(file, 10, buffer, 4, &got));
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(ReadFile(file, buffer, 2, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "34"); // from where the pointer stood

    folder.WriteFile("data.bin", "0123456789ABCDEF"); // grown by another writer
    std::uint64_t size = 0;
    // FileSizeAtOpen still answers 10 after the file has grown to 16 bytes, while GetFileSize
    // reports the current size.
    ASSERT_TRUE(platform::FileSizeAtOpen(file, size));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(GetFileSize(file, nullptr), 16u);
    EXPECT_TRUE(CloseHandle(file));

    EXPECT_FALSE(platform::ReadFileAt(file, 0, buffer, 1, &got));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(platform::FileSizeAtOpen(file, size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A handle opened for writing only cannot be read at an offset either.
    HANDLE writeOnly = Open(folder.Wide("data.bin"), GENERIC_WRITE);
    ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform::ReadFileAt(writeOnly, 0, buffer, 1, &got));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writeOnly);
}

TEST_F(File, OpenFailuresCarryWindowsCodes) {
    folder.WriteFile("present.txt", "x");
    std::filesystem::create_directory(folder.Native("folder"));
    // Each case gives a path, the access asked for and the expected last error; 0 means the open
    // must succeed.
    struct Case {
        const char* path;
        DWORD access;
        DWORD error;
    } cases[] = {
        {"missing.txt", GENERIC_READ, ERROR_FILE_NOT_FOUND},
        {"nowhere/missing.txt", GENERIC_READ, ERROR_PATH_NOT_FOUND},
        {"present.txt/inside.txt", GENERIC_READ, ERROR_PATH_NOT_FOUND},
        {"folder", GENERIC_READ, ERROR_ACCESS_DENIED},
        {"folder", GENERIC_READ | GENERIC_WRITE, ERROR_ACCESS_DENIED},
        {"present.txt", GENERIC_READ, 0},
    };
    // A folder opened as a file is denied for any access. A regular file used as a folder in the
    // path gives path not found.
    for (const auto& c : cases)
        EXPECT_EQ(OpenError(folder.Wide(c.path), c.access), c.error) << c.path;
    // An empty path fails as a path that cannot be found.
    EXPECT_EQ(OpenError(L""), ERROR_PATH_NOT_FOUND);

    // CREATE_NEW refuses an existing file, and a disposition outside the defined values is refused
    // as a bad parameter.
    HANDLE file = Open(folder.Wide("present.txt"), GENERIC_WRITE, CREATE_NEW);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    file = Open(folder.Wide("present.txt"), GENERIC_READ, 99);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(File, FileWithoutPermissionIsDenied) {
    folder.WriteFile("secret.txt", "x");
    // Mode 0 takes every permission away, which stops any user but root.
    ASSERT_EQ(::chmod(folder.Native("secret.txt").c_str(), 0), 0);
    // A process that is not root can check the refusal directly.
    if (::geteuid() != 0) {
        EXPECT_EQ(OpenError(folder.Wide("secret.txt")), ERROR_ACCESS_DENIED);
        return;
    }
    // Root reads any file: check in a child process that gives up root first.
    if (!MayChangeUser())
        GTEST_SKIP() << "running as root without the right to change user";
    // The unprivileged child must still be able to pass through the test folder to reach the file,
    // so others get search and read permission on it.
    ASSERT_EQ(::chmod(folder.Native("").c_str(), 0755), 0);
    std::wstring path = folder.Wide("secret.txt");
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The group is dropped before the user, because once setuid gives up root setgid is no longer
    // allowed. Exit code 2 means the switch failed; 1 means the open gave a different result.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            std::_Exit(OpenError(path) == ERROR_ACCESS_DENIED ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(File, MissingPathIsFoundWithoutRegardToCase) {
    folder.WriteFile("Images/North/Photo.JPG", "pixels");
    // Each component is matched against the names on disk without regard to case, and either slash
    // separates components.
    HANDLE file = Open(folder.Wide("images\\NORTH/photo.jpg"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "pixels");
    CloseHandle(file);

    // A new file lands in the existing folder of another case.
    file = Open(folder.Wide("IMAGES\\new.txt"), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // The new file lands in the existing Images folder; no IMAGES folder is made.
    EXPECT_TRUE(std::filesystem::exists(folder.Native("Images/new.txt")));

    std::string native;
    // NativePath returns the spelling on disk of every component it finds, with slashes as
    // separators.
    ASSERT_TRUE(platform::NativePath(folder.Wide("images\\north\\PHOTO.jpg"), native));
    EXPECT_EQ(native, folder.Native("Images/North/Photo.JPG"));
    // The missing component "gone" and the rest after it are kept as written, only their
    // backslashes becoming slashes.
    ASSERT_TRUE(platform::NativePath(folder.Wide("images\\gone\\photo.jpg"), native));
    EXPECT_EQ(native, folder.Native("Images/gone/photo.jpg")); // kept as written past a gap

    // Of two spellings on disk, the one given exactly is opened.
    folder.WriteFile("Images/North/photo.jpg", "lower");
    // An exact match is preferred to a match without regard to case, so the lower-case file is
    // read rather than Photo.JPG.
    file = Open(folder.Wide("Images\\North\\photo.jpg"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "lower");
    CloseHandle(file);
}

// Within a scope of shared listings, the names of a folder are those it had when first listed,
// on every thread of the scope; outside the scope each look-up lists the folder again.
TEST_F(File, SharedListingsAnswerFromTheFirstListingOfEachFolder) {
    folder.WriteFile("Tiles/First.jpg", "1");
    // A FolderListingScope makes look-ups on its thread use the names cached in listings until the
    // scope ends.
    platform::FolderListings listings;
    const auto opens = [&](const char* name) { return OpenError(folder.Wide(name)) == 0; };
    {
        platform::FolderListingScope scope(listings);
        EXPECT_TRUE(opens("tiles/FIRST.jpg")); // lists Tiles and the test folder
        folder.WriteFile("Tiles/Later.jpg", "2");
        EXPECT_TRUE(opens("Tiles/Later.jpg"));  // as written: no listing needed
        EXPECT_FALSE(opens("Tiles/LATER.jpg")); // not in the first listing
        // _waccess goes through the same listings, so it also misses Later.jpg spelled in another
        // case.
        EXPECT_EQ(_waccess(folder.Wide("tiles/later.JPG").c_str(), 0), -1);
        bool seenOnAnotherThread = true;
        // The second thread opens its own scope on the same listings and so answers from the same
        // first listing.
        std::thread other([&] {
            platform::FolderListingScope shared(listings);
            seenOnAnotherThread = opens("TILES/later.jpg");
        });
        other.join();
        EXPECT_FALSE(seenOnAnotherThread);
        // FindEntry returns the name on disk that matches without regard to case, or an empty
        // string for a folder that does not exist.
        EXPECT_EQ(listings.FindEntry(folder.Native("Tiles"), "first.JPG"), "First.jpg");
        EXPECT_EQ(listings.FindEntry(folder.Native("Nowhere"), "first.jpg"), "");
    }
    // With the scope gone, the folder is listed again and the new file is found.
    EXPECT_TRUE(opens("Tiles/LATER.jpg"));
    EXPECT_EQ(_waccess(folder.Wide("tiles/later.JPG").c_str(), 0), 0);
}

TEST_F(File, PathLookupAnswersAsAccessWithoutRegardToCase) {
    folder.WriteFile("Images/North/Photo.JPG", "pixels");
    // "dead" is a symbolic link whose target does not exist.
    std::filesystem::create_symlink(folder.Native("Images/nowhere"), folder.Native("Images/dead"));
    // Each path is asked twice so the second answer comes from what the lookup has cached, and
    // both must agree with _waccess.
    platform::PathLookup lookup;
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"images\\NORTH/photo.jpg", true},
        {"Images/North/", true},
        {"Images//North", true},
        {"Images/North/../North/Photo.JPG", true},
        {"Images/South/Photo.JPG", false},
        {"Images/North/Photo.JPG/x", false},
        {"Images/dead", false}, // a link to nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lookup.Exists(folder.Wide(c.path)), c.exists);
        EXPECT_EQ(lookup.Exists(folder.Wide(c.path)), c.exists); // answered again from the cache
        EXPECT_EQ(_waccess(folder.Wide(c.path).c_str(), 0) == 0, c.exists);
    }
    // An empty path never exists.
    EXPECT_FALSE(lookup.Exists(L""));
}

// Each lookup resumes from the components it shares with the one before: whatever the order,
// the answers are the same.
TEST_F(File, PathLookupAnswersAlikeInEveryOrder) {
    folder.WriteFile("Images/North/Photo.JPG", "pixels");
    // "Nor" shares its first letters with "North", so a lookup resuming from a shared start must
    // compare whole components, not leading characters.
    folder.WriteFile("Images/Nor/x", "");
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"Images/North/Photo.JPG", true},
        {"Images/Nor", true},
        {"Images/Nor/x", true},
        {"Images/North-Tiled", false},
        {"Images/No", false},
        {"Images/Gone/North", false},
        {"Images/Gone", false},
        {"Images/North", true},
        {"Images/North/Photo.JPG/deeper", false},
        {"images//north///photo.jpg", true},
        {"Images", true},
    };
    constexpr std::size_t count = std::size(cases);
    // Each start and both directions give 22 orders of the 11 cases; a new lookup per order starts
    // every sequence with an empty cache.
    for (std::size_t start = 0; start < count; ++start) {
        for (const bool backwards : {false, true}) {
            platform::PathLookup lookup;
            for (std::size_t k = 0; k < count; ++k) {
                // Backwards, k counts down from start; adding count keeps the unsigned sum from
                // wrapping below zero. For example, with count 11, start 0 and k 1, the index is
                // (0 + 11 - 1) % 11 = 10.
                const std::size_t i = backwards ? (start + count - k) % count : (start + k) % count;
                EXPECT_EQ(lookup.Exists(folder.Wide(cases[i].path)), cases[i].exists)
                    << cases[i].path << " after "
                    << cases[(backwards ? i + 1 : i + count - 1) % count].path;
            }
        }
    }
    platform::PathLookup lookup;
    // Root and the current folder exist; a relative path under a missing folder does not.
    EXPECT_TRUE(lookup.Exists(L"/"));
    EXPECT_TRUE(lookup.Exists(L"."));
    EXPECT_FALSE(lookup.Exists(L"no-such-folder-here/x"));
}

TEST_F(File, EntriesThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    // A named pipe with no writer would block an ordinary open, so the open must refuse it at
    // once.
    ASSERT_TRUE(fifotest::MakeFifo(folder.Native("pipe.jpg")));
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The read end of an unnamed pipe, reached by path through /proc/self/fd.
    const std::string unnamedPipe = "/proc/self/fd/" + std::to_string(ends[0]);
    struct Case {
        std::wstring path;
        DWORD access;
    } cases[] = {
        {folder.Wide("pipe.jpg"), GENERIC_READ},
        {folder.Wide("pipe.jpg"), GENERIC_WRITE},
        {folder.Wide("pipe.jpg"), GENERIC_READ | GENERIC_WRITE},
        {std::wstring(unnamedPipe.begin(), unnamedPipe.end()), GENERIC_READ},
        {L"/dev/null", GENERIC_READ},
    };
    for (const auto& c : cases) {
        DWORD error = 0;
        // The helper reports whether the open returned instead of blocking while no writer is
        // present.
        const bool returned = fifotest::ReturnsWithoutAWriter(
            folder.Native("pipe.jpg"), [&] { error = OpenError(c.path, c.access); });
        EXPECT_TRUE(returned) << "blocked on " << std::string(c.path.begin(), c.path.end());
        // Every case, /dev/null included, is refused with ERROR_ACCESS_DENIED because none of them
        // is a regular file.
        EXPECT_EQ(error, ERROR_ACCESS_DENIED) << std::string(c.path.begin(), c.path.end());
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(File, FilePointerMovesFromEachOriginAndRefusesBadTargets) {
    folder.WriteFile("ten.bin", "0123456789");
    HANDLE file = Open(folder.Wide("ten.bin"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_CURRENT), 7u);
    // FILE_END counts from the size, so 10 - 2 gives 8.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_END), 8u);
    // 8 - 9 would be negative, so the call fails with ERROR_NEGATIVE_SEEK and the position stays
    // at 8.
    EXPECT_EQ(SetFilePointer(file, -9, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 8u); // unchanged
    // A successful call sets ERROR_SUCCESS, which lets a caller tell a real position from
    // INVALID_SET_FILE_POINTER.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // 7 is no valid origin.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Past 4 GiB only with a high half to answer in.
    EXPECT_EQ(SetFilePointer(file, 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    // Adding 0x7FFFFFFF twice gives 0xFFFFFFFE, the highest position that can be answered without
    // a high half. Two more bytes would reach 4 GiB, so the call fails.
    EXPECT_EQ(SetFilePointer(file, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // With a high half the target is high:low, here 4 GiB + 5. The low half 5 is returned and high
    // keeps 1.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    high = -1;
    // high -1 and low -1 together make a 64-bit distance of -1, moving from 4 GiB + 5 to 4 GiB +
    // 4.
    EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_CURRENT), 4u);
    EXPECT_EQ(high, 1);
    CloseHandle(file);
}

TEST_F(File, SizeAbove4GiBComesInTheHighHalf) {
    folder.WriteFile("big.bin", "");
    // 0x100000010 bytes is 4 GiB plus 16, made sparse where the file system allows it; elsewhere
    // the test is skipped.
    if (::truncate(folder.Native("big.bin").c_str(), 0x100000010LL) != 0)
        GTEST_SKIP() << "no sparse file of 4 GiB here";
    HANDLE file = Open(folder.Wide("big.bin"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD high = 0;
    // The low half is returned and the 4 GiB part comes back as 1 in high.
    EXPECT_EQ(GetFileSize(file, &high), 0x10u);
    EXPECT_EQ(high, 1u);
    CloseHandle(file);
}

TEST_F(File, EndOfFileCutsAndExtendsWritableFilesOnly) {
    folder.WriteFile("cut.bin", "0123456789");
    HANDLE file = Open(folder.Wide("cut.bin"), GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFilePointer(file, 4, nullptr, FILE_BEGIN);
    // The end is set at the pointer, 4, so the file is cut there.
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    SetFilePointer(file, 6, nullptr, FILE_BEGIN);
    // At 6, past the end, the file grows and the gap reads as zero bytes.
    EXPECT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
    EXPECT_EQ(folder.ReadFile("cut.bin"), std::string("0123\0\0", 6));

    file = Open(folder.Wide("cut.bin"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // A read-only handle may neither move the end nor write.
    EXPECT_FALSE(SetEndOfFile(file));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // put starts at 9 so the check shows the failed write clears it to 0.
    DWORD put = 9;
    EXPECT_FALSE(WriteFile(file, "x", 1, &put, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(put, 0u);
    CloseHandle(file);
}

} // namespace

TEST_F(File, NamesBeyondAsciiOpenByTheirUtf8Spelling) {
    // The bytes on disk are the UTF-8 spelling of the wide name opened below.
    folder.WriteFile("\xC3\xA9t\xC3\xA9.bin", "summer");
    HANDLE file = Open(folder.Wide("") + L"\u00E9t\u00E9.bin");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char text[6] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, text, 6, &read, nullptr));
    EXPECT_EQ(std::string(text, read), "summer");
    CloseHandle(file);
    // A value that is no Unicode character names no file.
    EXPECT_EQ(OpenError(folder.Wide("") + wchar_t(0xD800) + L".bin"), ERROR_INVALID_NAME);
}
