/*
 * Tests CompressedSource, the codec's input, over either a file opened by path or a QuorMemory
 * stream attached at its current position. ReadAll reads in pieces until Read returns 0 or less
 * and collects the text. The tests pin short reads at the end, seek bounds measured against the
 * length, positions counted from the attach point, the refusal to take both a file and a stream,
 * and what a closed or failed source reports.
 */
#include "imaging/jpeg2000/CompressedSource.h"
#include "foundation/io/QuorMemory.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QVTJPEG2000Internal::CompressedSource;

std::string ReadAll(CompressedSource& source, int piece) {
    std::string text;
    // piece must not exceed this 64-byte buffer.
    BYTE buffer[64];
    for (int got; (got = source.Read(buffer, piece)) > 0;)
        text.append(reinterpret_cast<const char*>(buffer), got);
    return text;
}

TEST(CompressedSource, FileReadsAtTheEndGiveWhatIsLeftThenNothing) {
    TempFolder folder;
    folder.WriteFile("data.bin", "0123456789");
    CompressedSource source;
    ASSERT_TRUE(source.OpenFile(folder.Wide("data.bin")));
    EXPECT_EQ(source.GetCapabilities(), 3);
    EXPECT_EQ(source.GetLength(), 10);
    ASSERT_TRUE(source.Seek(7));
    EXPECT_EQ(source.GetPosition(), 7);
    BYTE buffer[8];
    // From position 7 of 10, only 3 bytes remain.
    EXPECT_EQ(source.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "789");
    EXPECT_EQ(source.Read(buffer, 8), 0);
    EXPECT_EQ(source.Read(buffer, 0), 0);
    // 10 is the length, so 11 is out of range, as is any negative position.
    EXPECT_FALSE(source.Seek(11));
    EXPECT_FALSE(source.Seek(-1));
    ASSERT_TRUE(source.Seek(0));
    EXPECT_EQ(ReadAll(source, 4), "0123456789");
    EXPECT_TRUE(source.Close());
    EXPECT_EQ(source.Read(buffer, 4), 0);
    // A closed source reads nothing and reports -1 as its position.
    EXPECT_EQ(source.GetPosition(), -1);
}

TEST(CompressedSource, StreamPositionsAreRelativeToWhereItWasAttached) {
    QuorIO::QuorMemory stream;
    const std::string data = "headerPAYLOAD";
    std::uint32_t count = static_cast<std::uint32_t>(data.size());
    ASSERT_TRUE(stream.WriteValue(data.data(), count).IsSuccess());
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 6).IsSuccess());
    CompressedSource source;
    ASSERT_TRUE(source.AttachStream(&stream));
    EXPECT_EQ(source.GetPosition(), 0);
    // The stream holds 13 bytes and was attached at 6, so 7 remain.
    EXPECT_EQ(source.GetLength(), 7);
    // The last bytes arrive as a short read, not as a failure.
    EXPECT_EQ(ReadAll(source, 5), "PAYLOAD");
    EXPECT_EQ(source.GetPosition(), 7);
    ASSERT_TRUE(source.Seek(3));
    std::uint32_t position = 0;
    ASSERT_TRUE(stream.GetPosition(position).IsSuccess());
    // Source position 3 is stream position 6 + 3.
    EXPECT_EQ(position, 9u);
    // Seeking past the end would grow a growable stream: refused.
    EXPECT_FALSE(source.Seek(8));
    std::uint32_t size = 0;
    ASSERT_TRUE(stream.GetSize(size).IsSuccess());
    // The refused seek left the stream at its original 13 bytes.
    EXPECT_EQ(size, data.size());
    EXPECT_TRUE(source.Close());
    ASSERT_TRUE(source.Seek(0)); // the stream stays attached
    EXPECT_EQ(ReadAll(source, 64), "PAYLOAD");
}

TEST(CompressedSource, TakesEitherAFileOrAStream) {
    TempFolder folder;
    folder.WriteFile("data.bin", "abc");
    QuorIO::QuorMemory stream;
    CompressedSource withFile;
    ASSERT_TRUE(withFile.OpenFile(folder.Wide("data.bin")));
    // A source backed by a file refuses a stream, and one backed by a stream refuses a file.
    EXPECT_FALSE(withFile.AttachStream(&stream));
    CompressedSource withStream;
    EXPECT_FALSE(withStream.AttachStream(nullptr));
    ASSERT_TRUE(withStream.AttachStream(&stream));
    EXPECT_FALSE(withStream.OpenFile(folder.Wide("data.bin")));
    CompressedSource missing;
    EXPECT_FALSE(missing.OpenFile(folder.Wide("missing.bin")));
    BYTE buffer[4];
    // A failed open leaves the source empty: it reads no bytes, refuses seeks and reports length
    // -1.
    EXPECT_EQ(missing.Read(buffer, 4), 0);
    EXPECT_FALSE(missing.Seek(0));
    EXPECT_EQ(missing.GetLength(), -1);
}

} // namespace
