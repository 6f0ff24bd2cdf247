/*
 * Checks QuorMemory, the in-memory stream, through its read, write, seek, size and ownership
 * calls. A default stream owns a growable buffer that widens in whole growth steps. A stream built
 * over caller bytes is written in place and never extended. Small helpers wrap the getters, so
 * each test compares positions, sizes, raw contents, status codes and first arguments of failures.
 */
#include "foundation/io/QuorMemory.h"
#include "platform/file.h"
#include "tests/foundation/io/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace QuorIO;

std::uint32_t PositionOf(QuorMemory& stream) {
    // The start value is not zero, so a getter that fails to write its result cannot pass a check
    // for zero.
    std::uint32_t position = 0xDEAD;
    EXPECT_TRUE(stream.GetPosition(position).IsSuccess());
    return position;
}

std::uint32_t SizeOf(QuorMemory& stream) {
    std::uint32_t size = 0xDEAD;
    EXPECT_TRUE(stream.GetSize(size).IsSuccess());
    return size;
}

// Copies raw bytes from the stream's buffer. The caller must keep length within the bytes actually
// held.
std::string Contents(const QuorMemory& stream, std::uint32_t length) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), length);
}

ReturnStatusPoolPtr WriteBytes(QuorMemory& stream, std::uint32_t count, char fill = 'x') {
    std::string bytes(count, fill);
    return stream.WriteValue(bytes.data(), count);
}

TEST(QuorMemory, StartsEmptyGrowableAndWritable) {
    QuorMemory stream;
    EXPECT_EQ(stream.GetData(), nullptr);
    EXPECT_EQ(stream.GetCapacity(), 0u);
    EXPECT_EQ(SizeOf(stream), 0u);
    // A new stream reports FILE_READ_DATA access yet can both read and write. SetAccess(0) is what
    // makes it read-only later in these tests.
    EXPECT_EQ(stream.GetAccess(), FILE_READ_DATA);
    EXPECT_TRUE(stream.CanRead());
    EXPECT_TRUE(stream.CanWrite());
    EXPECT_TRUE(stream.IsOpen());
    // Open and Close succeed with nothing to do. Every read on a stream with no data reports
    // NotInitialized rather than an end of data.
    EXPECT_TRUE(stream.Open().IsSuccess());
    EXPECT_TRUE(stream.Close().IsSuccess());
    char buffer[4];
    std::uint32_t got = 7;
    EXPECT_EQ(stream.Read(buffer, 4, got).Code(), NotInitialized);
    std::uint32_t count = 4;
    EXPECT_EQ(stream.ReadValue(buffer, count).Code(), NotInitialized);
    std::string line;
    EXPECT_EQ(stream.ReadLine(line).Code(), NotInitialized);
}

TEST(QuorMemory, WritesGrowTheCapacityInWholeSteps) {
    QuorMemory small;
    ASSERT_TRUE(WriteBytes(small, 10).IsSuccess());
    // The expected capacities fit growing to the next multiple of the step strictly above the
    // needed size. Ten bytes take one step, 10240, while 10240 bytes from empty already take two
    // steps, 20480.
    EXPECT_EQ(small.GetCapacity(), 10240u);
    EXPECT_EQ(SizeOf(small), 10u);

    QuorMemory full;
    ASSERT_TRUE(WriteBytes(full, 10240).IsSuccess());
    EXPECT_EQ(full.GetCapacity(), 20480u);
    ASSERT_TRUE(WriteBytes(full, 10240).IsSuccess()); // fills the capacity exactly
    EXPECT_EQ(full.GetCapacity(), 20480u);
    // One more byte needs 20481, so the capacity takes a third step, 30720.
    ASSERT_TRUE(WriteBytes(full, 1).IsSuccess());
    EXPECT_EQ(full.GetCapacity(), 30720u);
    EXPECT_EQ(SizeOf(full), 20481u);

    QuorMemory sized(100); // an initial size below the step is raised to the step
    sized.SetGrowthStep(50);
    ASSERT_TRUE(WriteBytes(sized, 30).IsSuccess());
    EXPECT_EQ(sized.GetCapacity(), 100u);
    // 30 + 71 = 101 bytes exceed the initial 100, and the next multiple of 50 above 101 is 150.
    ASSERT_TRUE(WriteBytes(sized, 71).IsSuccess());
    EXPECT_EQ(sized.GetCapacity(), 150u);

    QuorMemory exact;
    exact.SetGrowthStep(0); // grows to exactly what is needed
    ASSERT_TRUE(WriteBytes(exact, 10, 'a').IsSuccess());
    EXPECT_EQ(exact.GetCapacity(), 10u);
    ASSERT_TRUE(WriteBytes(exact, 5, 'b').IsSuccess());
    EXPECT_EQ(exact.GetCapacity(), 15u);
    // Growth keeps the earlier bytes, so the two writes lie end to end.
    EXPECT_EQ(Contents(exact, 15), "aaaaaaaaaabbbbb");
}

