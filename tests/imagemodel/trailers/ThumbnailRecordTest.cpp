/*
 * These tests cover ReadThumbnailRecord and WriteThumbnailRecord. A current record is three 32-bit
 * words (pixel byte count, width, height) followed by the pixel bytes. A first word below 256
 * marks a legacy record instead: width, height, a third word, then 4-byte pixels that are read as
 * 24-bit pixels. Counts above 39600, or sizes whose 24-bit pixels would need more, fail with 21014
 * and leave the stream at the record start. The writer pads pixel data below 256 bytes up to 256.
 * Short reads give 21009 and failed writes give 21010.
 */
#include "imagemodel/trailers/ThumbnailRecord.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using imagefiletest::Bytes;
using QVTTypes::ReadThumbnailRecord;
using QVTTypes::Thumbnail;
using QVTTypes::WriteThumbnailRecord;

namespace {

Bytes RecordOf(const QVTImaging::ImageBitmap& bitmap) {
    // Assign turns the bitmap into a thumbnail, and the record is taken from everything the memory
    // stream received.
    Thumbnail thumbnail;
    thumbnail.Assign(bitmap);
    QuorIO::QuorMemory stream;
    EXPECT_TRUE(WriteThumbnailRecord(stream, thumbnail).IsSuccess());
    return imagefiletest::StreamBytes(stream);
}

// A record header of three words followed by pixel bytes of the given length.
Bytes Record(std::uint32_t first, std::uint32_t second, std::uint32_t third,
             std::size_t pixelBytes) {
    // Pixel bytes are filled with 0x42 so tests can tell bytes that were read from white fill.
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
    // A byte of 0xFF throughout means every pixel was left white.
    for (std::uint32_t i = 0; i < thumbnail.GetPixelDataSize(); ++i)
        if (thumbnail.Bits()[i] != 0xFF)
            return false;
    return true;
}

} // namespace

TEST(ThumbnailRecordTest, LargestThumbnailRoundTrips) {
    const auto bitmap = imagefiletest::GradientBitmap(128, 100);
    Bytes bytes = RecordOf(bitmap);
    // 128 x 100 x 3 = 38400, the largest thumbnail's pixel bytes, with no padding.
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
    // 39600 (132 x 100 x 3) is the largest count accepted.
    Bytes bytes = Record(39600, 132, 100, 39600);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.GetPixelDataSize(), 39600u);
    EXPECT_EQ(read.Bits()[0], 0x42);
}

TEST(ThumbnailRecordTest, ByteCountOutOfRangeFailsAtTheRecordStart) {
    // One above the limit, then the top bit set and the largest word, so a check done with signed
    // or wrapped arithmetic would still let these through.
    for (std::uint32_t first : {39601u, 0x80000000u, 0xFFFFFFFFu}) {
        Bytes bytes = Record(first, 128, 100, 0);
        Thumbnail read;
        std::uint32_t end = 99;
        EXPECT_EQ(ReadRecord(bytes, read, &end).Code(), 21014) << first;
        // End is set to 99 first, so reading 0 proves the reader went back to the record start.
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
        // A 200 x 100 image needs 60000 24-bit bytes even when the count says 39600. In the legacy
        // form, width 255 times 0xFFFFFFFF rows times 4 overflows 32 bits, and 200 x 100 is above
        // the limit.
        Bytes bytes = Record(c.first, c.second, c.third, 0);
        Thumbnail read;
        std::uint32_t end = 99;
        EXPECT_EQ(ReadRecord(bytes, read, &end).Code(), 21014) << c.name;
        EXPECT_EQ(end, 0u) << c.name;
    }
}

// A record whose first word is below 256 is a legacy record, also when a writer meant it as
// a current one: an unpadded 8 x 8 record reads as 192 x 8 from 6144 pixel bytes.
TEST(ThumbnailRecordTest, FirstWordBelow256StillReadsAsALegacyRecord) {
    // 192 x 8 pixels of 4 bytes make the 6144 bytes given.
    Bytes bytes = Record(192, 8, 8, 6144);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.Width(), 192);
    EXPECT_EQ(read.Height(), 8);
    EXPECT_EQ(read.BitCount(), 24);
    EXPECT_EQ(read.GetPixelDataSize(), 192u * 3 * 8);
}

