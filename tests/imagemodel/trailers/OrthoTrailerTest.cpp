/*
 * Checks the ortho trailer of identity 3. Its block holds bearing, pixel width and pixel height as
 * doubles, then height over ground and a four-vertex bounding polygon, then a revision, four
 * length-prefixed 8-bit names and four more doubles. The registry creates the trailer for a file
 * version and header size: version 184 sets revisionFlag off, later versions set it on. Helpers
 * write little-endian doubles and words by hand and fix each element's offset for
 * ProjectedTrailer's names, so tests can cut or patch a block at a chosen field. The tests cover
 * round trips, older layouts, field-named failures and whole-file load and rewrite.
 */
#include "imagemodel/trailers/OrthoTrailer.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;
using imagefiletest::ImageFileBuilder;

namespace {

constexpr auto OrthoIdentity = QVTTrailer::Types::OrthoTrailerIdentity;

std::wstring ArgumentText(const ReturnStatusPoolPtr& status) {
    return status->argument1.text != nullptr ? status->argument1.text : L"";
}

// The bit pattern is stored least significant byte first without any trailer code, so expected
// blocks do not depend on the writer under test.
void AppendDouble(Bytes& bytes, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Uses the same least-significant-first order for 32-bit words.
void AppendUInt32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Bearing 0.5, pixel width 0.3, pixel height 0.4: a block as version 184 wrote it.
Bytes Version184Block() {
    // Three doubles making 24 bytes, with no height over ground and no polygon.
    Bytes bytes;
    for (double value : {0.5, 0.3, 0.4})
        AppendDouble(bytes, value);
    return bytes;
}

// Rebuilds the eight bytes at the offset in the order AppendDouble wrote them.
double DoubleAt(const Bytes& bytes, std::size_t offset) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[offset + i];
    return std::bit_cast<double>(bits);
}

// The polygon's four vertices; the tests compare them exactly after a round trip.
const Location kCorners[4] = {{-1.62, 0.78}, {-1.61, 0.78}, {-1.61, 0.77}, {-1.62, 0.77}};

// Every field gets a distinct value, with pixelY negative. The four names have 19, 13, 15 and 6
// characters, the lengths the offsets below depend on.
std::shared_ptr<OrthoTrailer> ProjectedTrailer() {
    auto trailer = std::make_shared<OrthoTrailer>();
    trailer->bearing.SetRadians(0.25);
    trailer->pixelWidth = 0.15;
    trailer->pixelHeight = 0.16;
    trailer->heightOverGround = 1234.5;
    for (int i = 0; i < 4; ++i) {
        ReturnStatusPoolPtr ignored;
        trailer->boundingPolygon.SetVertex(ignored, i, kCorners[i]);
    }
    trailer->revision = 1;
    trailer->coordinateSystem = L"Transverse Mercator";
    trailer->coordinateSubSystem = L"Zone 15 North";
    trailer->coordinateDatum = L"Datum of 1983 \u00e9";
    trailer->coordinateUnits = L"Metres";
    trailer->originX = 481000.5;
    trailer->originY = 4984000.25;
    trailer->pixelX = 0.15;
    trailer->pixelY = -0.16;
    return trailer;
}

// Offsets of the elements in a block written with the names of ProjectedTrailer.
struct Layout {
    std::size_t offset;
    const wchar_t* name;
};
// Three doubles (24 bytes) and height over ground (8 bytes) take the first 32 bytes, and the
// polygon fills bytes 32 to 96.
constexpr std::size_t kRevisionOffset = 96;
constexpr std::size_t kSystemOffset = 100;
// Each name takes a 4-byte count plus one byte per character. So the sub system starts at 100 + 23
// = 123, the datum at 140, the units at 159 and origin X at 169.
constexpr std::size_t kSubSystemOffset = kSystemOffset + 4 + 19;
constexpr std::size_t kDatumOffset = kSubSystemOffset + 4 + 13;
constexpr std::size_t kUnitsOffset = kDatumOffset + 4 + 15;
constexpr std::size_t kOriginXOffset = kUnitsOffset + 4 + 6;
// Four doubles follow origin X, so the whole block is 169 + 32 = 201 bytes.
constexpr std::size_t kProjectedLength = kOriginXOffset + 32;

// A trailer made by the registry for a version, with the size a header would give it.
std::shared_ptr<OrthoTrailer> MadeFor(unsigned version, std::size_t dataLength) {
    RegisterOrthoTrailer();
    auto trailer = std::dynamic_pointer_cast<OrthoTrailer>(
        CreateTrailer(OrthoIdentity, static_cast<std::uint32_t>(dataLength + 8), version));
    // Throwing stops the test at once if the registry makes no ortho trailer, instead of
    // dereferencing null later.
    if (trailer == nullptr)
        throw std::runtime_error("no ortho trailer");
    return trailer;
}

ReturnStatusPoolPtr ReadBlock(OrthoTrailer& trailer, Bytes& bytes) {
    auto stream = imagefiletest::ReadStreamOver(bytes);
    return trailer.Read(*stream);
}

void ExpectSameFields(const OrthoTrailer& read, const OrthoTrailer& written) {
    EXPECT_EQ(read.bearing.Get(0, false), written.bearing.Get(0, false));
    EXPECT_EQ(read.pixelWidth, written.pixelWidth);
    EXPECT_EQ(read.pixelHeight, written.pixelHeight);
    EXPECT_EQ(read.heightOverGround, written.heightOverGround);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read.boundingPolygon.GetVertexRef(i), written.boundingPolygon.GetVertexRef(i));
    // A read that succeeds must leave polygonAbsent false.
    EXPECT_FALSE(read.polygonAbsent);
    EXPECT_EQ(read.revision, written.revision);
    EXPECT_EQ(read.coordinateSystem, written.coordinateSystem);
    EXPECT_EQ(read.coordinateSubSystem, written.coordinateSubSystem);
    EXPECT_EQ(read.coordinateDatum, written.coordinateDatum);
    EXPECT_EQ(read.coordinateUnits, written.coordinateUnits);
    EXPECT_EQ(read.originX, written.originX);
    EXPECT_EQ(read.originY, written.originY);
    EXPECT_EQ(read.pixelX, written.pixelX);
    EXPECT_EQ(read.pixelY, written.pixelY);
}

} // namespace

