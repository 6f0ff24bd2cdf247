/*
 * Checks the metadata trailer of identity 6. Its block holds an entry count, then for each entry a
 * 32-bit type and two length-prefixed records whose characters pass through a reversible
 * per-character transform. Helpers build 8-bit texts covering every byte value, append raw words
 * and records, and read a block after setting the size its header would claim. The tests cover the
 * transform, the exact layout, and byte-for-byte rewriting of foreign blocks. They also check that
 * counts and record lengths stay inside the block, that failed reads keep the old entries, and
 * that whole files load and rewrite through the factory and TrailerCollection.
 */
#include "imagemodel/trailers/MetaDataTrailer.h"
#include "foundation/text/StringUtils.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;
using imagefiletest::ImageFileBuilder;

namespace {

// Wide text of 8-bit characters, through the same lossless code page the trailer uses.
std::wstring WideOf(const std::string& bytes) {
    std::wstring text;
    // Wrapped in EXPECT_TRUE so a failed conversion fails the test instead of silently handing on
    // a short text.
    EXPECT_TRUE(ToWide(bytes, text));
    return text;
}

// length bytes counting up from first (wrapping at 256).
std::string ByteRun(std::size_t length, std::uint8_t first = 0) {
    // For example, ByteRun(3, 254) gives the bytes 254, 255, 0.
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(first + i);
    return bytes;
}

void AppendUInt32(Bytes& bytes, std::uint32_t value) {
    std::uint8_t word[4];
    // StoreUInt32 gives the word the same byte order that the trailer code uses to read and write
    // it.
    StoreUInt32(word, value);
    bytes.insert(bytes.end(), word, word + 4);
}

// A record is a 32-bit character count followed by one byte per character; the characters are
// appended untouched, so callers pass text already in stored form.
void AppendRecord(Bytes& bytes, const std::string& characters) {
    AppendUInt32(bytes, static_cast<std::uint32_t>(characters.size()));
    bytes.insert(bytes.end(), characters.begin(), characters.end());
}

// A trailer whose names and values hold every byte value, at many positions and lengths
// (lengths of 256 and more wrap the transform's length modulo 256).
MetaDataTrailer EveryByteTrailer() {
    MetaDataTrailer trailer;
    // A 256-character name holding every byte value once, and a 300-character value starting at
    // 0x80 that wraps past 255.
    trailer.entries.push_back({0, WideOf(ByteRun(256)), WideOf(ByteRun(300, 0x80))});
    trailer.entries.push_back({7, WideOf(ByteRun(255, 1)), WideOf(ByteRun(1))});
    // The type 0xFFFFFFFF checks the top of the type range; the name is a single zero character
    // and the value is empty.
    trailer.entries.push_back({0xFFFFFFFFu, WideOf(std::string(1, '\0')), L""});
    // Ordinary letters mixed with wide characters outside ASCII, which must also come back
    // unchanged through the code page.
    trailer.entries.push_back({42, L"Camera", L"Lens 35mm \u20AC\u0081\u009D"});
    return trailer;
}

ReturnStatusPoolPtr ReadBlock(MetaDataTrailer& trailer, Bytes bytes, std::uint32_t size) {
    // The size must be set before Read, because the reader bounds the count and every record by
    // this size.
    trailer.SetSize(size);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    return trailer.Read(*stream);
}

ReturnStatusPoolPtr ReadBlock(MetaDataTrailer& trailer, const Bytes& bytes) {
    // Claims exactly the data plus the header, so the block ends where the bytes end.
    return ReadBlock(trailer, bytes,
                     static_cast<std::uint32_t>(bytes.size() + TrailerHeaderLength));
}

void ExpectSameEntries(const MetaDataTrailer& read, const MetaDataTrailer& written) {
    // The sizes are asserted first, so the loop never indexes past the shorter vector.
    ASSERT_EQ(read.entries.size(), written.entries.size());
    for (std::size_t i = 0; i < read.entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.entries[i].type, written.entries[i].type);
        EXPECT_EQ(read.entries[i].name, written.entries[i].name);
        EXPECT_EQ(read.entries[i].value, written.entries[i].value);
    }
}

} // namespace

