/*
 * Tests the file cap. ReadFileCap needs 48 bytes and checks the 12-byte magic at their end. It
 * then takes either the long form, which keeps every field, or the short form, which uses only the
 * last 24 bytes and fills the earlier fields with defaults. WriteFileCap writes 24 or 48 bytes at
 * the current position, and the short-form test shows the stream is cut after them.
 */
#include "imagemodel/trailers/FileCap.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;

namespace {

void StoreWord(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    StoreUInt32(bytes.data() + offset, value);
}

// 48 bytes ending in a cap with the given words at offsets 20 (extension length) and 32
// (flags), and recognisable values in the first 24 bytes.
Bytes CapBytes(std::uint32_t extensionLength, std::uint32_t flags) {
    // The 7 at offset 0 is not a default, so a short read that reports defaults shows these first
    // 24 bytes were ignored.
    Bytes bytes(48, 0);
    StoreWord(bytes, 0, 7);
    StoreWord(bytes, 4, 3);   // tile level
    StoreWord(bytes, 8, 100); // chain start
    StoreWord(bytes, 12, 1);  // image format
    StoreWord(bytes, 16, FileCapMarker);
    StoreWord(bytes, 20, extensionLength);
    StoreWord(bytes, 24, 191);
    StoreWord(bytes, 28, 100);
    StoreWord(bytes, 32, flags);
    std::memcpy(bytes.data() + 36, FileCapMagic, 12);
    return bytes;
}

ReturnStatusPoolPtr ReadCapOf(Bytes bytes, FileCap& cap) {
    auto stream = imagefiletest::ReadStreamOver(bytes);
    return ReadFileCap(*stream, cap);
}

} // namespace

TEST(FileCapTest, ShortStreamFailsWith20020) {
    FileCap cap;
    EXPECT_EQ(ReadCapOf(Bytes(47, 0), cap).Code(), 20020);
}

TEST(FileCapTest, WrongMagicFailsWith20021) {
    Bytes bytes = CapBytes(24, 4);
    bytes[46] = '?';
    FileCap cap;
    EXPECT_EQ(ReadCapOf(bytes, cap).Code(), 20021);
}

TEST(FileCapTest, ShortFormTakesDefaultsForTheFirst24Bytes) {
    FileCap cap;
    // Flags 1 lacks the long-form bit 0x04, so only the last 24 bytes are used.
    ASSERT_TRUE(ReadCapOf(CapBytes(24, 1), cap).IsSuccess());
    EXPECT_EQ(cap.tileLevel, -1);
    EXPECT_EQ(cap.chainStart, 0u);
    EXPECT_EQ(cap.imageFormat, 0u);
    EXPECT_EQ(cap.reserved, 0u);
    EXPECT_EQ(cap.extensionLength, 24u);
    EXPECT_EQ(cap.version, 191u);
    EXPECT_EQ(cap.imageKind, 100u);
    EXPECT_EQ(cap.flags, 1u);
}

TEST(FileCapTest, LongFormKeepsItsFieldsAndIs48BytesLong) {
    FileCap cap;
    // 0x0D includes 0x04, the bit the short-form write clears. All 48 bytes are kept, and the
    // length reads as 48 even though the stored word is 24.
    ASSERT_TRUE(ReadCapOf(CapBytes(24, 0x0D), cap).IsSuccess());
    EXPECT_EQ(cap.tileLevel, 3);
    EXPECT_EQ(cap.chainStart, 100u);
    EXPECT_EQ(cap.imageFormat, 1u);
    EXPECT_EQ(cap.extensionLength, 48u);
    EXPECT_EQ(cap.flags, 0x0Du); // indirect, long form, tiled
}

TEST(FileCapTest, ExtensionLengthOutOfRangeMakesAShortCap) {
    // Both 20 and 49 fall outside what the reader accepts. Even with the long-form bit in 0x05,
    // the cap drops to the short form and its flags keep bit 0 only.
    for (std::uint32_t extension : {20u, 49u}) {
        FileCap cap;
        ASSERT_TRUE(ReadCapOf(CapBytes(extension, 0x05), cap).IsSuccess());
        EXPECT_EQ(cap.extensionLength, 24u) << extension;
        EXPECT_EQ(cap.flags, 0x01u) << extension;
        EXPECT_EQ(cap.tileLevel, -1) << extension;
    }
}

TEST(FileCapTest, FlagsWithHighBitsKeepOnlyBit0) {
    FileCap cap;
    // 0x109 has a bit above the known ones set, and only bit 0 survives.
    ASSERT_TRUE(ReadCapOf(CapBytes(24, 0x109), cap).IsSuccess());
    EXPECT_EQ(cap.flags, 1u);
    EXPECT_EQ(cap.extensionLength, 24u);
}

TEST(FileCapTest, ShortFormWrites24BytesAndCutsTheStream) {
    QuorIO::QuorMemory stream;
    Bytes filler(100, 0xAB);
    std::uint32_t count = 100;
    ASSERT_TRUE(stream.WriteValue(filler.data(), count).IsSuccess());
    // Writes at offset 10 of a 100-byte stream. The 34-byte result shows the 24 bytes written and
    // everything after them cut.
    ASSERT_TRUE(stream.Seek(QuorIO::SeekBegin, 10).IsSuccess());
    FileCap cap = FileCap::NewCollectionCap();
    cap.version = 191;
    cap.imageKind = 101;
    cap.flags = 0x0D;
    ASSERT_TRUE(WriteFileCap(stream, cap, false).IsSuccess());
    const Bytes written = imagefiletest::StreamBytes(stream);
    ASSERT_EQ(written.size(), 34u);
    EXPECT_EQ(LoadUInt32(written.data() + 10), 191u);
    EXPECT_EQ(LoadUInt32(written.data() + 14), 101u);
    EXPECT_EQ(LoadUInt32(written.data() + 18), 0x09u); // long-form bit cleared
    EXPECT_EQ(std::memcmp(written.data() + 22, FileCapMagic, 12), 0);
}

TEST(FileCapTest, LongFormRoundTrips) {
    QuorIO::QuorMemory stream;
    FileCap cap;
    cap.tileLevel = 2;
    cap.chainStart = 1234;
    cap.imageFormat = 3;
    cap.version = 191;
    cap.imageKind = 100;
    // 0x108 has bit 0 clear, so after the cut only the long-form bit set by the write remains.
    cap.flags = 0x108; // high bits cut to bit 0
    ASSERT_TRUE(WriteFileCap(stream, cap, true).IsSuccess());
    Bytes written = imagefiletest::StreamBytes(stream);
    ASSERT_EQ(written.size(), 48u);
    FileCap read;
    ASSERT_TRUE(ReadCapOf(written, read).IsSuccess());
    EXPECT_EQ(read.tileLevel, 2);
    EXPECT_EQ(read.chainStart, 1234u);
    EXPECT_EQ(read.imageFormat, 3u);
    EXPECT_EQ(read.marker, FileCapMarker);
    EXPECT_EQ(read.extensionLength, 48u);
    EXPECT_EQ(read.flags, FileCapLongForm);
}

TEST(FileCapTest, WriteToReadOnlyStreamFailsWith20012) {
    Bytes bytes(64, 0);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    FileCap cap;
    EXPECT_EQ(WriteFileCap(*stream, cap, false).Code(), 20012);
}