TEST(QuorMemory, ReadsExactlyLikeAFile) {
    char text[] = "0123456789ABC";
    QuorMemory stream(text, 13);
    char buffer[8];
    std::uint32_t count = 8;
    ASSERT_TRUE(stream.ReadValue(buffer, count).IsSuccess());
    EXPECT_EQ(std::string(buffer, 8), "01234567");
    ReturnStatusPoolPtr status = stream.ReadValue(buffer, count);
    EXPECT_EQ(status.Code(), ShortRead); // a truncated record never reads as success
    // The first argument and the count both report the five bytes that were left. A second
    // ShortRead at the end reports zero.
    EXPECT_EQ(Argument1(status), 5);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(std::string(buffer, 5), "89ABC");
    count = 4;
    status = stream.ReadValue(buffer, count);
    EXPECT_EQ(status.Code(), ShortRead);
    EXPECT_EQ(Argument1(status), 0);
    EXPECT_EQ(count, 0u);

    std::uint32_t got = 9;
    EXPECT_EQ(stream.Read(buffer, 4, got).Code(), ReadFailed); // a plain read at the end
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(stream.Seek(SeekBegin, 10).IsSuccess());
    // Read, unlike ReadValue, succeeds with fewer bytes than asked: three of 13 remain after
    // position 10.
    EXPECT_TRUE(stream.Read(buffer, 8, got).IsSuccess());
    EXPECT_EQ(got, 3u);
}

TEST(QuorMemory, SeeksGrowClampOrStopAtTheStart) {
    QuorMemory growable;
    ASSERT_TRUE(WriteBytes(growable, 100).IsSuccess());
    // On a growable stream, a seek past the end extends the data, and the gap reads as zero bytes.
    ASSERT_TRUE(growable.Seek(SeekEnd, 50).IsSuccess());
    EXPECT_EQ(PositionOf(growable), 150u);
    EXPECT_EQ(SizeOf(growable), 150u);
    EXPECT_EQ(Contents(growable, 150), std::string(100, 'x') + std::string(50, '\0'));
    // A seek before the start stops at zero instead of failing.
    ASSERT_TRUE(growable.Seek(SeekCurrent, -200).IsSuccess());
    EXPECT_EQ(PositionOf(growable), 0u);
    ASSERT_TRUE(growable.Seek(SeekBegin, 160).IsSuccess());
    EXPECT_EQ(SizeOf(growable), 160u);
    // Origin 3 is not a valid origin, so the call fails and the position stays at 160.
    EXPECT_EQ(growable.Seek(3, 0).Code(), InvalidParameter);
    EXPECT_EQ(PositionOf(growable), 160u);

    std::vector<char> bytes(100, 'e');
    QuorMemory external(bytes.data(), 100);
    struct Case {
        SeekOrigin origin;
        std::int32_t offset;
        std::uint32_t position;
    } moves[] = {
        {SeekBegin, 500, 100}, {SeekBegin, 50, 50}, {SeekCurrent, -200, 0},
        {SeekEnd, -30, 70},    {SeekEnd, 10, 100},  {SeekCurrent, -1, 99},
    };
    // Over external data, forward seeks stop at the 100-byte end and backward ones stop at zero,
    // and the size never changes. For example, SeekEnd 10 lands on 100, not 110.
    for (const auto& m : moves) {
        EXPECT_TRUE(external.Seek(m.origin, m.offset).IsSuccess());
        EXPECT_EQ(PositionOf(external), m.position) << m.origin << " " << m.offset;
    }
    EXPECT_EQ(SizeOf(external), 100u);

    QuorMemory fresh; // no data yet: a forward seek reserves
    ASSERT_TRUE(fresh.Seek(SeekCurrent, 20).IsSuccess());
    EXPECT_EQ(PositionOf(fresh), 20u);
    EXPECT_EQ(SizeOf(fresh), 20u);
    EXPECT_EQ(Contents(fresh, 20), std::string(20, '\0'));
}

