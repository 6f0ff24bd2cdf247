/*
 * Checks QuorFile, the read-only file stream, against 13-byte and other files in a temporary
 * folder. OpenFile sets the path and opens with the access set before, GENERIC_READ by default.
 * The tests pin the default settings and the status codes of closed, failed and unsupported calls,
 * exact against plain reads, seeks from each origin, handle ownership, the 4 GiB limit, offset
 * reads and case-blind lookup. They also show that line reads fetch the file in blocks yet answer,
 * and leave the handle, as reading one character at a time does.
 */
#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorMemory.h"
#include "platform/file.h"
#include "tests/foundation/io/LineReadScript.h"
#include "tests/foundation/io/StreamTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace QuorIO;

class QuorFileTest : public ::testing::Test {
protected:
    // Every test gets thirteen.bin, the 13 bytes 0-9 and A-C.
    void SetUp() override {
        ASSERT_TRUE(folder.IsValid());
        folder.WriteFile("thirteen.bin", "0123456789ABC");
    }

    // A stream opened on a file of the folder.
    void OpenFile(const std::string& name) {
        ASSERT_TRUE(file.SetPath(folder.Wide(name)).IsSuccess());
        ASSERT_TRUE(file.Open().IsSuccess());
    }

    // The marker shows a GetPosition call that reports success but leaves the value unwritten.
    std::uint32_t Position() {
        std::uint32_t position = 0xDEAD;
        EXPECT_TRUE(file.GetPosition(position).IsSuccess());
        return position;
    }

    TempFolder folder;
    QuorFile file;
};

TEST_F(QuorFileTest, StartsClosedForReadingWithDefaults) {
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetAccess(), GENERIC_READ);
    EXPECT_TRUE(file.CanRead());
    EXPECT_FALSE(file.CanWrite());
    EXPECT_TRUE(file.GetPathRef().empty());
    // Closing a stream that was never opened succeeds.
    EXPECT_TRUE(file.Close().IsSuccess()); // nothing to close
}

TEST_F(QuorFileTest, OpenFailuresCarryTheSystemCode) {
    // With no path set, Open fails before reaching the file system.
    EXPECT_EQ(file.Open().Code(), PathNotSpecified);
    EXPECT_FALSE(file.IsOpen());
    // Opening a folder as a file is expected to give ERROR_ACCESS_DENIED, and a missing parent
    // ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
    std::filesystem::create_directory(folder.Native("folder"));
    struct Case {
        const char* path;
        std::int64_t error;
    } cases[] = {
        {"missing.bin", ERROR_FILE_NOT_FOUND},
        {"gone/missing.bin", ERROR_PATH_NOT_FOUND},
        {"folder", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(file.SetPath(folder.Wide(c.path)).IsSuccess());
        ReturnStatusPoolPtr status = file.Open();
        EXPECT_EQ(status.Code(), RequestFailed) << c.path;
        EXPECT_EQ(Argument1(status), c.error) << c.path;
        EXPECT_FALSE(file.IsOpen());
    }
}

// After 8 of 13 bytes, ReadValue of 8 delivers the last 5 and answers ShortRead with 5 in both the
// status and count; a plain Read at the end then succeeds with 0 bytes.
TEST_F(QuorFileTest, ExactReadFailsShortAtTheEndAndPlainReadDoesNot) {
    OpenFile("thirteen.bin");
    char buffer[8];
    std::uint32_t count = 8;
    ASSERT_TRUE(file.ReadValue(buffer, count).IsSuccess());
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    ReturnStatusPoolPtr status = file.ReadValue(buffer, count);
    EXPECT_EQ(status.Code(), ShortRead);
    EXPECT_EQ(Argument1(status), 5);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buffer, 5), "89ABC");
    std::uint32_t got = 99;
    EXPECT_TRUE(file.Read(buffer, 8, got).IsSuccess());
    EXPECT_EQ(got, 0u);
    std::uint32_t size = 0;
    EXPECT_TRUE(file.GetSize(size).IsSuccess());
    EXPECT_EQ(size, 13u);
}