TEST(MetaDataTrailerTest, NewTrailerHasIdentity6AndNoEntries) {
    MetaDataTrailer trailer;
    EXPECT_EQ(trailer.GetIdentity(), 6u);
    EXPECT_TRUE(trailer.entries.empty());
}

TEST(MetaDataTrailerTest, AbcEncodesToGdiAndBack) {
    std::wstring text = L"abc";
    EXPECT_TRUE(EncodeMetaDataString(text));
    EXPECT_EQ(text, L"gdi");
    EXPECT_TRUE(DecodeMetaDataString(text));
    EXPECT_EQ(text, L"abc");
}

// Lengths up to 520 pass 256 and 512, where the transform's length wraps, and the first byte
// changes with each length. Encoding must also keep the text's length.
TEST(MetaDataTrailerTest, EncodingAndDecodingAreInverseForEveryByteAndLength) {
    for (std::size_t length = 0; length <= 520; ++length) {
        SCOPED_TRACE(length);
        const std::wstring original = WideOf(ByteRun(length, static_cast<std::uint8_t>(length)));
        std::wstring text = original;
        EXPECT_TRUE(EncodeMetaDataString(text));
        EXPECT_EQ(text.size(), original.size());
        EXPECT_TRUE(DecodeMetaDataString(text));
        EXPECT_EQ(text, original);
    }
}

TEST(MetaDataTrailerTest, BlockHoldsTheCountThenTypeAndEncodedRecordsPerEntry) {
    // The expected block is 32 bytes: count 4, type 4, name record 4 + 3, empty value record 4,
    // type 4, empty name record 4, value record 4 + 1.
    MetaDataTrailer trailer;
    trailer.entries.push_back({5, L"abc", L""});
    trailer.entries.push_back({9, L"", L"a"});
    Bytes expected;
    AppendUInt32(expected, 2);
    AppendUInt32(expected, 5);
    AppendRecord(expected, "gdi");
    AppendRecord(expected, "");
    AppendUInt32(expected, 9);
    AppendRecord(expected, "");
    AppendRecord(expected, "c"); // (97 + 1 + 0) XOR 1
    EXPECT_EQ(imagefiletest::TrailerData(trailer), expected);
    EXPECT_EQ(trailer.entries[0].name, L"abc"); // the entries are not changed
}

TEST(MetaDataTrailerTest, EveryByteValueSurvivesWritingAndReading) {
    MetaDataTrailer written = EveryByteTrailer();
    // Writing encodes and reading decodes; the second TrailerData call then proves that decoding
    // followed by encoding restores the first bytes.
    const Bytes bytes = imagefiletest::TrailerData(written);
    MetaDataTrailer read;
    ASSERT_TRUE(ReadBlock(read, bytes).IsSuccess());
    ExpectSameEntries(read, written);
    EXPECT_EQ(imagefiletest::TrailerData(read), bytes);
}

TEST(MetaDataTrailerTest, StoredZeroBytesDoNotCutARecordShort) {
    // 0xFE at index 1 of a two-character text is stored as a zero byte.
    MetaDataTrailer written;
    written.entries.push_back({1, WideOf("x\xFE"), WideOf("\xFE\xFE\xFE")});
    const Bytes bytes = imagefiletest::TrailerData(written);
    // The 21 bytes are count 4, type 4, name record 4 + 2 and value record 4 + 3. The name's
    // second character sits at 4 + 4 + 4 + 1 = 13.
    ASSERT_EQ(bytes.size(), 4u + 4u + 6u + 7u);
    EXPECT_EQ(bytes[13], 0u);
    MetaDataTrailer read;
    // The read succeeds with the zero kept as a character, because record lengths come from the
    // count words and not from a terminator.
    ASSERT_TRUE(ReadBlock(read, bytes).IsSuccess());
    ExpectSameEntries(read, written);
}

