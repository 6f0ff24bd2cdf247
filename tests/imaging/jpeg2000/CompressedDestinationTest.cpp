/*
 * Tests CompressedDestination, which writes a codec's output into a QuorMemory stream at positions
 * counted from where the stream stood when it was attached. The fixture writes five bytes first,
 * so that base offset shows in every stream position checked. A rewrite, started by StartRewrite
 * or by a backward SeekTo, moves the stream back and limits writes to the span up to where the
 * rewrite began, while GetPosition keeps reporting the end. EndRewrite, or a SeekTo back to that
 * end, returns to appending.
 */
#include "imaging/jpeg2000/CompressedDestination.h"
#include "foundation/io/QuorMemory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using QVTJPEG2000Internal::CompressedDestination;

std::uint32_t StreamPosition(QuorIO::QuorMemory& stream) {
    std::uint32_t position = 0;
    EXPECT_TRUE(stream.GetPosition(position).IsSuccess());
    return position;
}

std::string Contents(const QuorIO::QuorMemory& stream, std::size_t from, std::size_t count) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()) + from, count);
}

class CompressedDestinationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::uint32_t count = 5;
        ASSERT_TRUE(stream.WriteValue("start", count).IsSuccess()); // base is 5
    }
    bool WriteText(CompressedDestination& destination, const std::string& text) {
        return destination.Write(reinterpret_cast<const BYTE*>(text.data()),
                                 static_cast<int>(text.size()));
    }

    QuorIO::QuorMemory stream;
};

TEST_F(CompressedDestinationTest, ARewriteNeverWritesPastWhereItBegan) {
    CompressedDestination destination(stream);
    ASSERT_TRUE(WriteText(destination, std::string(100, 'a')));
    EXPECT_EQ(destination.GetPosition(), 100);
    ASSERT_TRUE(destination.StartRewrite(8));
    // StartRewrite(8) at position 100 moves the stream to the base of 5 plus 100 - 8 = 92.
    EXPECT_EQ(StreamPosition(stream), 5u + 92u);
    EXPECT_FALSE(WriteText(destination, "0123456789")); // cut to 8 bytes
    EXPECT_EQ(Contents(stream, 5 + 92, 8), "01234567");
    // The rewrite does not change the reported position; it stays at the end.
    EXPECT_EQ(destination.GetPosition(), 100);
    ASSERT_TRUE(destination.EndRewrite());
    EXPECT_EQ(StreamPosition(stream), 5u + 100u);
    EXPECT_FALSE(destination.EndRewrite());
    ASSERT_TRUE(WriteText(destination, "zz"));
    EXPECT_EQ(Contents(stream, 5 + 100, 2), "zz");
    EXPECT_EQ(Contents(stream, 0, 5), "start");
}

TEST_F(CompressedDestinationTest, AWriteTheStreamRefusesFails) {
    ASSERT_TRUE(stream.SetAccess(0).IsSuccess()); // read-only: every write fails
    CompressedDestination destination(stream);
    EXPECT_FALSE(WriteText(destination, "abc"));
    // A refused write does not advance the position.
    EXPECT_EQ(destination.GetPosition(), 0);
}

TEST_F(CompressedDestinationTest, RefusesRewritesItCannotMake) {
    CompressedDestination destination(stream);
    ASSERT_TRUE(WriteText(destination, "0123456789"));
    EXPECT_FALSE(destination.StartRewrite(-1));
    // 11 is past the 10 bytes written and is refused. 0 rewrites nothing but still counts as a
    // rewrite in progress.
    EXPECT_FALSE(destination.StartRewrite(11));
    ASSERT_TRUE(destination.StartRewrite(0));
    EXPECT_FALSE(destination.StartRewrite(2)); // one is in progress
    EXPECT_TRUE(destination.EndRewrite());
    EXPECT_TRUE(destination.Close());
}

TEST_F(CompressedDestinationTest, SeeksForTheCodecGoBackAndForth) {
    CompressedDestination destination(stream);
    ASSERT_TRUE(WriteText(destination, "head"));
    ASSERT_TRUE(destination.Skip(4)); // room for a length, written as zeros
    ASSERT_TRUE(WriteText(destination, "body"));
    ASSERT_TRUE(destination.SeekTo(4));
    EXPECT_TRUE(destination.IsRewriting());
    ASSERT_TRUE(WriteText(destination, "LEN!"));
    // The rewrite began at 12 and LEN! ends at 8, so skipping 5 would reach 13.
    EXPECT_FALSE(destination.Skip(5)); // past where the rewrite began
    ASSERT_TRUE(destination.SeekTo(12));
    EXPECT_FALSE(destination.IsRewriting());
    EXPECT_EQ(Contents(stream, 5, 12), "headLEN!body");
    ASSERT_TRUE(destination.SeekTo(14)); // beyond the end: zeros
    // The zero padding lies at stream offsets 5 + 12 and 5 + 13.
    EXPECT_EQ(Contents(stream, 17, 2), std::string(2, '\0'));
}

} // namespace
