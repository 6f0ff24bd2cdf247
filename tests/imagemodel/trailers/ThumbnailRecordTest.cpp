#include "imagemodel/trailers/ThumbnailRecord.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using imagefiletest::Bytes;
using QVTTypes::ReadThumbnailRecord;
using QVTTypes::Thumbnail;
using QVTTypes::WriteThumbnailRecord;

namespace {

Bytes RecordOf(const QVTImaging::ImageBitmap& bitmap) {
    Thumbnail thumbnail;
    thumbnail.Assign(bitmap);
    QuorIO::QuorMemory stream;
    EXPECT_TRUE(WriteThumbnailRecord(stream, thumbnail).IsSuccess());
    return imagefiletest::StreamBytes(stream);
}

// A record header of three words followed by pixel bytes of the given length.
Bytes Record(std::uint32_t first, std::uint32_t second, std::uint32_t third,
             std::size_t pixelBytes) {
    Bytes bytes(12 + pixelBytes, 0x42);
    TrailerQuorvantelInternalOnly::StoreUInt32(bytes.data(), first);
    TrailerQuorvantelInternalOnly::StoreUInt32(bytes.data() + 4, second);
    TrailerQuorvantelInternalOnly::StoreUInt32(bytes.data() + 8, third);
    return bytes;
}

ReturnStatusPoolPtr ReadRecord(Bytes& bytes, Thumbnail& thumbnail, std::uint32_t* end = nullptr) {
    auto stream = imagefiletest::ReadStreamOver(bytes);
    ReturnStatusPoolPtr status = ReadThumbnailRecord(*stream, thumbnail);
    if (end != nullptr)
        (void)stream->GetPosition(*end);
    return status;
}

bool AllWhite(const Thumbnail& thumbnail) {
    for (std::uint32_t i = 0; i < thumbnail.GetPixelDataSize(); ++i)
        if (thumbnail.Bits()[i] != 0xFF)
            return false;
    return true;
}

} // namespace

TEST(ThumbnailRecordTest, LargestThumbnailRoundTrips) {
    const auto bitmap = imagefiletest::GradientBitmap(128, 100);
    Bytes bytes = RecordOf(bitmap);
    ASSERT_EQ(bytes.size(), 12u + 38400u);
    EXPECT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data()), 38400u);
    EXPECT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data() + 4), 128u);
    EXPECT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data() + 8), 100u);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.Width(), 128);
    EXPECT_EQ(read.Height(), 100);
    EXPECT_EQ(read.BitCount(), 24);
    ASSERT_EQ(read.GetPixelDataSize(), 38400u);
    EXPECT_EQ(std::memcmp(read.Bits(), bitmap.Bits(), 38400), 0);
}

TEST(ThumbnailRecordTest, ByteCountAtTheLimitIsAccepted) {
    Bytes bytes = Record(39600, 132, 100, 39600);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.GetPixelDataSize(), 39600u);
    EXPECT_EQ(read.Bits()[0], 0x42);
}

TEST(ThumbnailRecordTest, ByteCountOutOfRangeFailsAtTheRecordStart) {
    for (std::uint32_t first : {39601u, 0x80000000u, 0xFFFFFFFFu}) {
        Bytes bytes = Record(first, 128, 100, 0);
        Thumbnail read;
        std::uint32_t end = 99;
        EXPECT_EQ(ReadRecord(bytes, read, &end).Code(), 21014) << first;
        EXPECT_EQ(end, 0u) << first;
    }
}

// Widths, heights and counts whose 24-bit pixels would exceed the largest thumbnail are
// refused before anything is allocated.
TEST(ThumbnailRecordTest, SizesBeyondTheLargestThumbnailFailWith21014) {
    const struct {
        const char* name;
        std::uint32_t first, second, third;
    } cases[] = {
        {"current form, huge width", 1000, 0x40000000, 1},
        {"current form, huge height", 1000, 4, 0x40000000},
        {"current form, 24-bit size above the limit", 39600, 200, 100},
        {"legacy form, count overflows", 255, 0xFFFFFFFF, 0},
        {"legacy form, count above the limit", 200, 100, 0},
        {"current form, pixels without a height", 300, 10, 0},
    };
    for (const auto& c : cases) {
        Bytes bytes = Record(c.first, c.second, c.third, 0);
        Thumbnail read;
        std::uint32_t end = 99;
        EXPECT_EQ(ReadRecord(bytes, read, &end).Code(), 21014) << c.name;
        EXPECT_EQ(end, 0u) << c.name;
    }
}