TEST(QuorMemory, ReadOnlyStreamRefusesWrites) {
    QuorMemory stream;
    EXPECT_TRUE(WriteBytes(stream, 4).IsSuccess());
    // SetAccess(0) makes the stream read-only. Each write path then fails without changing the
    // size. WriteText reports WriteFailed, where Write and WriteValue report RequestFailed.
    ASSERT_TRUE(stream.SetAccess(0).IsSuccess());
    EXPECT_FALSE(stream.CanWrite());
    std::uint32_t put = 9;
    EXPECT_EQ(stream.Write("ab", 2, put).Code(), RequestFailed);
    EXPECT_EQ(put, 0u);
    std::uint32_t count = 2;
    EXPECT_EQ(stream.WriteValue("ab", count).Code(), RequestFailed);
    EXPECT_EQ(stream.WriteText(std::string("ab")).Code(), WriteFailed);
    EXPECT_EQ(SizeOf(stream), 4u);
    // Setting FILE_READ_DATA again restores writing.
    EXPECT_TRUE(stream.SetAccess(FILE_READ_DATA).IsSuccess());
    EXPECT_TRUE(stream.CanWrite());
}

TEST(QuorMemory, ExternalDataIsOverwrittenInPlaceNeverExtended) {
    char text[] = "abcdef";
    QuorMemory stream(text, 6);
    // External data is writable by default.
    EXPECT_TRUE(stream.CanWrite());
    EXPECT_TRUE(stream.Seek(SeekBegin, 4).IsSuccess());
    std::uint32_t count = 3;
    ReturnStatusPoolPtr status = stream.WriteValue("XYZ", count);
    // From position 4 of 6 only two of the three bytes fit, so WriteValue reports ShortWrite with
    // 2 as both the argument and the count.
    EXPECT_EQ(status.Code(), ShortWrite);
    EXPECT_EQ(Argument1(status), 2);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::string(text), "abcdXY");
    std::uint32_t put = 9;
    EXPECT_EQ(stream.Write("Q", 1, put).Code(), WriteFailed); // plain write at the end
    EXPECT_EQ(put, 0u);
    count = 1;
    EXPECT_EQ(stream.WriteValue("Q", count).Code(), ShortWrite);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(stream.Reserve(100).Code(), 0); // not growable: nothing changes
    EXPECT_EQ(SizeOf(stream), 6u);
    EXPECT_TRUE(stream.SetSize(50).IsSuccess()); // beyond the data: the length stays
    EXPECT_EQ(SizeOf(stream), 6u);
}

TEST(QuorMemory, SetSizeMovesThePositionAndZeroesWhatGrowthExposes) {
    QuorMemory stream;
    EXPECT_TRUE(WriteBytes(stream, 100, 'z').IsSuccess());
    // Shrinking moves a position that would fall outside the data to the new end, 40.
    ASSERT_TRUE(stream.SetSize(40).IsSuccess());
    EXPECT_EQ(SizeOf(stream), 40u);
    EXPECT_EQ(PositionOf(stream), 40u);
    // Growing back zeroes the 20 exposed bytes instead of showing the old z bytes, and the
    // position stays at 40.
    ASSERT_TRUE(stream.SetSize(60).IsSuccess());
    EXPECT_EQ(Contents(stream, 60), std::string(40, 'z') + std::string(20, '\0'));
    EXPECT_EQ(PositionOf(stream), 40u);
    ASSERT_TRUE(stream.SetSize(20000).IsSuccess()); // beyond the capacity: grows
    // 20000 bytes need two steps of 10240.
    EXPECT_EQ(stream.GetCapacity(), 20480u);
    EXPECT_EQ(Contents(stream, 20000).substr(40), std::string(19960, '\0'));
}

TEST(QuorMemory, ReserveSetsTheLengthAndKeepsThePositionInside) {
    QuorMemory stream;
    // Reserve on an empty stream sets the length to 30 and allocates one step.
    ASSERT_TRUE(stream.Reserve(30).IsSuccess());
    EXPECT_EQ(SizeOf(stream), 30u);
    EXPECT_EQ(stream.GetCapacity(), 10240u);
    EXPECT_TRUE(stream.Seek(SeekEnd, 0).IsSuccess());
    // Reserving less shrinks the length to 10 and pulls the end position back to it, so a read
    // there comes up short.
    ASSERT_TRUE(stream.Reserve(10).IsSuccess());
    EXPECT_EQ(SizeOf(stream), 10u);
    EXPECT_EQ(PositionOf(stream), 10u);
    char buffer[1];
    std::uint32_t count = 1;
    EXPECT_EQ(stream.ReadValue(buffer, count).Code(), ShortRead);
}