TEST(MetaDataTrailerTest, ForeignBlockOfAnyBytesIsWrittenBackByteForByte) {
    // The block is built from raw bytes that no writer produced: types 1, 1001 and 2001, names of
    // 100, 190 and 280 bytes, and values of 256, 257 and 258 bytes.
    Bytes block;
    AppendUInt32(block, 3);
    for (std::uint32_t entry = 0; entry < 3; ++entry) {
        AppendUInt32(block, entry * 1000 + 1);
        AppendRecord(block, ByteRun(100 + entry * 90, static_cast<std::uint8_t>(entry * 77)));
        AppendRecord(block, ByteRun(256 + entry, static_cast<std::uint8_t>(255 - entry)));
    }
    MetaDataTrailer trailer;
    ASSERT_TRUE(ReadBlock(trailer, block).IsSuccess());
    EXPECT_EQ(trailer.entries.size(), 3u);
    // The rewrite matches the raw block, so decoding any stored bytes and encoding them again
    // gives the same bytes.
    EXPECT_EQ(imagefiletest::TrailerData(trailer), block);
}

TEST(MetaDataTrailerTest, EmptyTrailerIsACountOfZero) {
    MetaDataTrailer empty;
    const Bytes bytes = imagefiletest::TrailerData(empty);
    EXPECT_EQ(bytes, Bytes(4, 0));
    // The read target starts full of entries, so a count of 0 must replace them and not merely
    // append nothing.
    MetaDataTrailer read = EveryByteTrailer();
    ASSERT_TRUE(ReadBlock(read, bytes).IsSuccess());
    EXPECT_TRUE(read.entries.empty());
}

TEST(MetaDataTrailerTest, CountOfZeroReadsNoFurther) {
    Bytes bytes;
    AppendUInt32(bytes, 0);
    AppendUInt32(bytes, 0xFFFFFFFFu); // not part of any entry
    auto stream = imagefiletest::ReadStreamOver(bytes);
    MetaDataTrailer trailer;
    // The size of 16 claims more than the count, yet the position after Read is 4. With no entries
    // the reader reads nothing further and does not seek to the block's end.
    trailer.SetSize(16);
    ASSERT_TRUE(trailer.Read(*stream).IsSuccess());
    std::uint32_t position = 0;
    ASSERT_TRUE(stream->GetPosition(position).IsSuccess());
    EXPECT_EQ(position, 4u);
}

TEST(MetaDataTrailerTest, EntriesWithEmptyTextsTakeTwelveBytesAndReadBackEmpty) {
    MetaDataTrailer written;
    // Each entry with empty texts takes 12 bytes: its type and two zero lengths. This is also the
    // smallest an entry can be.
    written.entries.resize(2);
    written.entries[1].type = 3;
    const Bytes bytes = imagefiletest::TrailerData(written);
    EXPECT_EQ(bytes.size(), 4u + 2 * 12u);
    MetaDataTrailer read;
    ASSERT_TRUE(ReadBlock(read, bytes).IsSuccess());
    ExpectSameEntries(read, written);
}

// The reader refuses a count above size / 12 with 20029, where the size includes the header. So 16
// / 12 = 1 and 48 / 12 = 4: counts 2 and 5 fail, while 1 and 4 pass this check and then fail with
// 20002 on the missing entries. The counts 0x80000000 and 0xFFFFFFFF overflow 32 bits when
// multiplied by 12, and 0x7FFFFFFF is still above 0xFFFFFFF0 / 12 = 357913940.
TEST(MetaDataTrailerTest, CountAboveTheBlockSizeOverTwelveFailsWith20029) {
    struct Case {
        std::uint32_t size;
        std::uint32_t count;
        int code;
    };
    // A count the block size allows still fails when the entries are not there.
    const Case cases[] = {
        {16, 1, 20002},
        {16, 2, 20029},
        {48, 4, 20002},
        {48, 5, 20029},
        {48, 0x80000000u, 20029},
        {48, 0xFFFFFFFFu, 20029},
        {0xFFFFFFF0u, 0x7FFFFFFFu, 20029},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes bytes;
        AppendUInt32(bytes, c.count);
        // The data is capped at 40 zero-filled bytes for sizes of 48 and up, so the 0xFFFFFFF0
        // case needs no huge buffer. Smaller sizes get exactly the data their header claims.
        bytes.resize(c.size >= 48 ? 40 : c.size - TrailerHeaderLength, 0);
        MetaDataTrailer trailer;
        const ReturnStatusPoolPtr status = ReadBlock(trailer, bytes, c.size);
        EXPECT_EQ(status.Code(), c.code);
        if (c.code == 20029) {
            EXPECT_TRUE(status->inner.IsSuccess()); // carries no inner status
        }
        // Neither kind of failure adds entries.
        EXPECT_TRUE(trailer.entries.empty());
    }
}

