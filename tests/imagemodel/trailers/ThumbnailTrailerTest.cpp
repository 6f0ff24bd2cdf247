/*
 * Tests the thumbnail trailer on its own. A new trailer has identity 2, no bitmap and four zero
 * bytes of data. Setting a bitmap shares its pixels, and a written trailer reads back to the same
 * size and bytes. A byte count that is too large, a bitmap without pixels and a stream too small
 * to write to each fail with their own code.
 */
#include "imagemodel/trailers/ThumbnailTrailer.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;

TEST(ThumbnailTrailerTest, NewTrailerHasIdentity2AndNoThumbnail) {
    ThumbnailTrailer trailer;
    EXPECT_EQ(trailer.GetIdentity(), 2u);
    EXPECT_EQ(trailer.GetThumbnail(), nullptr);
    EXPECT_EQ(imagefiletest::TrailerData(trailer), Bytes(4, 0));
}

TEST(ThumbnailTrailerTest, SetThumbnailSharesTheBitmapsPixels) {
    auto bitmap = imagefiletest::GradientBitmap(16, 12);
    ThumbnailTrailer trailer;
    ASSERT_TRUE(trailer.SetThumbnail(bitmap).IsSuccess());
    // The source bitmap is changed after SetThumbnail. The trailer sees the new byte, so it must
    // hold the same pixel storage and not a copy.
    bitmap.Bits()[0] = 0x01;
    ASSERT_NE(trailer.GetThumbnail(), nullptr);
    EXPECT_EQ(trailer.GetThumbnail()->Bits()[0], 0x01);
    EXPECT_EQ(trailer.GetThumbnail()->Width(), 16);
}

TEST(ThumbnailTrailerTest, SetThumbnailWithoutPixelsFailsWith20025) {
    ThumbnailTrailer trailer;
    const ReturnStatusPoolPtr status = trailer.SetThumbnail(QVTImaging::ImageBitmap());
    EXPECT_EQ(status.Code(), 20025);
}

TEST(ThumbnailTrailerTest, WrittenThumbnailReadsBack) {
    auto written = imagefiletest::MakeThumbnailTrailer(24, 18);
    Bytes bytes = imagefiletest::TrailerData(*written);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    ThumbnailTrailer read;
    ASSERT_TRUE(read.Read(*stream).IsSuccess());
    ASSERT_NE(read.GetThumbnail(), nullptr);
    EXPECT_EQ(read.GetThumbnail()->Width(), 24);
    EXPECT_EQ(read.GetThumbnail()->Height(), 18);
    // Writing the trailer that was read must give back the exact bytes it was read from, so the
    // round trip loses nothing.
    EXPECT_EQ(imagefiletest::TrailerData(read), bytes);
}

TEST(ThumbnailTrailerTest, RecordThatLiesFailsWith20007AroundTheRecordsCode) {
    Bytes bytes(12, 0);
    // The first four bytes claim a thumbnail of 50000 bytes, far more than the 12 bytes present.
    // The reader's own code 21014 comes back as the inner cause of 20007.
    StoreUInt32(bytes.data(), 50000);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    ThumbnailTrailer read;
    const ReturnStatusPoolPtr status = read.Read(*stream);
    ASSERT_EQ(status.Code(), 20007);
    EXPECT_EQ(status->inner.Code(), 21014);
}

TEST(ThumbnailTrailerTest, FailingWriteGives20014) {
    auto trailer = imagefiletest::MakeThumbnailTrailer(16, 16);
    // A fixed two-byte memory stream cannot hold a 16 by 16 thumbnail, so Write must report 20014.
    Bytes room(2, 0);
    QuorIO::QuorMemory stream(room.data(), 2);
    EXPECT_EQ(trailer->Write(stream).Code(), 20014);
}