TEST(ThumbnailRecordTest, SmallThumbnailReadsBackAsALegacyRecord) {
    Bytes bytes = RecordOf(imagefiletest::GradientBitmap(8, 8));
    ASSERT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data()), 192u);
    bytes.resize(12 + 6144, 0);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.Width(), 192);
    EXPECT_EQ(read.Height(), 8);
    EXPECT_EQ(read.GetPixelDataSize(), 6144u);
}

TEST(ThumbnailRecordTest, EmptyThumbnailWritesOneWordAndReadsBackEmpty) {
    Thumbnail empty;
    QuorIO::QuorMemory stream;
    ASSERT_TRUE(WriteThumbnailRecord(stream, empty).IsSuccess());
    Bytes bytes = imagefiletest::StreamBytes(stream);
    ASSERT_EQ(bytes, Bytes(4, 0));
    Thumbnail read;
    ASSERT_TRUE(read.Create(4, 4, 1).IsSuccess());
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.Bits(), nullptr);
}

TEST(ThumbnailRecordTest, WidthMultipleOf4TakesALargerCountAsItsRawStore) {
    Bytes bytes = Record(300, 4, 4, 300);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_TRUE(read.IsRawBuffer());
    EXPECT_EQ(read.GetPixelDataSize(), 300u);
}

TEST(ThumbnailRecordTest, PixelStoreIsNeverSmallerThanTheHeaderSays) {
    Bytes bytes = Record(256, 100, 100, 256);
    Thumbnail read;
    std::uint32_t end = 0;
    ASSERT_TRUE(ReadRecord(bytes, read, &end).IsSuccess());
    EXPECT_FALSE(read.IsRawBuffer());
    EXPECT_GE(read.Buffer().size(), read.Stride() * 100u);
    EXPECT_TRUE(AllWhite(read));
    EXPECT_EQ(end, 12u + 256u);
}

TEST(ThumbnailRecordTest, ThirtyTwoBitPixelsArePassedOverLeavingWhite) {
    QVTImaging::ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(50, 10, 0).IsSuccess());
    std::memset(bitmap.Bits(), 0x11, bitmap.GetPixelDataSize());
    Bytes bytes = RecordOf(bitmap);
    ASSERT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data()), 2000u);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.BitCount(), 24);
    EXPECT_TRUE(AllWhite(read));
}

TEST(ThumbnailRecordTest, RecordCutShortFailsWith21009) {
    Bytes twoWords = Record(1000, 20, 10, 0);
    twoWords.resize(8);
    Thumbnail read;
    EXPECT_EQ(ReadRecord(twoWords, read).Code(), 21009);
    Bytes shortPixels = Record(1200, 20, 20, 100); // width 20: 60-byte rows, 1200 bytes
    EXPECT_EQ(ReadRecord(shortPixels, read).Code(), 21009);
}

TEST(ThumbnailRecordTest, WriterRefusesAThumbnailNoReaderWouldTake) {
    Thumbnail large;
    large.Assign(imagefiletest::GradientBitmap(200, 100));
    QuorIO::QuorMemory stream;
    EXPECT_EQ(WriteThumbnailRecord(stream, large).Code(), 21014);
    EXPECT_TRUE(imagefiletest::StreamBytes(stream).empty());
}

TEST(ThumbnailRecordTest, FailingWriteGives21010) {
    Thumbnail thumbnail;
    thumbnail.Assign(imagefiletest::GradientBitmap(16, 16));
    Bytes room(6, 0);
    QuorIO::QuorMemory stream(room.data(), 6);
    EXPECT_EQ(WriteThumbnailRecord(stream, thumbnail).Code(), 21010);
}