TEST(OrthoTrailerTest, NewTrailerHasIdentity3AndZeros) {
    OrthoTrailer trailer;
    EXPECT_EQ(trailer.GetIdentity(), 3u);
    EXPECT_EQ(trailer.bearing.Get(0, false), 0.0);
    EXPECT_EQ(trailer.pixelWidth, 0.0);
    EXPECT_EQ(trailer.boundingPolygon.GetVertexCount(), 4);
    EXPECT_FALSE(trailer.polygonAbsent);
    EXPECT_EQ(trailer.revision, 0);
    EXPECT_TRUE(trailer.coordinateSystem.empty());
    EXPECT_TRUE(trailer.revisionFlag);
}

TEST(OrthoTrailerTest, RegistryMakesTheRevisionFlagFromVersion185On) {
    // A version 184 trailer with 24 data bytes has revisionFlag off; versions 185 and 191 have it
    // on.
    EXPECT_FALSE(MadeFor(184, 24)->revisionFlag);
    EXPECT_TRUE(MadeFor(185, 96)->revisionFlag);
    EXPECT_TRUE(MadeFor(191, 96)->revisionFlag);
    EXPECT_EQ(MadeFor(191, 96)->GetSize(), 104u);
}

TEST(OrthoTrailerTest, WrittenBlockReadsBackEveryFieldAndWritesTheSameBytes) {
    auto written = ProjectedTrailer();
    Bytes bytes = imagefiletest::TrailerData(*written);
    // The block is 201 bytes long.
    ASSERT_EQ(bytes.size(), kProjectedLength);
    EXPECT_EQ(DoubleAt(bytes, 0), 0.25);
    // Height over ground is the double at byte 24.
    EXPECT_EQ(DoubleAt(bytes, 24), 1234.5);
    EXPECT_EQ(LoadUInt32(bytes.data() + kRevisionOffset), 1u);
    // The system name's count of 19 sits at byte 100, right after the revision.
    EXPECT_EQ(LoadUInt32(bytes.data() + kSystemOffset), 19u);
    EXPECT_EQ(bytes[kDatumOffset + 4 + 14], 0xE9); // 8-bit text in the ANSI code page
    auto read = MadeFor(191, bytes.size());
    ASSERT_TRUE(ReadBlock(*read, bytes).IsSuccess());
    ExpectSameFields(*read, *written);
    EXPECT_EQ(imagefiletest::TrailerData(*read), bytes);
}