// Legacy pixels of 4 bytes become 24-bit pixels of their first three bytes, in the same rows,
// whatever the width; the reader ends at the end of the record.
TEST(ThumbnailRecordTest, LegacyPixelsBecome24BitPixels) {
    for (const std::uint32_t width : {1u, 4u, 5u, 8u}) {
        SCOPED_TRACE(width);
        const std::uint32_t height = 3;
        // Widths 1, 4, 5 and 8 give 24-bit rows of 3, 12, 15 and 24 bytes, some a multiple of 4
        // and some not.
        Bytes bytes = Record(width, height, 0, std::size_t{width} * height * 4);
        for (std::size_t i = 12; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        bytes.push_back(0x77); // not part of the record
        Thumbnail read;
        std::uint32_t end = 0;
        ASSERT_TRUE(ReadRecord(bytes, read, &end).IsSuccess());
        EXPECT_EQ(end, bytes.size() - 1);
        EXPECT_FALSE(read.IsRawBuffer());
        ASSERT_EQ(read.BitCount(), 24);
        ASSERT_EQ(read.Width(), static_cast<LONG>(width));
        ASSERT_EQ(read.Height(), static_cast<LONG>(height));
        for (std::uint32_t row = 0; row < height; ++row) {
            // Rows are addressed through Stride because 24-bit rows may be padded.
            const BYTE* stored = read.Bits() + std::size_t{row} * read.Stride();
            for (std::uint32_t column = 0; column < width; ++column) {
                // Each legacy pixel is 4 bytes starting at 12, and only its first three are kept.
                const std::uint8_t* legacy = bytes.data() + 12 + (row * width + column) * 4;
                EXPECT_EQ(std::memcmp(stored + column * 3, legacy, 3), 0) << row << "," << column;
            }
        }
    }
}

// Pixel data below 256 bytes is padded to a count of 256, so that every thumbnail reads back
// with its size and pixels, and the reader ends at the end of the record.
TEST(ThumbnailRecordTest, ThumbnailsOfEverySizeReadBackAsWritten) {
    const struct {
        std::uint32_t width, height, count;
    } cases[] = {
        {1, 1, 256},   {8, 8, 256},    {5, 3, 256},      {2, 21, 256},
        {16, 16, 768}, {50, 40, 6080}, {111, 88, 29568}, {128, 100, 38400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto bitmap = imagefiletest::GradientBitmap(c.width, c.height);
        Bytes bytes = RecordOf(bitmap);
        ASSERT_EQ(bytes.size(), 12u + c.count);
        EXPECT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data()), c.count);
        EXPECT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data() + 4), c.width);
        EXPECT_EQ(TrailerQuorvantelInternalOnly::LoadUInt32(bytes.data() + 8), c.height);
        bytes.push_back(0x77); // whatever follows the record is not read
        Thumbnail read;
        std::uint32_t end = 0;
        ASSERT_TRUE(ReadRecord(bytes, read, &end).IsSuccess());
        EXPECT_EQ(end, 12u + c.count);
        EXPECT_EQ(read.Width(), static_cast<LONG>(c.width));
        EXPECT_EQ(read.Height(), static_cast<LONG>(c.height));
        EXPECT_EQ(read.BitCount(), 24);
        // Rows are compared through PixelSpan because the stored size drops the padding up to 256.
        EXPECT_EQ(read.GetPixelDataSize(), bitmap.GetPixelDataSize()); // no padding kept
        for (std::uint32_t row = 0; row < c.height; ++row) {
            const BYTE* got = read.PixelSpan(row, 0, c.width);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::memcmp(got, bitmap.PixelSpan(row, 0, c.width), 3 * c.width), 0) << row;
        }
        // Written again, the record is the same.
        Bytes again = RecordOf(read);
        // The trailing byte is removed so the rewrite is compared with the record alone.
        bytes.pop_back();
        EXPECT_EQ(again, bytes);
    }
}

// A record of 256 pixel bytes over a smaller 24-bit bitmap is taken as padded; where the 24-bit
// rows take all 256 bytes, they are read in full.
TEST(ThumbnailRecordTest, RecordsOf256BytesKeepWhatTheBitmapTakes) {
    // 8 x 8: 192 bytes of 24-bit pixels, the rest padding.
    Bytes square = Record(256, 8, 8, 256);
    // 8 x 8 gives 24-byte rows, 192 bytes in all. The other 64 bytes are skipped, and end lands at
    // 12 + 256.
    Thumbnail squareRead;
    std::uint32_t end = 0;
    ASSERT_TRUE(ReadRecord(square, squareRead, &end).IsSuccess());
    EXPECT_FALSE(squareRead.IsRawBuffer());
    EXPECT_EQ(squareRead.GetPixelDataSize(), 192u);
    EXPECT_EQ(end, 12u + 256u);
    // 32-bit, 1 x 64 and 2 x 32: the 24-bit rows take the same 256 bytes.
    for (std::uint32_t width : {1u, 2u}) {
        // 1 x 64 pads 3-byte rows to 4 and 2 x 32 pads 6 to 8, so both take all 256 bytes, and the
        // last one holds 0x42.
        Bytes column = Record(256, width, 64 / width, 256);
        Thumbnail read;
        ASSERT_TRUE(ReadRecord(column, read).IsSuccess());
        EXPECT_FALSE(read.IsRawBuffer());
        EXPECT_EQ(read.GetPixelDataSize(), 256u);
        EXPECT_EQ(read.Bits()[255], 0x42);
    }
}

