/*
 * Tests ReadOldTrailer on legacy files whose end holds a footer, the header block before it and,
 * when flagged, a thumbnail record followed by its 4-byte size. The footer names the header
 * length, the format and the thumbnail flag. Files are built in memory either by MakeLegacyFile
 * here or by the legacyfiletest builder. The footer is passed to the reader as a separate array
 * together with a stream over the whole file, and Outputs collects what comes back. A
 * parameterised suite repeats the backward-seek cases over a memory stream and over a real file in
 * a temporary folder.
 */
#include "imagemodel/legacy/OldTrailer.h"
#include "foundation/io/QuorFile.h"
#include "imagemodel/trailers/ThumbnailRecord.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/LegacyFileBuilder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace QVTImaging;
using imagefiletest::Bytes;

namespace {

// The footer is kept apart from bytes because the reader takes it as an array and can rewrite it,
// as the missing-magic test shows.
struct LegacyFile {
    Bytes bytes;
    std::uint8_t footer[OldTrailerFooterLength] = {};
};

// Pixels, an optional thumbnail record and its size, a header block and the footer.
LegacyFile MakeLegacyFile(std::size_t headerLength, std::uint8_t format, bool withThumbnail) {
    LegacyFile file;
    // 50 bytes of 0x77 come first, leaving room in front of the trailer.
    file.bytes.assign(50, 0x77);
    std::uint8_t flags = 0;
    if (withThumbnail) {
        QuorIO::QuorMemory record;
        QVTTypes::Thumbnail thumbnail;
        thumbnail.Assign(imagefiletest::GradientBitmap(16, 16));
        EXPECT_TRUE(QVTTypes::WriteThumbnailRecord(record, thumbnail).IsSuccess());
        Bytes recordBytes = imagefiletest::StreamBytes(record);
        file.bytes.insert(file.bytes.end(), recordBytes.begin(), recordBytes.end());
        // The record's size follows the record as 4 bytes from StoreUInt32, so it sits directly
        // before the header block.
        std::uint8_t size[4];
        TrailerQuorvantelInternalOnly::StoreUInt32(size,
                                                   static_cast<std::uint32_t>(recordBytes.size()));
        file.bytes.insert(file.bytes.end(), size, size + 4);
        flags = 1;
    }
    // Header byte i holds i truncated to 8 bits, so byte 299 of a 300-byte header holds 43.
    for (std::size_t i = 0; i < headerLength; ++i)
        file.bytes.push_back(static_cast<std::uint8_t>(i));
    // Bytes 0 and 1 hold the header length low byte first (300 gives 0x2C, 0x01), byte 2 the
    // format and byte 3 the thumbnail flag, followed by the 10-character magic and its terminating
    // zero.
    file.footer[0] = static_cast<std::uint8_t>(headerLength & 0xFF);
    file.footer[1] = static_cast<std::uint8_t>(headerLength >> 8);
    file.footer[2] = format;
    file.footer[3] = flags;
    std::memcpy(file.footer + 4, "QUORVANTEL", 11);
    file.bytes.insert(file.bytes.end(), file.footer, file.footer + OldTrailerFooterLength);
    return file;
}

// Fields start at sentinel values so a test can see which ones the reader overwrote; consumed
// starts at the footer length and grows with each region read.
struct Outputs {
    std::uint32_t consumed = OldTrailerFooterLength;
    std::shared_ptr<std::uint8_t[]> block;
    std::uint32_t format = 99;
    std::uint32_t headerLength = 99;
    std::shared_ptr<QVTTypes::Thumbnail> thumbnail;
};

ReturnStatusPoolPtr Read(LegacyFile& file, Outputs& out, bool readThumbnail) {
    // Lengths and flags come from the footer array, which later tests change without touching
    // bytes.
    auto stream = imagefiletest::ReadStreamOver(file.bytes);
    return ReadOldTrailer(*stream, out.consumed, file.footer, out.block, out.format,
                          out.headerLength, readThumbnail, out.thumbnail);
}

} // namespace

TEST(OldTrailerTest, FooterWithoutMagicIsNoLegacyFile) {
    LegacyFile file = MakeLegacyFile(20, 3, false);
    // Byte 6 lies inside the magic text. The read still succeeds, but it releases the held block,
    // sets format and length to 0 and clears footer bytes 0 and 2.
    file.footer[6] = 'X';
    Outputs out;
    out.block.reset(new std::uint8_t[LegacyHeaderBlockLength]);
    ASSERT_TRUE(Read(file, out, false).IsSuccess());
    EXPECT_EQ(out.block, nullptr);
    EXPECT_EQ(out.format, 0u);
    EXPECT_EQ(out.headerLength, 0u);
    EXPECT_EQ(file.footer[0], 0);
    EXPECT_EQ(file.footer[2], 0);
}