TEST(OrthoTrailerTest, Version184BlockOf24BytesHasNoPolygon) {
    Bytes bytes = Version184Block();
    auto read = MadeFor(184, bytes.size());
    ASSERT_TRUE(ReadBlock(*read, bytes).IsSuccess());
    EXPECT_EQ(read->bearing.Get(0, false), 0.5);
    EXPECT_EQ(read->pixelWidth, 0.3);
    EXPECT_EQ(read->pixelHeight, 0.4);
    // The 24-byte block has no polygon, so polygonAbsent is set and the later fields keep their
    // defaults.
    EXPECT_TRUE(read->polygonAbsent);
    EXPECT_EQ(read->revision, 0);
    EXPECT_TRUE(read->coordinateSystem.empty());
    EXPECT_TRUE(read->coordinateUnits.empty());
}

TEST(OrthoTrailerTest, Version185BlockOf104BytesEndsWithThePolygon) {
    auto written = ProjectedTrailer();
    Bytes bytes = imagefiletest::TrailerData(*written);
    // Cut to 96 bytes, the block ends with the polygon. Version 185 reads that as a complete
    // block, leaving the revision and origin at zero.
    bytes.resize(96);
    auto read = MadeFor(185, bytes.size());
    ASSERT_TRUE(ReadBlock(*read, bytes).IsSuccess());
    EXPECT_EQ(read->heightOverGround, 1234.5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read->boundingPolygon.GetVertexRef(i), kCorners[i]) << i;
    EXPECT_FALSE(read->polygonAbsent);
    EXPECT_EQ(read->revision, 0);
    EXPECT_EQ(read->originX, 0.0);
}

TEST(OrthoTrailerTest, Version184BlockLongerThan104ReadsTheRevisionRightAfterThePixelSizes) {
    Bytes bytes = Version184Block();
    AppendUInt32(bytes, 2);
    // The revision is followed by four names of 6, 3, 5 and 5 characters.
    for (const char* name : {"System", "Sub", "Datum", "Units"}) {
        AppendUInt32(bytes, static_cast<std::uint32_t>(std::strlen(name)));
        bytes.insert(bytes.end(), name, name + std::strlen(name));
    }
    for (double value : {10.0, 20.0, 0.5, -0.5})
        AppendDouble(bytes, value);
    // The block is 24 + 4 + 35 + 32 = 95 bytes, padded to 100.
    bytes.resize(std::max<std::size_t>(bytes.size(), 100), 0); // padding the reader skips
    auto read = MadeFor(184, bytes.size());
    ASSERT_TRUE(ReadBlock(*read, bytes).IsSuccess());
    // In the 184 layout the revision follows the pixel sizes at byte 24, so no polygon is read
    // here.
    EXPECT_TRUE(read->polygonAbsent);
    EXPECT_EQ(read->revision, 2);
    EXPECT_EQ(read->coordinateSystem, L"System");
    EXPECT_EQ(read->coordinateSubSystem, L"Sub");
    EXPECT_EQ(read->coordinateDatum, L"Datum");
    EXPECT_EQ(read->coordinateUnits, L"Units");
    EXPECT_EQ(read->originX, 10.0);
    EXPECT_EQ(read->originY, 20.0);
    EXPECT_EQ(read->pixelX, 0.5);
    EXPECT_EQ(read->pixelY, -0.5);
}

