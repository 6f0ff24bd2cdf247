/*
 * These tests cover StreamTail, which reads up to ReadLength final bytes of a stream into a store
 * and reports StreamSize, Start, Length and Data. They also cover the TrailerCollection::LoadAll
 * overload that walks the trailer chain from such a tail. Read takes a minimum stream size (16
 * here), and for a file it also takes the size the file had at open. The tests check the tail
 * window, an in-place file read that keeps the position, a file shortened after open, reuse of the
 * store by one tail after another, and a chain that reaches back past the tail.
 */
#include "imagemodel/trailers/StreamTail.h"
#include "foundation/io/QuorFile.h"
#include "imagemodel/trailers/DummyTrailer.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;
using imagefiletest::ImageFileBuilder;

namespace {

// Byte i is i * 13 kept to 8 bits, a pattern that repeats every 256 bytes. A window taken from a
// wrong start that is not a multiple of 256 away fails the memcmp.
Bytes Counting(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    return bytes;
}

TEST(StreamTailTest, HoldsTheLastBytesOfTheStream) {
    for (std::size_t length :
         {std::size_t{16}, std::size_t{1000}, std::size_t{StreamTail::ReadLength} + 777}) {
        SCOPED_TRACE(length);
        Bytes bytes = Counting(length);
        auto stream = imagefiletest::ReadStreamOver(bytes);
        StreamTail tail;
        ASSERT_TRUE(tail.Read(*stream, 16).IsSuccess());
        EXPECT_EQ(tail.StreamSize(), length);
        EXPECT_EQ(tail.Length(), std::min<std::size_t>(length, StreamTail::ReadLength));
        // The tail always ends at the end of the stream: Start equals StreamSize minus Length.
        EXPECT_EQ(tail.Start() + tail.Length(), length);
        EXPECT_EQ(0, std::memcmp(tail.Data(), bytes.data() + tail.Start(), tail.Length()));
    }
}

// A file's tail is read in place by the size its open saw: the position stays, and a file
// cut after its open fails short instead of reading another tail.
TEST(StreamTailTest, FileTailIsReadInPlaceByTheSizeSeenAtOpen) {
    TempFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const Bytes bytes = Counting(StreamTail::ReadLength + 777);
    folder.WriteFile("tail.bin", std::string(bytes.begin(), bytes.end()));
    QuorIO::QuorFile file;
    ASSERT_TRUE(file.SetPath(folder.Wide("tail.bin")).IsSuccess());
    ASSERT_TRUE(file.Open().IsSuccess());
    // The position of 5 is checked after the read to show the tail is read without moving it.
    ASSERT_TRUE(file.Seek(QuorIO::SeekBegin, 5).IsSuccess());
    StreamTail tail;
    ASSERT_TRUE(tail.Read(file, 16, file.GetSizeAtOpen()).IsSuccess());
    EXPECT_EQ(tail.StreamSize(), bytes.size());
    EXPECT_EQ(tail.Length(), StreamTail::ReadLength);
    EXPECT_EQ(0, std::memcmp(tail.Data(), bytes.data() + tail.Start(), tail.Length()));
    std::uint32_t position = 0;
    ASSERT_TRUE(file.GetPosition(position).IsSuccess());
    EXPECT_EQ(position, 5u);

    // After the cut, GetSizeAtOpen still reports the old, larger size. Reading at the old offset
    // comes up short and gives ShortRead instead of taking the last bytes of the 1000-byte file.
    ASSERT_EQ(::truncate(folder.Native("tail.bin").c_str(), 1000), 0);
    StreamTail cut;
    EXPECT_EQ(cut.Read(file, 16, file.GetSizeAtOpen()).Code(), QuorIO::ShortRead);
}

TEST(StreamTailTest, StreamBelowTheMinimumFailsWithoutReading) {
    // 15 bytes is one below the minimum of 16, so Read fails with RequestFailed and Length stays
    // 0.
    Bytes bytes = Counting(15);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    StreamTail tail;
    const ReturnStatusPoolPtr status = tail.Read(*stream, 16);
    EXPECT_EQ(status.Code(), QuorIO::RequestFailed);
    EXPECT_EQ(tail.Length(), 0u);
}

// One open after another on a thread reads into the same store.
TEST(StreamTailTest, ConsecutiveTailsReuseTheStore) {
    Bytes bytes = Counting(StreamTail::ReadLength * 2);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    const std::uint8_t* first = nullptr;
    {
        StreamTail tail;
        ASSERT_TRUE(tail.Read(*stream, 16).IsSuccess());
        // The pointer is only compared afterwards, never dereferenced, once the first tail has
        // gone.
        first = tail.Data();
    }
    StreamTail tail;
    ASSERT_TRUE(tail.Read(*stream, 16).IsSuccess());
    EXPECT_EQ(tail.Data(), first);
}

// A chain reaching further back than the tail is read on from the stream: the walk from a
// tail finds what the walk from the cap alone finds.
TEST(StreamTailTest, ChainLongerThanTheTailLoadsWhole) {
    ImageFileBuilder builder;
    // 5000 pixel bytes come first, then blocks of ReadLength / 2, ReadLength and 300 bytes.
    // Together these exceed ReadLength, so the start of the chain lies before the tail's window.
    builder.PixelBytes(Bytes(5000, 0x33))
        .RawBlock(0x7001, StreamTail::ReadLength / 2, 1)
        .RawBlock(0x7002, StreamTail::ReadLength, 2)
        .RawBlock(0x7003, 300, 3)
        .ShortCap();
    Bytes bytes = builder.Build();
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TrailerCollection fromCap;
    ASSERT_TRUE(fromCap.LoadAll(*stream).IsSuccess());
    StreamTail tail;
    ASSERT_TRUE(tail.Read(*stream, 16).IsSuccess());
    TrailerCollection fromTail;
    // This LoadAll overload begins from the bytes already in the tail and reads the earlier blocks
    // from the stream.
    ASSERT_TRUE(fromTail.LoadAll(*stream, tail).IsSuccess());
    ASSERT_EQ(fromTail.Count(), 3u);
    ASSERT_EQ(fromCap.Count(), 3u);
    // The two collections are walked in step, so the order must match as well as the content.
    auto a = fromCap.GetTrailers().begin();
    for (const auto& trailer : fromTail.GetTrailers()) {
        EXPECT_EQ(trailer->GetIdentity(), (*a)->GetIdentity());
        auto dummy = std::dynamic_pointer_cast<DummyTrailer>(trailer);
        auto other = std::dynamic_pointer_cast<DummyTrailer>(*a);
        ASSERT_TRUE(dummy && other);
        ASSERT_EQ(dummy->GetDataLength(), other->GetDataLength());
        ASSERT_TRUE(dummy->GetData() && other->GetData());
        EXPECT_EQ(
            0, std::memcmp(dummy->GetData().get(), other->GetData().get(), dummy->GetDataLength()));
        ++a;
    }
    // Both walks must also agree on where the chain starts.
    EXPECT_EQ(fromTail.GetFileCap().chainStart, fromCap.GetFileCap().chainStart);
}

} // namespace