TEST(OldTrailerTest, HeaderBlockFormatAndLengthComeFromTheFooter) {
    LegacyFile file = MakeLegacyFile(300, 6, false);
    Outputs out;
    ASSERT_TRUE(Read(file, out, false).IsSuccess());
    EXPECT_EQ(out.format, 6u);
    EXPECT_EQ(out.headerLength, 300u);
    // 316 is the 16-byte footer plus the 300-byte header.
    EXPECT_EQ(out.consumed, 316u);
    ASSERT_NE(out.block, nullptr);
    EXPECT_EQ(out.block[0], 0);
    EXPECT_EQ(out.block[299], static_cast<std::uint8_t>(299));
}

TEST(OldTrailerTest, HeaderLengthOutsideTheBlockFailsWith22014) {
    // Only the footer array is altered; 513 lies beyond the accepted length, and 0x8000 sets the
    // top bit of byte 1.
    for (std::size_t length : {513u, 0x8000u}) {
        LegacyFile file = MakeLegacyFile(0, 3, false);
        file.footer[0] = static_cast<std::uint8_t>(length & 0xFF);
        file.footer[1] = static_cast<std::uint8_t>(length >> 8);
        Outputs out;
        EXPECT_EQ(Read(file, out, false).Code(), 22014) << length;
    }
}

TEST(OldTrailerTest, HeaderReachingBeforeTheStartFailsWith22014) {
    LegacyFile file = MakeLegacyFile(500, 3, false);
    // 50 + 500 + 16 = 566 bytes minus 100 leaves 466, fewer than the 516 needed for header and
    // footer, so the header would start before offset 0.
    file.bytes.erase(file.bytes.begin(), file.bytes.begin() + 100);
    Outputs out;
    EXPECT_EQ(Read(file, out, false).Code(), 22014);
}

TEST(OldTrailerTest, ThumbnailIsReadOnlyWhenAsked) {
    LegacyFile file = MakeLegacyFile(32, 3, true);
    Outputs skipped;
    // The same file is read twice: without asking, the thumbnail stays null; when asked, it is the
    // 16 x 16 bitmap written by MakeLegacyFile.
    ASSERT_TRUE(Read(file, skipped, false).IsSuccess());
    EXPECT_EQ(skipped.thumbnail, nullptr);
    Outputs read;
    ASSERT_TRUE(Read(file, read, true).IsSuccess());
    ASSERT_NE(read.thumbnail, nullptr);
    EXPECT_EQ(read.thumbnail->Width(), 16);
    EXPECT_EQ(read.thumbnail->Height(), 16);
}

TEST(OldTrailerTest, FileWithoutThumbnailReleasesTheOneHeld) {
    LegacyFile file = MakeLegacyFile(32, 3, false);
    Outputs out;
    // A thumbnail held from before must be dropped when the footer has no thumbnail flag.
    out.thumbnail = std::make_shared<QVTTypes::Thumbnail>();
    ASSERT_TRUE(Read(file, out, true).IsSuccess());
    EXPECT_EQ(out.thumbnail, nullptr);
}

// --- Backward seeks, over a file and over memory -----------------------------------------------
// A memory stream stops a seek before its start at 0 instead of failing; every region a footer
// names must be found beyond the start on both kinds of stream alike.

namespace {

enum class StreamKind { Memory, File };

class OldTrailerStreamTest : public ::testing::TestWithParam<StreamKind> {
protected:
    // Reads the footer at the end of the bytes through the stream kind under test.
    ReturnStatusPoolPtr ReadFile(legacyfiletest::Bytes bytes, Outputs& out, bool readThumbnail) {
        // The footer copy comes from FooterOf. For File, the bytes are written to legacy.jpg in
        // the temporary folder and opened, so both kinds read identical content.
        auto footerBytes = legacyfiletest::FooterOf(bytes);
        std::uint8_t footer[OldTrailerFooterLength];
        std::memcpy(footer, footerBytes.data(), sizeof(footer));
        if (GetParam() == StreamKind::Memory) {
            auto stream = imagefiletest::ReadStreamOver(bytes);
            return ReadOldTrailer(*stream, out.consumed, footer, out.block, out.format,
                                  out.headerLength, readThumbnail, out.thumbnail);
        }
        EXPECT_TRUE(folder.IsValid());
        legacyfiletest::WriteFile(folder.Native("legacy.jpg"), bytes);
        QuorIO::QuorFile stream;
        EXPECT_TRUE(stream.SetPath(folder.Wide("legacy.jpg")).IsSuccess());
        EXPECT_TRUE(stream.Open().IsSuccess());
        return ReadOldTrailer(stream, out.consumed, footer, out.block, out.format, out.headerLength,
                              readThumbnail, out.thumbnail);
    }

    // Byte i holds i*7 truncated to 8 bits, so a block copied from the wrong offset fails the
    // memcmp.
    static legacyfiletest::Bytes Header(std::size_t length) {
        legacyfiletest::Bytes header(length);
        for (std::size_t i = 0; i < length; ++i)
            header[i] = static_cast<std::uint8_t>(i * 7);
        return header;
    }