TEST(OrthoTrailerTest, EmptyNamesAreStoredAsFourZeroCounts) {
    OrthoTrailer trailer;
    const Bytes bytes = imagefiletest::TrailerData(trailer);
    // A default trailer is written in the full layout: 100 bytes through the revision, four zero
    // counts (16 bytes) and four doubles (32 bytes).
    ASSERT_EQ(bytes.size(), 100u + 16u + 32u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(LoadUInt32(bytes.data() + kSystemOffset + 4 * i), 0u) << i;
}

TEST(OrthoTrailerTest, BearingThatIsNotANumberReadsAsZero) {
    Bytes bytes;
    AppendDouble(bytes, std::numeric_limits<double>::quiet_NaN());
    AppendDouble(bytes, 0.3);
    AppendDouble(bytes, 0.4);
    auto read = MadeFor(184, bytes.size());
    ASSERT_TRUE(ReadBlock(*read, bytes).IsSuccess());
    // A NaN bearing in the block comes back as a bearing of 0.
    EXPECT_EQ(read->bearing.Get(0, false), 0.0);
}

TEST(OrthoTrailerTest, TruncatedBlockNamesTheFieldThatFailed) {
    // Cuts inside a field name that same field: 90 falls inside the polygon, kSystemOffset + 10
    // inside the system text, and kOriginXOffset + 28 halfway through Pixel Y.
    const Layout cases[] = {
        {0, L"Bearing"},
        {8, L"Pixel Width"},
        {16, L"Pixel Height"},
        {24, L"Height Over Ground"},
        {32, L"Bounding Polygon"},
        {90, L"Bounding Polygon"},
        {kRevisionOffset, L"Revision"},
        {kSystemOffset, L"Coordinate System"},
        {kSystemOffset + 10, L"Coordinate System"},
        {kSubSystemOffset, L"Coordinate Sub System"},
        {kDatumOffset, L"Coordinate Datum"},
        {kUnitsOffset, L"Coordinate Units"},
        {kOriginXOffset, L"Origin X"},
        {kOriginXOffset + 8, L"Origin Y"},
        {kOriginXOffset + 16, L"Pixel X"},
        {kOriginXOffset + 28, L"Pixel Y"},
    };
    for (const auto& [length, name] : cases) {
        Bytes bytes = imagefiletest::TrailerData(*ProjectedTrailer());
        bytes.resize(length);
        // The header still claims the whole block.
        auto read = MadeFor(191, kProjectedLength);
        const ReturnStatusPoolPtr status = ReadBlock(*read, bytes);
        ASSERT_EQ(status.Code(), 20002) << length;
        EXPECT_EQ(ArgumentText(status), name) << length;
        EXPECT_NE(status->inner.get(), nullptr) << length; // the stream's failure inside
    }
}

TEST(OrthoTrailerTest, NameCountBeyondTheBlockFailsWithTheFieldsName) {
    struct Case {
        std::size_t countOffset;
        std::uint32_t count;
        const wchar_t* name;
    };
    const Case cases[] = {
        {kSystemOffset, 0xFFFFFFF0u, L"Coordinate System"},    // above any record's count
        {kSubSystemOffset, 100000u, L"Coordinate Sub System"}, // beyond the stream
        {kUnitsOffset, 40u, L"Coordinate Units"},              // into the bytes after the block
    };
    // The units count of 40 is at byte 159, and after it only 163 to 201, 38 bytes, belong to the
    // block. It reaches 2 bytes into the 64 that follow, which a stream read could supply.
    for (const Case& lie : cases) {
        Bytes bytes = imagefiletest::TrailerData(*ProjectedTrailer());
        StoreUInt32(bytes.data() + lie.countOffset, lie.count);
        const std::size_t blockLength = bytes.size();
        bytes.resize(blockLength + 64, 'x'); // what follows the block: its header, the cap
        // The header claims the unpatched block length, so the reader bounds every name by it.
        auto read = MadeFor(191, blockLength);
        const ReturnStatusPoolPtr status = ReadBlock(*read, bytes);
        ASSERT_EQ(status.Code(), 20002) << lie.count;
        EXPECT_EQ(ArgumentText(status), lie.name) << lie.count;
    }
}

TEST(OrthoTrailerTest, BlockTooShortForThePolygonItsVersionPromisesFails) {
    Bytes bytes = Version184Block();
    const std::size_t blockLength = bytes.size();
    bytes.resize(blockLength + 100, 0); // the header and cap that follow in a file
    // Version 191 expects height over ground at byte 24, where the 24-byte block ends. The 100
    // zero bytes after it could satisfy the stream, so the failure comes from the block size.
    auto read = MadeFor(191, blockLength);
    const ReturnStatusPoolPtr status = ReadBlock(*read, bytes);
    ASSERT_EQ(status.Code(), 20002);
    EXPECT_EQ(ArgumentText(status), L"Height Over Ground");
}

TEST(OrthoTrailerTest, FailingWriteNamesTheFieldAsTheWriterSpellsIt) {
    // Room 24 expects the writer's spelling, which differs in case from the reader's "Height Over
    // Ground". Room 40 falls inside the polygon.
    const Layout cases[] = {
        {0, L"Bearing"},
        {8, L"Pixel Width"},
        {16, L"Pixel Height"},
        {24, L"Height over Ground"},
        {40, L"Bounding Polygon"},
        {kRevisionOffset, L"Revision"},
        {kSystemOffset, L"Coordinate System"},
        {kSubSystemOffset + 2, L"Coordinate Sub System"},
        {kDatumOffset, L"Coordinate Datum"},
        {kUnitsOffset, L"Coordinate Units"},
        {kOriginXOffset, L"Origin X"},
        {kOriginXOffset + 8, L"Origin Y"},
        {kOriginXOffset + 16, L"Pixel X"},
        {kOriginXOffset + 24, L"Pixel Y"},
    };
    for (const auto& [room, name] : cases) {
        // The spare byte gives data() storage even for a room of 0, while the stream is told only
        // room bytes.
        Bytes buffer(room + 1, 0);
        QuorIO::QuorMemory stream(buffer.data(), static_cast<std::uint32_t>(room));
        const ReturnStatusPoolPtr status = ProjectedTrailer()->Write(stream);
        ASSERT_EQ(status.Code(), 20009) << room;
        EXPECT_EQ(ArgumentText(status), name) << room;
    }
}

TEST(OrthoTrailerTest, ChainWithAnOrthoBlockLoadsAndWritesBackByteForByte) {
    const Bytes pixels(64, 0x33);
    ImageFileBuilder builder;
    // The cap is built with 191, the version MadeFor uses above for the full layout.
    builder.PixelBytes(pixels)
        .Add(*imagefiletest::MakeFacts(3, 640, 480))
        .Add(*ProjectedTrailer())
        .ShortCap(0, 191, 100);
    Bytes bytes = builder.Build();
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    auto ortho = trailers.FindFirstOf<OrthoTrailer>(OrthoIdentity);
    ASSERT_NE(ortho, nullptr);
    // All fields read back, so the loader read the block in the full layout.
    ExpectSameFields(*ortho, *ProjectedTrailer());

    QuorIO::QuorMemory out;
    std::uint32_t count = static_cast<std::uint32_t>(pixels.size());
    ASSERT_TRUE(out.WriteValue(pixels.data(), count).IsSuccess());
    ASSERT_TRUE(trailers.WriteAll(out).IsSuccess());
    // Writing the pixels and then every trailer must rebuild the built file exactly.
    EXPECT_EQ(imagefiletest::StreamBytes(out), bytes);
}

TEST(OrthoTrailerTest, OldChainIsReadByItsCapVersionAndWrittenInFull) {
    const Bytes old = Version184Block();
    // A 24-byte ortho block ends in a cap built with 184, the version that reads the block without
    // a polygon.
    Bytes bytes = ImageFileBuilder().RawBlock(OrthoIdentity, old).ShortCap(0, 184, 100).Build();
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    auto ortho = trailers.FindFirstOf<OrthoTrailer>(OrthoIdentity);
    ASSERT_NE(ortho, nullptr);
    EXPECT_TRUE(ortho->polygonAbsent);
    EXPECT_EQ(ortho->pixelHeight, 0.4);
    // The old block is written back in the full 148-byte layout, so this file does not round-trip
    // byte for byte.
    EXPECT_EQ(imagefiletest::TrailerData(*ortho).size(), 100u + 16u + 32u);
}

TEST(OrthoTrailerTest, LyingBlockInAChainIsDroppedAndTheBlocksBehindItStay) {
    Bytes block = imagefiletest::TrailerData(*ProjectedTrailer());
    // The datum count of 60 at byte 140 runs from 144 to 204, past the block's end at 201.
    StoreUInt32(block.data() + kDatumOffset, 60); // into the block after it
    Bytes bytes = ImageFileBuilder()
                      .Add(*imagefiletest::MakeFacts(3, 640, 480))
                      .RawBlock(OrthoIdentity, block)
                      .RawBlock(12, 20, 1)
                      .ShortCap(0, 191, 100)
                      .Build();
    auto stream = imagefiletest::ReadStreamOver(bytes);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    // The lying ortho block and the facts block in front of it are both dropped, yet LoadAll still
    // reports success.
    EXPECT_EQ(trailers.FindFirst(OrthoIdentity), nullptr);
    EXPECT_EQ(trailers.Count(), 1u); // only the block nearer the cap
}
