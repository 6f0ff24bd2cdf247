/*
 * Checks that a DummyTrailer, given an identity and a block size, reads the size minus 8 bytes as
 * opaque data and writes them back unchanged. A stream too short for that count fails with 20002
 * and keeps nothing, and a write target too small fails with 20009.
 */
#include "imagemodel/trailers/DummyTrailer.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;

TEST(DummyTrailerTest, ReadsSizeMinus8BytesAndWritesThemBack) {
    Bytes bytes = {1, 2, 3, 4, 5, 6, 7};
    auto stream = imagefiletest::ReadStreamOver(bytes);
    DummyTrailer dummy(static_cast<FileIdentity>(12), 13);
    ASSERT_TRUE(dummy.Read(*stream).IsSuccess());
    // Size 13 minus 8 gives 5, so only the first five of the seven stream bytes are kept.
    EXPECT_EQ(dummy.GetDataLength(), 5u);
    EXPECT_EQ(imagefiletest::TrailerData(dummy), Bytes({1, 2, 3, 4, 5}));
}

TEST(DummyTrailerTest, ShortStreamFailsWith20002AndKeepsNoData) {
    Bytes bytes = {1, 2, 3};
    auto stream = imagefiletest::ReadStreamOver(bytes);
    DummyTrailer dummy(static_cast<FileIdentity>(7), 20);
    EXPECT_EQ(dummy.Read(*stream).Code(), 20002);
    EXPECT_EQ(dummy.GetDataLength(), 0u);
    EXPECT_EQ(dummy.GetData(), nullptr);
}

TEST(DummyTrailerTest, EmptyBlockWritesNothing) {
    Bytes none;
    DummyTrailer dummy(static_cast<FileIdentity>(7), 8);
    auto stream = imagefiletest::ReadStreamOver(none);
    ASSERT_TRUE(dummy.Read(*stream).IsSuccess());
    EXPECT_TRUE(imagefiletest::TrailerData(dummy).empty());
}

TEST(DummyTrailerTest, FailingWriteGives20009) {
    Bytes bytes = {1, 2, 3, 4};
    auto source = imagefiletest::ReadStreamOver(bytes);
    DummyTrailer dummy(static_cast<FileIdentity>(7), 12);
    ASSERT_TRUE(dummy.Read(*source).IsSuccess());
    Bytes room(2, 0);
    // Size 12 asked for 4 bytes, but this fixed buffer holds only 2.
    QuorIO::QuorMemory target(room.data(), 2);
    EXPECT_EQ(dummy.Write(target).Code(), 20009);
}