TEST(MetaDataTrailerTest, RecordLengthsBeyondTheBlockFailWith20002BeforeReading) {
    struct Case {
        const char* name;
        std::uint32_t nameLength;
        std::uint32_t valueLength;
        int innerCode;
    };
    const Case cases[] = {
        {"name past the block", 20, 0, 19005},
        {"value past the block", 0, 13, 19005},
        {"name above the record cap", 4194001, 0, 19012},
        {"name of 4 GiB", 0xFFFFFFFFu, 0, 19012},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One entry of 12 data bytes after the count, followed in the stream by 64 bytes
        // that belong to no block of the entry (as a following header and block would).
        Bytes bytes;
        // Count 1, type 1 and the two lengths make 16 data bytes, and the block size ends right
        // after them.
        AppendUInt32(bytes, 1);
        AppendUInt32(bytes, 1);
        AppendUInt32(bytes, c.nameLength);
        AppendUInt32(bytes, c.valueLength);
        const auto size = static_cast<std::uint32_t>(bytes.size() + TrailerHeaderLength);
        // The 64 extra bytes would satisfy a plain stream read, so only a check against the block
        // size can make these cases fail.
        bytes.resize(bytes.size() + 64, 'x');
        MetaDataTrailer trailer;
        const ReturnStatusPoolPtr status = ReadBlock(trailer, bytes, size);
        // Lengths past the block give inner 19005 with its own inner 19009. Lengths above the
        // per-record cap, which 4194001 exceeds, give 19012. The 4 GiB name also runs past the
        // block but still gets 19012, so the cap check comes first.
        ASSERT_EQ(status.Code(), 20002);
        EXPECT_EQ(status->inner.Code(), c.innerCode);
        if (c.innerCode == 19005) {
            EXPECT_EQ(status->inner->inner.Code(), 19009);
        }
        EXPECT_TRUE(trailer.entries.empty());
    }
}

TEST(MetaDataTrailerTest, TruncatedBlocksFailWith20002AndKeepTheEntries) {
    MetaDataTrailer written;
    written.entries.push_back({1, L"Name", L"Value"});
    written.entries.push_back({2, L"Other", L"More"});
    const Bytes full = imagefiletest::TrailerData(written);
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        // Each cut is a prefix of the full block, from empty up to one byte short.
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
        // Once with the size the header claims, once with the size of what is there.
        for (std::uint32_t size : {static_cast<std::uint32_t>(full.size() + TrailerHeaderLength),
                                   static_cast<std::uint32_t>(length + TrailerHeaderLength)}) {
            // Starting from a full trailer shows that a failed read keeps the previous entries.
            MetaDataTrailer trailer = EveryByteTrailer();
            const ReturnStatusPoolPtr status = ReadBlock(trailer, cut, size);
            // With the smaller size, once the count is present, size is length plus the header;
            // below 24 the count of 2 exceeds size / 12 and fails before any entry is read.
            if (length >= 4 && size < 2 * 12) { // counted, but too small for two entries
                EXPECT_EQ(status.Code(), 20029);
            } else {
                ASSERT_EQ(status.Code(), 20002);
                EXPECT_FALSE(status->inner.IsSuccess());
            }
            EXPECT_EQ(trailer.entries.size(), EveryByteTrailer().entries.size());
        }
    }
}

