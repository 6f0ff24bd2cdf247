/*
 * Checks IndexReadStream, a read-only stream that reads its source ahead in blocks of BlockSize
 * bytes. The fixture writes a file whose byte i is i × 7 modulo 256 and opens the stream over it,
 * so ByteAt can check any read. Tests cover reads across block boundaries, seeks from each origin,
 * short reads at the end, refused writes and seeks, closing, and a missing file.
 * ReadRecordingStream sits under the stream in memory to show how much it asks of its source when
 * the file is smaller than a block.
 */
#include "search/local/IndexReadStream.h"

#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorMemory.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A file of n bytes counting up, behind a read-ahead stream.
class IndexReadStreamTest : public ::testing::Test {
protected:
    // SetPath must come before Open. A failed ASSERT here leaves only Make, and the calling test
    // carries on.
    void Make(std::size_t n) {
        std::string bytes(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<char>(i * 7);
        folder.WriteFile("data.bin", bytes);
        ASSERT_TRUE(stream.SetPath(folder.Wide("data.bin")).IsSuccess());
        ASSERT_TRUE(stream.Open().IsSuccess());
    }
    // Mirrors the bytes Make writes, cut to 8 bits; for example, byte 40 is 280 mod 256 = 24.
    static std::uint8_t ByteAt(std::size_t i) { return static_cast<std::uint8_t>(i * 7); }

    TempFolder folder;
    // SetPath in Make later names the file this stream opens.
    IndexReadStream stream{CreateReadOnlyFile()};
};

TEST_F(IndexReadStreamTest, ReadsAcrossBlocksAndSeeksBackAndForth) {
    // The file is two full blocks plus 1000 bytes. A read that starts 10 bytes before the first
    // block boundary and runs BlockSize + 20 bytes spans three blocks and ends at 2 × BlockSize +
    // 10.
    const std::size_t n = IndexReadStream::BlockSize * 2 + 1000;
    Make(n);
    std::uint32_t size = 0;
    ASSERT_TRUE(stream.GetSize(size).IsSuccess());
    EXPECT_EQ(size, n);
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, IndexReadStream::BlockSize - 10).IsSuccess());
    std::vector<std::uint8_t> buffer(IndexReadStream::BlockSize + 20);
    std::uint32_t count = static_cast<std::uint32_t>(buffer.size());
    ASSERT_TRUE(stream.ReadValue(buffer.data(), count).IsSuccess());
    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], ByteAt(IndexReadStream::BlockSize - 10 + i)) << i;
    std::uint32_t position = 0;
    ASSERT_TRUE(stream.GetPosition(position).IsSuccess());
    EXPECT_EQ(position, IndexReadStream::BlockSize * 2 + 10);
    // Moving back from the current position by the position minus 5 lands on byte 5, behind every
    // block read so far.
    ASSERT_TRUE(
        stream.Seek(QuorIO::SeekCurrent, -static_cast<std::int32_t>(position) + 5).IsSuccess());
    std::uint8_t one = 0;
    count = 1;
    ASSERT_TRUE(stream.ReadValue(&one, count).IsSuccess());
    EXPECT_EQ(one, ByteAt(5));
    // SeekEnd takes a negative offset, so -1 reaches the last byte, n - 1.
    ASSERT_TRUE(stream.Seek(QuorIO::SeekEnd, -1).IsSuccess());
    count = 1;
    ASSERT_TRUE(stream.ReadValue(&one, count).IsSuccess());
    EXPECT_EQ(one, ByteAt(n - 1));
}

// ReadValue needs the full count: 20 bytes from offset 90 of a 100-byte file yields 10, reports
// ShortRead and writes 10 back to count. Read, by contrast, succeeds past the end with got set to
// 0, after a seek to 1000 that itself succeeds.
TEST_F(IndexReadStreamTest, ShortReadAtTheEndFails) {
    Make(100);
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 90).IsSuccess());
    std::uint8_t buffer[20];
    std::uint32_t count = 20;
    auto status = stream.ReadValue(buffer, count);
    EXPECT_EQ(status.Code(), QuorIO::ShortRead);
    EXPECT_EQ(count, 10u);
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 1000).IsSuccess());
    std::uint32_t got = 5;
    EXPECT_TRUE(stream.Read(buffer, 20, got).IsSuccess());
    EXPECT_EQ(got, 0u);
}

TEST_F(IndexReadStreamTest, RefusesBadSeeksAndWrites) {
    Make(100);
    // A negative offset from the start fails as a request, while the unknown origin 7 is an
    // invalid parameter.
    EXPECT_EQ(stream.Seek(QuorIO::SeekBegin, -1).Code(), QuorIO::RequestFailed);
    EXPECT_EQ(stream.Seek(7, 0).Code(), QuorIO::InvalidParameter);
    std::uint32_t put = 0;
    EXPECT_EQ(stream.Write("a", 1, put).Code(), QuorIO::NotSupported);
    EXPECT_EQ(stream.SetSize(3).Code(), QuorIO::NotSupported);
    HANDLE handle = nullptr;
    EXPECT_TRUE(stream.GetHandle(handle).IsSuccess());
    EXPECT_EQ(stream.GetPathRef(), folder.Wide("data.bin"));
    EXPECT_TRUE(stream.Close().IsSuccess());
    std::uint32_t position = 0;
    // Once closed, the stream reports NotOpened for its position.
    EXPECT_EQ(stream.GetPosition(position).Code(), QuorIO::NotOpened);
}

// A memory stream that keeps the largest read asked of it.
class ReadRecordingStream : public QuorIO::QuorMemory {
public:
    explicit ReadRecordingStream(std::vector<std::uint8_t>& bytes)
        : QuorIO::QuorMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {}
    // Keeps the largest count asked for, then reads as the memory stream would.
    ReturnStatusPoolPtr Read(void* buffer, std::uint32_t count, std::uint32_t& got) override {
        largestRead = std::max(largestRead, count);
        return QuorIO::QuorMemory::Read(buffer, count, got);
    }
    std::uint32_t largestRead = 0;
};

// A file smaller than a block is read ahead whole, and no more is asked of the stream below.
TEST(IndexReadStreamBlockTest, BlockOfASmallFileHoldsOnlyTheFile) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{2800}}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> bytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        auto source = std::make_shared<ReadRecordingStream>(bytes);
        IndexReadStream stream(source);
        ASSERT_TRUE(stream.Open().IsSuccess());
        // The last byte is read first and the whole file after a rewind, so both the end and the
        // start are served from what was read ahead.
        ASSERT_TRUE(stream.Seek(QuorIO::SeekEnd, -1).IsSuccess());
        std::uint8_t last = 0;
        std::uint32_t count = 1;
        ASSERT_TRUE(stream.ReadValue(&last, count).IsSuccess());
        EXPECT_EQ(last, bytes.back());
        ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 0).IsSuccess());
        std::vector<std::uint8_t> all(n);
        count = static_cast<std::uint32_t>(n);
        ASSERT_TRUE(stream.ReadValue(all.data(), count).IsSuccess());
        EXPECT_EQ(all, bytes);
        // No request to the source may exceed the file's size, even though both the last byte and
        // the whole file were read through the stream.
        EXPECT_LE(source->largestRead, n);
    }
}

// Open fails for a path that does not exist, and the stream must not report itself open
// afterwards.
TEST_F(IndexReadStreamTest, MissingFileDoesNotOpen) {
    ASSERT_TRUE(stream.SetPath(folder.Wide("none.bin")).IsSuccess());
    EXPECT_FALSE(stream.Open().IsSuccess());
    EXPECT_FALSE(stream.IsOpen());
}

} // namespace