TEST_F(QuorFileTest, SeeksFromEachOriginAndRefusesTargetsBeforeTheStart) {
    // Origin 3 is refused even on a closed stream, so the origin is checked before the handle.
    EXPECT_EQ(file.Seek(3, 0).Code(), InvalidParameter); // tested before the handle
    EXPECT_EQ(file.Seek(SeekBegin, 0).Code(), NotOpened);
    OpenFile("thirteen.bin");
    struct Case {
        SeekOrigin origin;
        std::int32_t offset;
        std::uint32_t position;
    } moves[] = {
        {SeekBegin, 3, 3},     {SeekCurrent, 2, 5}, {SeekEnd, -3, 10},
        {SeekCurrent, -10, 0}, {SeekEnd, 4, 17},    {SeekBegin, 0, 0},
    };
    for (const auto& m : moves) {
        EXPECT_TRUE(file.Seek(m.origin, m.offset).IsSuccess()) << m.origin << " " << m.offset;
        EXPECT_EQ(Position(), m.position) << m.origin << " " << m.offset;
    }
    EXPECT_TRUE(file.Seek(SeekBegin, 6).IsSuccess());
    // From position 6, targets -1, 6-7 = -1 and 13-14 = -1 all fail with ERROR_NEGATIVE_SEEK and
    // leave the position at 6.
    for (auto [origin, offset] : {std::pair{SeekBegin, -1}, {SeekCurrent, -7}, {SeekEnd, -14}}) {
        ReturnStatusPoolPtr status = file.Seek(origin, offset);
        EXPECT_EQ(status.Code(), RequestFailed);
        EXPECT_EQ(Argument1(status), ERROR_NEGATIVE_SEEK);
        EXPECT_EQ(Position(), 6u);
    }
    EXPECT_EQ(file.Seek(-1, 0).Code(), InvalidParameter);
}

TEST_F(QuorFileTest, ClosedFileAnswersNotOpenedAndWritesAreNotSupported) {
    char buffer[4];
    std::uint32_t value = 0;
    std::uint32_t count = 4;
    HANDLE handle = nullptr;
    EXPECT_EQ(file.Read(buffer, 4, value).Code(), NotOpened);
    EXPECT_EQ(file.ReadValue(buffer, count).Code(), NotOpened);
    EXPECT_EQ(file.GetPosition(value).Code(), NotOpened);
    EXPECT_EQ(file.GetSize(value).Code(), NotOpened);
    EXPECT_EQ(file.GetHandle(handle).Code(), NotOpened);
    // A failed GetHandle still sets the handle to INVALID_HANDLE_VALUE.
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    OpenFile("thirteen.bin");
    EXPECT_EQ(file.Write("x", 1, value).Code(), NotSupported);
    EXPECT_EQ(file.WriteValue("x", count).Code(), NotSupported);
    EXPECT_EQ(file.SetSize(1).Code(), NotSupported);
    // WriteText answers WriteFailed rather than the NotSupported of the other write calls.
    EXPECT_EQ(file.WriteText(std::string("x")).Code(), WriteFailed);
    EXPECT_TRUE(file.Close().IsSuccess());
    EXPECT_FALSE(file.IsOpen());
}

