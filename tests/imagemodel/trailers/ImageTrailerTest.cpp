/*
 * Checks the image-facts trailer of identity 1. A fresh object holds zeros and a four-vertex
 * polygon. A block written from sample facts reads back field for field and rewrites to the same
 * bytes. Reads and writes that run out of bytes fail and name the field where they stopped. Reads
 * go through a stream over a byte vector. Writes go into a memory stream whose capacity is cut to
 * a chosen room.
 */
#include "imagemodel/trailers/ImageTrailer.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;

namespace {

// Returns the status's first argument text, or an empty string when there is none, so a missing
// name fails the comparison instead of dereferencing a null pointer.
std::wstring ArgumentText(const ReturnStatusPoolPtr& status) {
    return status->argument1.text != nullptr ? status->argument1.text : L"";
}

// Format 10 with 4008 columns and 2672 rows; the round-trip test also expects matching canvas
// sizes and 3 bands from MakeFacts. Flags and extra get values with the top bit set, so the round
// trip covers the full 32 bits of both fields.
std::shared_ptr<ImageTrailer> SampleFacts() {
    auto facts = imagefiletest::MakeFacts(10, 4008, 2672);
    facts->flags = 0x80000101; // world file of kind 1, plus a bit without meaning
    facts->extra = 0xDEADBEEF;
    return facts;
}

} // namespace

TEST(ImageTrailerTest, NewTrailerHasIdentity1AndZeros) {
    ImageTrailer facts;
    EXPECT_EQ(facts.GetIdentity(), 1u);
    EXPECT_EQ(facts.format, 0u);
    EXPECT_EQ(facts.numberOfRows, 0u);
    EXPECT_EQ(facts.polygon.GetVertexCount(), 4);
}

// The final comparison after the rewrite proves that Read and Write agree on field order and width
// across the whole block.
TEST(ImageTrailerTest, BlockOf104BytesReadsBackEveryField) {
    auto written = SampleFacts();
    Bytes bytes = imagefiletest::TrailerData(*written);
    ASSERT_EQ(bytes.size(), ImageTrailerDataLength);
    EXPECT_EQ(LoadUInt32(bytes.data()), 10u); // Format first
    auto stream = imagefiletest::ReadStreamOver(bytes);
    ImageTrailer read;
    ASSERT_TRUE(read.Read(*stream).IsSuccess());
    EXPECT_EQ(read.format, 10u);
    EXPECT_EQ(read.numberOfColumns, 4008u);
    EXPECT_EQ(read.numberOfRows, 2672u);
    EXPECT_EQ(read.canvasColumns, 4008u);
    EXPECT_EQ(read.canvasRows, 2672u);
    EXPECT_EQ(read.bands, 3u);
    EXPECT_EQ(read.flags, 0x80000101u);
    EXPECT_EQ(read.extra, 0xDEADBEEFu);
    EXPECT_EQ(read.createdTime, written->createdTime);
    EXPECT_EQ(read.modifiedTime, written->modifiedTime);
    // Vertices are compared by x and by y separately, and the streamed index shows which corner
    // differs.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.polygon.GetVertexRef(i).x, written->polygon.GetVertexRef(i).x) << i;
        EXPECT_EQ(read.polygon.GetVertexRef(i).y, written->polygon.GetVertexRef(i).y) << i;
    }
    EXPECT_EQ(imagefiletest::TrailerData(read), bytes); // written back unchanged
}

TEST(ImageTrailerTest, BlockCutInsideThePolygonChangesNothing) {
    Bytes bytes = imagefiletest::TrailerData(*SampleFacts());
    // Cutting the block to 96 bytes keeps every scalar field and stops partway through the
    // polygon, which comes last.
    bytes.resize(96);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    ImageTrailer read;
    const ReturnStatusPoolPtr status = read.Read(*stream);
    ASSERT_EQ(status.Code(), 20002);
    EXPECT_EQ(ArgumentText(status), L"Polygon");
    // Format and column count stay at zero even though their bytes were present, so a failed Read
    // leaves the object's fields unchanged.
    EXPECT_EQ(read.format, 0u);
    EXPECT_EQ(read.numberOfColumns, 0u);
}

TEST(ImageTrailerTest, FailingReadNamesTheField) {
    // Each length is the offset where a field begins, so that field's read is the first to run
    // short. The offsets show ten fields starting 4 bytes apart, with rows stored before columns.
    const std::pair<std::size_t, const wchar_t*> cases[] = {
        {0, L"Format"},         {4, L"Number of Rows"}, {8, L"Number of Columns"},
        {12, L"Bands"},         {16, L"Canvas Rows"},   {20, L"Canvas Columns"},
        {24, L"Flags"},         {28, L"Extra"},         {32, L"Created Time"},
        {36, L"Modified Time"},
    };
    for (const auto& [length, name] : cases) {
        Bytes bytes = imagefiletest::TrailerData(*SampleFacts());
        bytes.resize(length);
        auto stream = imagefiletest::ReadStreamOver(bytes);
        ImageTrailer read;
        const ReturnStatusPoolPtr status = read.Read(*stream);
        ASSERT_EQ(status.Code(), 20002) << length;
        EXPECT_EQ(ArgumentText(status), name);
    }
}

TEST(ImageTrailerTest, FailingWriteNamesTheFieldAsTheWriterSpellsIt) {
    // Each room is the stream's capacity, so the named field is the first write that does not fit;
    // names are compared exactly as Write reports them, letter case included.
    const std::pair<std::size_t, const wchar_t*> cases[] = {
        {0, L"Format"}, {16, L"Canvas ROws"}, {36, L"Modified Time"}, {60, L"Polygon"}};
    for (const auto& [room, name] : cases) {
        // The spare byte gives data() real storage even for a room of 0, while the stream is told
        // only room bytes.
        Bytes buffer(room + 1, 0);
        QuorIO::QuorMemory stream(buffer.data(), static_cast<std::uint32_t>(room));
        const ReturnStatusPoolPtr status = SampleFacts()->Write(stream);
        // Every failed write here returns 20009, where the failed reads above return 20002.
        ASSERT_EQ(status.Code(), 20009) << room;
        EXPECT_EQ(ArgumentText(status), name);
    }
}
