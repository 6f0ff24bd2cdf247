/*
 * Checks QuorFileRW, the read-write file stream, on files in a temporary folder. Create sets path,
 * read-write access and CREATE_ALWAYS before Open, so each test starts from an empty file. The
 * tests cover exact and plain writes, resizing and its effect on the position, the system code of
 * a failed write, UTF-16 text output, and a seeded script showing that buffered line reads mixed
 * with writes and resizing answer and leave the file as character-at-a-time reading does.
 */
#include "foundation/io/QuorFileRW.h"
#include "platform/file.h"
#include "tests/foundation/io/LineReadScript.h"
#include "tests/foundation/io/StreamTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace QuorIO;

class QuorFileRWTest : public ::testing::Test {
protected:
    // Every test writes into the folder, so it must exist first.
    void SetUp() override { ASSERT_TRUE(folder.IsValid()); }

    void Create(const std::string& name) {
        EXPECT_TRUE(file.SetPath(folder.Wide(name)).IsSuccess());
        EXPECT_TRUE(file.SetAccess(GENERIC_READ | GENERIC_WRITE).IsSuccess());
        EXPECT_TRUE(file.SetCreationDisposition(CREATE_ALWAYS).IsSuccess());
        ASSERT_TRUE(file.Open().IsSuccess());
    }

    // The marker shows a GetPosition call that reports success but leaves the value unwritten.
    std::uint32_t Position() {
        std::uint32_t position = 0xDEAD;
        EXPECT_TRUE(file.GetPosition(position).IsSuccess());
        return position;
    }

    TempFolder folder;
    QuorFileRW file;
};

TEST_F(QuorFileRWTest, WritesExactlyAndReadsBack) {
    EXPECT_TRUE(file.CanWrite());
    std::uint32_t count = 3;
    // CanWrite answers from the type, while a write before Open gives NotOpened.
    EXPECT_EQ(file.WriteValue("abc", count).Code(), NotOpened);
    Create("out.bin");
    count = 6;
    ASSERT_TRUE(file.WriteValue("header", count).IsSuccess());
    std::uint32_t put = 0;
    ASSERT_TRUE(file.Write("-body", 5, put).IsSuccess());
    EXPECT_EQ(put, 5u);
    ASSERT_TRUE(file.Seek(SeekBegin, 0).IsSuccess());
    char buffer[11];
    count = 11;
    ASSERT_TRUE(file.ReadValue(buffer, count).IsSuccess());
    EXPECT_EQ(std::string(buffer, 11), "header-body");
    ASSERT_TRUE(file.Close().IsSuccess());
    EXPECT_EQ(folder.ReadFile("out.bin"), "header-body");
}

// Shrinking keeps a position below the new size (3 under 6) but moves one beyond it to the new end
// (10 to 4); growing leaves the position and fills new bytes with zeros.
TEST_F(QuorFileRWTest, SetSizeKeepsAPositionBelowTheNewSize) {
    Create("sized.bin");
    std::uint32_t count = 10;
    EXPECT_TRUE(file.WriteValue("0123456789", count).IsSuccess());
    EXPECT_TRUE(file.Seek(SeekBegin, 3).IsSuccess());
    ASSERT_TRUE(file.SetSize(6).IsSuccess());
    EXPECT_EQ(Position(), 3u);
    EXPECT_TRUE(file.Seek(SeekEnd, 0).IsSuccess());
    ASSERT_TRUE(file.SetSize(4).IsSuccess());
    EXPECT_EQ(Position(), 4u); // beyond the new size: the new end
    ASSERT_TRUE(file.SetSize(8).IsSuccess());
    EXPECT_EQ(Position(), 4u);
    std::uint32_t size = 0;
    EXPECT_TRUE(file.GetSize(size).IsSuccess());
    EXPECT_EQ(size, 8u);
    EXPECT_TRUE(file.Close().IsSuccess());
    EXPECT_EQ(folder.ReadFile("sized.bin"), std::string("0123\0\0\0\0", 8));
    EXPECT_EQ(file.SetSize(1).Code(), NotOpened);
}

// A write to /dev/full fails, and the test expects the platform code ERROR_DISK_FULL as the first
// argument of the RequestFailed status.
TEST_F(QuorFileRWTest, FailedWriteCarriesTheSystemCode) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no full device here";
    EXPECT_TRUE(file.SetPath(L"/dev/full").IsSuccess());
    EXPECT_TRUE(file.SetAccess(GENERIC_WRITE).IsSuccess());
    ASSERT_TRUE(file.Open().IsSuccess());
    std::uint32_t count = 4;
    ReturnStatusPoolPtr status = file.WriteValue("full", count);
    EXPECT_EQ(status.Code(), RequestFailed);
    EXPECT_EQ(Argument1(status), ERROR_DISK_FULL);
}

// Wide text is written as UTF-16 little endian, with U+1F600 as a surrogate pair, and narrow text
// as its bytes, giving 12 bytes in all.
TEST_F(QuorFileRWTest, WideTextIsStoredAsUtf16LittleEndian) {
    Create("wide.txt");
    ASSERT_TRUE(file.WriteText(std::wstring(L"A\x00E9\x1F600\n")).IsSuccess());
    ASSERT_TRUE(file.WriteText(std::string("b\n")).IsSuccess());
    EXPECT_TRUE(file.Close().IsSuccess());
    EXPECT_EQ(folder.ReadFile("wide.txt"), std::string("A\0\xE9\0\x3D\xD8\x00\xDE\n\0b\n", 12));
}

// Both streams start on equal copies of the text; after three 1500-step scripts the files must
// still be equal, so writes and resizing after buffered reads land at the same offsets.
TEST_F(QuorFileRWTest, LineReadsMixedWithWritesAndResizingAnswerAsUnbufferedReading) {
    const std::string text = MakeLineText(11, 300);
    folder.WriteFile("buffered.txt", text);
    folder.WriteFile("unbuffered.txt", text);
    CharacterAtATime<QuorFileRW> unbuffered;
    // Opens the character-at-a-time stream and the fixture's stream with the same access on their
    // own copies.
    for (QuorFileRW* stream : {static_cast<QuorFileRW*>(&unbuffered), &file}) {
        const bool isFile = stream == &file;
        ASSERT_TRUE(
            stream->SetPath(folder.Wide(isFile ? "buffered.txt" : "unbuffered.txt")).IsSuccess());
        ASSERT_TRUE(stream->SetAccess(GENERIC_READ | GENERIC_WRITE).IsSuccess());
        ASSERT_TRUE(stream->Open().IsSuccess());
    }
    for (std::uint32_t seed : {4u, 5u, 6u})
        ExpectAnswersOf(unbuffered, file, seed, 1500);
    ASSERT_TRUE(file.Close().IsSuccess());
    ASSERT_TRUE(unbuffered.Close().IsSuccess());
    EXPECT_EQ(folder.ReadFile("buffered.txt"), folder.ReadFile("unbuffered.txt"));
}

} // namespace