TEST(ThumbnailRecordTest, ThumbnailReadAgainTakesOnlyTheNewRecordsSize) {
    Thumbnail read;
    Bytes raw = Record(300, 4, 4, 300);
    // 4 x 4 needs 48 bytes, so the 300-byte count is kept as a raw store. The padded 1 x 1 read
    // next must replace it with a 4-byte store.
    ASSERT_TRUE(ReadRecord(raw, read).IsSuccess());
    ASSERT_TRUE(read.IsRawBuffer());
    const auto tiny = imagefiletest::GradientBitmap(1, 1);
    Bytes padded = RecordOf(tiny);
    ASSERT_TRUE(ReadRecord(padded, read).IsSuccess());
    EXPECT_FALSE(read.IsRawBuffer());
    EXPECT_EQ(read.GetPixelDataSize(), 4u);
    EXPECT_EQ(std::memcmp(read.Bits(), tiny.Bits(), 3), 0);
}

TEST(ThumbnailRecordTest, EmptyThumbnailWritesOneWordAndReadsBackEmpty) {
    Thumbnail empty;
    QuorIO::QuorMemory stream;
    // An empty thumbnail writes only a zero count.
    ASSERT_TRUE(WriteThumbnailRecord(stream, empty).IsSuccess());
    Bytes bytes = imagefiletest::StreamBytes(stream);
    ASSERT_EQ(bytes, Bytes(4, 0));
    Thumbnail read;
    ASSERT_TRUE(read.Create(4, 4, 1).IsSuccess());
    // The 4 x 4 bitmap made beforehand shows that reading an empty record clears existing pixels.
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_EQ(read.Bits(), nullptr);
}

TEST(ThumbnailRecordTest, WidthMultipleOf4TakesALargerCountAsItsRawStore) {
    // Width 4 gives 12-byte rows, so a count of 300 over the 48 needed is kept whole as the raw
    // store.
    Bytes bytes = Record(300, 4, 4, 300);
    Thumbnail read;
    ASSERT_TRUE(ReadRecord(bytes, read).IsSuccess());
    EXPECT_TRUE(read.IsRawBuffer());
    EXPECT_EQ(read.GetPixelDataSize(), 300u);
}

TEST(ThumbnailRecordTest, PixelStoreIsNeverSmallerThanTheHeaderSays) {
    // 256 bytes cannot fill 100 x 100 pixels. The store is still sized to Stride x 100, the part
    // without data stays white, and the read stops after 256 bytes.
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
    // The count of 2000 is 50 x 10 x 4. The reader skips these bytes, so the 0x11 fill never
    // shows.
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
    // Width 20 makes 60-byte rows, so 20 rows need 1200 bytes, but only 100 follow.
    Bytes shortPixels = Record(1200, 20, 20, 100); // width 20: 60-byte rows, 1200 bytes
    EXPECT_EQ(ReadRecord(shortPixels, read).Code(), 21009);
}

TEST(ThumbnailRecordTest, WriterRefusesAThumbnailNoReaderWouldTake) {
    Thumbnail large;
    // 200 x 100 at 3 bytes is 60000, above 39600, so the writer refuses before writing any byte.
    large.Assign(imagefiletest::GradientBitmap(200, 100));
    QuorIO::QuorMemory stream;
    EXPECT_EQ(WriteThumbnailRecord(stream, large).Code(), 21014);
    EXPECT_TRUE(imagefiletest::StreamBytes(stream).empty());
}

TEST(ThumbnailRecordTest, FailingWriteGives21010) {
    Thumbnail thumbnail;
    thumbnail.Assign(imagefiletest::GradientBitmap(16, 16));
    Bytes room(6, 0);
    // Six bytes of room cannot hold even the three header words.
    QuorIO::QuorMemory stream(room.data(), 6);
    EXPECT_EQ(WriteThumbnailRecord(stream, thumbnail).Code(), 21010);
}