    TempFolder folder;
};

TEST_P(OldTrailerStreamTest, HeaderAndThumbnailAreTakenFromTheEnd) {
    const legacyfiletest::Bytes pixels(40, 0x55);
    const legacyfiletest::Bytes record = legacyfiletest::MakeThumbnailRecord(16, 8);
    Outputs out;
    ASSERT_TRUE(ReadFile(legacyfiletest::MakeLegacyFile(pixels, Header(200), 1, record), out, true)
                    .IsSuccess());
    EXPECT_EQ(out.format, 1u);
    EXPECT_EQ(out.headerLength, 200u);
    // consumed adds the 200-byte header, the 4-byte size field and the thumbnail record to the
    // 16-byte footer.
    EXPECT_EQ(out.consumed, 16u + 200u + 4u + record.size());
    ASSERT_NE(out.block, nullptr);
    EXPECT_EQ(std::memcmp(out.block.get(), Header(200).data(), 200), 0);
    ASSERT_NE(out.thumbnail, nullptr);
    EXPECT_EQ(out.thumbnail->Width(), 16);
    EXPECT_EQ(out.thumbnail->Height(), 8);
}

TEST_P(OldTrailerStreamTest, HeaderBeyondTheStartFailsWith22014) {
    legacyfiletest::Bytes bytes = legacyfiletest::MakeLegacyFile({}, Header(300), 3);
    // Without pixels the header starts at offset 0; removing the first byte puts its start one
    // byte before the stream.
    bytes.erase(bytes.begin(), bytes.begin() + 1);
    Outputs out;
    EXPECT_EQ(ReadFile(bytes, out, false).Code(), 22014);
}

TEST_P(OldTrailerStreamTest, ThumbnailSizeBeyondTheStartFailsWith22014) {
    // The flag is set, but nothing precedes the header block.
    legacyfiletest::Bytes bytes = legacyfiletest::MakeLegacyFile({}, Header(20), 3);
    // With a 16-byte footer, size-13 is footer byte 3, the thumbnail flag; the 4-byte size field
    // would then lie before offset 0.
    bytes[bytes.size() - 13] = legacyfiletest::FooterThumbnailFlag;
    Outputs out;
    EXPECT_EQ(ReadFile(bytes, out, true).Code(), 22014);
    // Without asking for the thumbnail the same file reads.
    Outputs plain;
    EXPECT_TRUE(ReadFile(bytes, plain, false).IsSuccess());
}

TEST_P(OldTrailerStreamTest, ThumbnailRecordBeyondTheStartIsNotRead) {
    // A record size larger than everything before it.
    legacyfiletest::Bytes bytes = legacyfiletest::MakeLegacyFile(
        legacyfiletest::Bytes(30, 0x11), Header(20), 3, legacyfiletest::Bytes(8, 0));
    // The size field sits 4 bytes before the 20-byte header, which precedes the 16-byte footer.
    // Overwriting the stored 08 00 00 00 gives 10 27 00 00, far more than the 38 bytes before it.
    // The read still succeeds, with no thumbnail and with the header length intact.
    const std::size_t sizeAt = bytes.size() - 16 - 20 - 4;
    bytes[sizeAt] = 0x10;
    bytes[sizeAt + 1] = 0x27; // 10000
    Outputs out;
    EXPECT_TRUE(ReadFile(bytes, out, true).IsSuccess());
    EXPECT_EQ(out.thumbnail, nullptr);
    EXPECT_EQ(out.headerLength, 20u);
}

TEST_P(OldTrailerStreamTest, ThumbnailSizeOfZeroOrLessReleasesTheThumbnail) {
    // Each size is written little-endian from its unsigned bit pattern, so -1 becomes FF FF FF FF
    // and INT32_MIN 00 00 00 80; for each, the held thumbnail must be released.
    for (std::int32_t size : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(size);
        legacyfiletest::Bytes bytes = legacyfiletest::MakeLegacyFile(
            legacyfiletest::Bytes(30, 0x11), Header(20), 3, legacyfiletest::Bytes{});
        const std::size_t sizeAt = bytes.size() - 16 - 20 - 4;
        for (int i = 0; i < 4; ++i)
            bytes[sizeAt + i] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(size) >> (8 * i));
        Outputs out;
        out.thumbnail = std::make_shared<QVTTypes::Thumbnail>();
        EXPECT_TRUE(ReadFile(bytes, out, true).IsSuccess());
        EXPECT_EQ(out.thumbnail, nullptr);
    }
}

// Each TEST_P runs once per stream kind, with Memory or File appended to its name.
INSTANTIATE_TEST_SUITE_P(BothStreams, OldTrailerStreamTest,
                         ::testing::Values(StreamKind::Memory, StreamKind::File),
                         [](const auto& info) {
                             return info.param == StreamKind::Memory ? "Memory" : "File";
                         });

} // namespace