TEST(MetaDataTrailerTest, FailedWriteGives20009WithTheStreamsStatusInside) {
    MetaDataTrailer trailer = EveryByteTrailer();
    // Rooms of 0, 4 and 10 bytes: the stream refuses every write, so each fails, and the stream's
    // own failure is kept as the inner status.
    for (std::size_t room : {0u, 4u, 10u}) {
        SCOPED_TRACE(room);
        Bytes bytes(room);
        auto stream = imagefiletest::ReadStreamOver(bytes); // refuses writes
        const ReturnStatusPoolPtr status = trailer.Write(*stream);
        ASSERT_EQ(status.Code(), 20009);
        EXPECT_FALSE(status->inner.IsSuccess());
    }
    // Failed writes leave the entries exactly as they were, so encoding does not change the stored
    // names and values.
    ExpectSameEntries(trailer, EveryByteTrailer());
}

TEST(MetaDataTrailerTest, FactoryMakesMetaDataTrailersForIdentity6) {
    RegisterMetaDataTrailer();
    // Registering twice must still leave one factory entry for identity 6.
    RegisterMetaDataTrailer();
    SmartRegistryLock<TrailerFactoryMap> lock;
    ASSERT_NE(lock.Map(), nullptr);
    // Counts the keys equal to the metadata identity across the whole factory map, reached through
    // the lock object.
    int entries = 0;
    for (unsigned i = 0; i < lock.Map()->Size(); ++i)
        entries += lock.Map()->KeyAt(i) == QVTTrailer::Types::MetaDataTrailerIdentity ? 1 : 0;
    EXPECT_EQ(entries, 1);
}

TEST(MetaDataTrailerTest, ChainLoadReadsTheBlockAndWritesTheFileBackByteForByte) {
    RegisterMetaDataTrailer();
    MetaDataTrailer metaData = EveryByteTrailer();
    auto facts = imagefiletest::MakeFacts(3, 40, 30);
    const Bytes pixels(100, 0x5A);
    // The file holds the pixels, then the facts, the metadata, a raw block of identity 7 and a
    // thumbnail trailer.
    Bytes file = ImageFileBuilder()
                     .PixelBytes(pixels)
                     .Add(*facts)
                     .Add(metaData)
                     .RawBlock(7, 9)
                     .Add(*imagefiletest::MakeThumbnailTrailer(16, 12))
                     .Build();
    auto stream = imagefiletest::ReadStreamOver(file);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    // All four blocks are kept, including the raw identity-7 block, so WriteAll can reproduce it.
    ASSERT_EQ(trailers.Count(), 4u);
    auto read = trailers.FindFirstOf<MetaDataTrailer>(QVTTrailer::Types::MetaDataTrailerIdentity);
    ASSERT_NE(read, nullptr);
    ExpectSameEntries(*read, metaData);

    QuorIO::QuorMemory out;
    std::uint32_t count = static_cast<std::uint32_t>(pixels.size());
    ASSERT_TRUE(out.WriteValue(pixels.data(), count).IsSuccess());
    // Writing the pixels and then every loaded trailer must rebuild the built file byte for byte.
    ASSERT_TRUE(trailers.WriteAll(out).IsSuccess());
    EXPECT_EQ(imagefiletest::StreamBytes(out), file);
}

TEST(MetaDataTrailerTest, ChainLoadDropsALyingBlockAndKeepsTheBlocksBehindIt) {
    RegisterMetaDataTrailer();
    Bytes lying;
    AppendUInt32(lying, 1);
    AppendUInt32(lying, 1);
    // The next block's 4000 bytes would satisfy this length from the stream, but the lying block
    // holds only 16 data bytes.
    AppendUInt32(lying, 4000); // the name reaches past its block into the next one
    AppendUInt32(lying, 0);
    Bytes file = ImageFileBuilder()
                     .PixelBytes(Bytes(10, 1))
                     .Add(*imagefiletest::MakeFacts(3, 40, 30))
                     .RawBlock(6, lying)
                     .RawBlock(7, Bytes(4000, 0)) // would read as a whole entry
                     .Build();
    auto stream = imagefiletest::ReadStreamOver(file);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    // The single survivor is the identity-7 block. Both the lying block and the facts block in
    // front of it are gone, yet LoadAll still reports success.
    ASSERT_EQ(trailers.Count(), 1u);
    EXPECT_EQ(trailers.GetTrailers().front()->GetIdentity(), 7u);
}