TEST(QuorMemory, AttachesExternalDataOnlyToAnUntouchedStream) {
    char text[] = "hello";
    QuorMemory stream;
    // Attaching external data resets access to FILE_READ_DATA even after SetAccess(0), so the
    // stream is writable again.
    EXPECT_TRUE(stream.SetAccess(0).IsSuccess());
    ASSERT_TRUE(stream.Attach(text, 5));
    EXPECT_TRUE(stream.CanWrite());
    EXPECT_EQ(stream.GetAccess(), FILE_READ_DATA);
    EXPECT_EQ(stream.GetData(), reinterpret_cast<std::uint8_t*>(text));
    EXPECT_FALSE(stream.Attach(text, 5)); // not growable any more

    QuorMemory written;
    EXPECT_TRUE(WriteBytes(written, 1).IsSuccess());
    // A stream that already holds written bytes refuses to attach and keeps its own data.
    EXPECT_FALSE(written.Attach(text, 5));
    EXPECT_EQ(SizeOf(written), 1u);
}

TEST(QuorMemory, ReleasedDataIsTheCallersAndTheStreamStartsAgainEmpty) {
    QuorMemory stream;
    EXPECT_TRUE(WriteBytes(stream, 12000, 'r').IsSuccess());
    std::uint32_t length = 0;
    // ReleaseData hands the buffer and its length to the caller, who frees it with std::free. The
    // stream is left empty at position 0.
    std::uint8_t* data = stream.ReleaseData(length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 12000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), length), std::string(12000, 'r'));
    std::free(data);
    EXPECT_EQ(SizeOf(stream), 0u);
    EXPECT_EQ(PositionOf(stream), 0u);
    EXPECT_EQ(stream.GetData(), nullptr);
    EXPECT_EQ(stream.ReleaseData(length), nullptr); // owns nothing any more
    // After a release, the next write grows a new buffer.
    EXPECT_TRUE(WriteBytes(stream, 3, 's').IsSuccess());
    EXPECT_EQ(Contents(stream, 3), "sss");

    char text[] = "abc";
    QuorMemory external(text, 3);
    length = 9;
    // A stream over external data owns nothing to release. It returns null, sets the length to 0
    // and keeps its data.
    EXPECT_EQ(external.ReleaseData(length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(SizeOf(external), 3u);
}

TEST(QuorMemory, HasNoHandleAndCopiesNoSettings) {
    QuorMemory stream;
    HANDLE handle = nullptr;
    // With no handle, the out value is set to INVALID_HANDLE_VALUE and the call reports
    // NotSupported.
    EXPECT_EQ(stream.GetHandle(handle).Code(), NotSupported);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    QuorMemory other;
    EXPECT_EQ(stream.CopySettings(other).Code(), NotSupported);
    // ReleaseHandle has no effect, and the stream stays open.
    stream.ReleaseHandle();
    EXPECT_TRUE(stream.IsOpen());
}

TEST(QuorMemory, DownloadPatternFillsThenReadsBackFromTheStart) {
    // Starts from a large initial capacity with a growth step of 1048576. The loop then fills it
    // with 1000 pieces of 8192 bytes, each piece one letter.
    QuorMemory stream(7340032);
    stream.SetGrowthStep(1048576);
    std::string piece(8192, '\0');
    for (int i = 0; i < 1000; ++i) {
        piece.assign(8192, static_cast<char>('a' + i % 26));
        std::uint32_t count = 8192;
        ASSERT_TRUE(stream.WriteValue(piece.data(), count).IsSuccess());
    }
    // The initial 7340032 is seven steps and is filled after 896 pieces. Piece 897 needs 7348224,
    // and the next step multiple above that is eight steps, which also holds all 8192000 bytes.
    EXPECT_EQ(stream.GetCapacity(), 7340032u + 1048576u);
    EXPECT_TRUE(stream.SetAccess(0).IsSuccess());
    EXPECT_TRUE(stream.Seek(SeekBegin, 0).IsSuccess());
    std::uint32_t count = 8192;
    // Piece 999 starts at 8192 * 999, and 999 % 26 picks its letter.
    EXPECT_TRUE(stream.Seek(SeekBegin, 8192 * 999).IsSuccess());
    ASSERT_TRUE(stream.ReadValue(piece.data(), count).IsSuccess());
    EXPECT_EQ(piece, std::string(8192, static_cast<char>('a' + 999 % 26)));
}

} // namespace