// Write rights in the access mask are dropped at Open, so the raw handle refuses a write.
TEST_F(QuorFileTest, ReadOnlyOpenDropsWriteRights) {
    EXPECT_TRUE(file.SetAccess(GENERIC_READ | FILE_WRITE_DATA | FILE_APPEND_DATA).IsSuccess());
    OpenFile("thirteen.bin");
    HANDLE handle = nullptr;
    ASSERT_TRUE(file.GetHandle(handle).IsSuccess());
    DWORD put = 0;
    EXPECT_FALSE(WriteFile(handle, "x", 1, &put, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A second Open closes the first handle, so CloseHandle on it fails; after ReleaseHandle the
// stream is closed and the second handle is expected to be closed too.
TEST_F(QuorFileTest, OpeningAgainClosesTheHandleHeldBefore) {
    OpenFile("thirteen.bin");
    HANDLE first = nullptr;
    EXPECT_TRUE(file.GetHandle(first).IsSuccess());
    OpenFile("thirteen.bin");
    HANDLE second = nullptr;
    EXPECT_TRUE(file.GetHandle(second).IsSuccess());
    EXPECT_NE(first, second);
    EXPECT_FALSE(CloseHandle(first)); // already closed
    file.ReleaseHandle();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(CloseHandle(second));
}

// A sparse file of exactly 2^32 bytes no longer fits a 32-bit size, so Open refuses it and stays
// closed.
TEST_F(QuorFileTest, FileOf4GiBOrMoreIsRefused) {
    folder.WriteFile("huge.bin", "");
    if (::truncate(folder.Native("huge.bin").c_str(), 0x100000000LL) != 0)
        GTEST_SKIP() << "no sparse file of 4 GiB here";
    EXPECT_TRUE(file.SetPath(folder.Wide("huge.bin")).IsSuccess());
    ReturnStatusPoolPtr status = file.Open();
    EXPECT_EQ(status.Code(), RequestFailed);
    EXPECT_EQ(Argument1(status), ERROR_FILE_TOO_LARGE);
    EXPECT_FALSE(file.IsOpen());
}

// A read at an offset leaves the position and the unread line bytes where they were.
TEST_F(QuorFileTest, ReadsAtAnOffsetWithoutMovingTheStream) {
    // Offset reads need an open stream even though this type supports them.
    EXPECT_TRUE(file.CanReadAt());
    char bytes[8] = {};
    std::uint32_t count = 4;
    EXPECT_EQ(file.ReadValueAt(0, bytes, count).Code(), NotOpened);
    OpenFile("thirteen.bin");
    EXPECT_EQ(file.GetSizeAtOpen(), 13u);
    ASSERT_TRUE(file.Seek(SeekBegin, 2).IsSuccess());
    count = 4;
    // Reading 4 bytes at offset 9 leaves the stream position at 2.
    ASSERT_TRUE(file.ReadValueAt(9, bytes, count).IsSuccess());
    EXPECT_EQ(std::string(bytes, count), "9ABC");
    EXPECT_EQ(Position(), 2u);
    count = 6;
    // At offset 10 only 3 of the 6 bytes exist: ShortRead with the count cut to 3.
    ReturnStatusPoolPtr status = file.ReadValueAt(10, bytes, count);
    EXPECT_EQ(status.Code(), ShortRead);
    EXPECT_EQ(Argument1(status), 3);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(bytes, count), "ABC");
    count = 2;
    // The stream read resumes at position 2, unaffected by the offset reads.
    ASSERT_TRUE(file.ReadValue(bytes, count).IsSuccess());
    EXPECT_EQ(std::string(bytes, count), "23");
}

// Other streams read at an offset by seeking.
TEST(QuorIOBaseReadAtTest, MemoryStreamDoesNotReadInPlace) {
    // The memory stream cannot read in place, answers NotSupported and sets the count to 0.
    QuorMemory memory;
    EXPECT_FALSE(memory.CanReadAt());
    char byte = 0;
    std::uint32_t count = 1;
    EXPECT_EQ(memory.ReadValueAt(0, &byte, count).Code(), NotSupported);
    EXPECT_EQ(count, 0u);
}

// Lookup ignores case and accepts backslash separators: images\photo.jpg finds Images/Photo.JPG.
TEST_F(QuorFileTest, FindsAFileWrittenWithAnotherCase) {
    folder.WriteFile("Images/Photo.JPG", "jpeg");
    OpenFile("images\\photo.jpg");
    char buffer[4];
    std::uint32_t count = 4;
    EXPECT_TRUE(file.ReadValue(buffer, count).IsSuccess());
    EXPECT_EQ(std::string(buffer, 4), "jpeg");
}

// CopySettings carries path and access, and CreateReadOnlyFile gives a closed QuorFile with
// GENERIC_READ.
TEST_F(QuorFileTest, CopiesSettingsAndMakesReadOnlyFiles) {
    EXPECT_TRUE(file.SetPath(L"C:\\a.jpg").IsSuccess());
    EXPECT_TRUE(file.SetAccess(GENERIC_READ | FILE_READ_DATA).IsSuccess());
    QuorFile copy;
    EXPECT_TRUE(copy.CopySettings(file).IsSuccess());
    EXPECT_EQ(copy.GetPathRef(), L"C:\\a.jpg");
    EXPECT_EQ(copy.GetAccess(), GENERIC_READ | FILE_READ_DATA);
    std::wstring path;
    EXPECT_TRUE(copy.GetPath(path).IsSuccess());
    EXPECT_EQ(path, L"C:\\a.jpg");

    std::shared_ptr<QuorIOBase> made = CreateReadOnlyFile();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<QuorFile>(made), nullptr);
    EXPECT_EQ(made->GetAccess(), GENERIC_READ);
    EXPECT_FALSE(made->IsOpen());
    EXPECT_FALSE(made->CanWrite());
}

// The read system calls the process has made, from /proc/self/io; -1 where it is not kept.
long long ReadCallsSoFar() {
    // Each line of /proc/self/io is a key and a number; syscr is the count of read system calls.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

// About 2000 lines of roughly 25 bytes each; fewer than 100 read calls for them means reads come
// in blocks, and CRLF is stripped from each line.
TEST_F(QuorFileTest, LineReadsReadTheFileABlockAtATime) {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + " of the index\r\n";
    folder.WriteFile("index.txt", text);
    OpenFile("index.txt");
    const long long before = ReadCallsSoFar();
    if (before < 0)
        GTEST_SKIP() << "no read counts in /proc/self/io here";
    std::string line;
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(file.ReadLine(line).IsSuccess());
        ASSERT_EQ(line, "line " + std::to_string(i) + " of the index");
    }
    const long long calls = ReadCallsSoFar() - before;
    EXPECT_LT(calls, 100) << "for " << text.size() << " bytes";
    // After the last line the position is the text size, so read-ahead never shows in the
    // position.
    EXPECT_EQ(Position(), text.size());
}

// The stream that reads one character at a time is the reference for three seeded scripts on the
// same file.
TEST_F(QuorFileTest, LineReadsMixedWithBlockReadsAndSeeksAnswerAsUnbufferedReading) {
    folder.WriteFile("mixed.txt", MakeLineText(7, 300));
    OpenFile("mixed.txt");
    CharacterAtATime<QuorFile> unbuffered;
    ASSERT_TRUE(unbuffered.SetPath(folder.Wide("mixed.txt")).IsSuccess());
    ASSERT_TRUE(unbuffered.Open().IsSuccess());
    for (std::uint32_t seed : {1u, 2u, 3u})
        ExpectAnswersOf(unbuffered, file, seed, 1500);
}

// After reading "first\n", the handle's own offset is 6, not the end of the read-ahead block, so a
// raw read gets the second line.
TEST_F(QuorFileTest, HandleTakenAfterLineReadsStandsAtTheStreamsPosition) {
    folder.WriteFile("two.txt", "first\nsecond\n");
    OpenFile("two.txt");
    std::string line;
    ASSERT_TRUE(file.ReadLine(line).IsSuccess());
    HANDLE handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(file.GetHandle(handle).IsSuccess());
    char rest[7] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(handle, rest, 7, &read, nullptr));
    EXPECT_EQ(std::string(rest, read), "second\n");
}

} // namespace
