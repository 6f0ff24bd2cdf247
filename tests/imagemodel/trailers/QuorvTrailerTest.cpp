/*
 * These tests cover how the Quorv camera trailer reads and writes its block in three layouts, with
 * the layout chosen by version. Helpers build the blocks byte by byte. Head writes ten doubles (80
 * bytes) and Frame writes four words (16 bytes). Layout0 joins the two, Layout1 puts a nadir byte
 * between them, and Layout2 puts an orientation word there and adds five distortion doubles.
 * ReadBlock sets the trailer size and then calls Read on a stream over the bytes. The tests check
 * how the version picks a layout, how orientation is derived, how NaN declination is handled, that
 * failures name the field, that every write produces the 140-byte layout 2, and how a chain loads
 * through TrailerCollection.
 */
#include "imagemodel/trailers/QuorvTrailer.h"
#include "imagemodel/trailers/TrailerCollection.h"
#include "imagemodel/trailers/TrailerFactory.h"
#include "imagemodel/trailers/TrailerIO.h"
#include "tests/support/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using namespace TrailerQuorvantelInternalOnly;
using imagefiletest::Bytes;

namespace {

// Feeds a NaN declination to all three layouts, so the tests can show it is read back as zero.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Block bytes as the three layouts store them.
class BlockBytes {
public:
    // Double copies the eight bytes of the value as they sit in memory. Word goes through
    // StoreUInt32, the store helper the trailer code provides. Each method returns *this, so calls
    // can be chained.
    BlockBytes& Double(double value) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        data.insert(data.end(), bytes, bytes + 8);
        return *this;
    }
    BlockBytes& Word(std::uint32_t value) {
        std::uint8_t bytes[4];
        StoreUInt32(bytes, value);
        data.insert(data.end(), bytes, bytes + 4);
        return *this;
    }
    BlockBytes& Byte(std::uint8_t value) {
        data.push_back(value);
        return *this;
    }
    Bytes data;
};

// The ten doubles every layout starts with: location y 40.5, x -75.25, altitude 1200, elevation
// 150, the angles, focal length 85 and focal plane 36 x 24.
BlockBytes Head(double declination) {
    BlockBytes block;
    // Offsets: location y at 0, x at 8, altitude at 16, elevation at 24, declination at 32,
    // bearing at 40, roll at 48, focal length at 56, and focal plane at 64 and 72, giving 80
    // bytes. The truncation and write tests below rely on these offsets.
    block.Double(40.5).Double(-75.25).Double(1200).Double(150);
    block.Double(declination).Double(1.25).Double(-0.03);
    block.Double(85).Double(36).Double(24);
    return block;
}

BlockBytes& Frame(BlockBytes& block) {
    // Columns 6000, rows 4000, column offset 0xFFFFFFFF (which ExpectHeadAndFrame sees as -1), and
    // row offset 12. These add 16 bytes.
    return block.Word(6000).Word(4000).Word(0xFFFFFFFF).Word(12);
}

Bytes Layout0(double declination) {
    // 80 + 16 = 96 bytes, with the frame starting at offset 80.
    BlockBytes block = Head(declination);
    return Frame(block).data;
}

Bytes Layout1(double declination, std::uint8_t nadir) {
    BlockBytes block = Head(declination);
    // The single nadir byte sits at offset 80, which moves the frame to 81 and makes the block 97
    // bytes.
    block.Byte(nadir);
    return Frame(block).data;
}

Bytes Layout2(double declination, std::uint32_t orientation) {
    BlockBytes block = Head(declination);
    // The orientation word is at 80 and the frame at 84 to 99. After that come principal point x
    // and y at 100 and 108, then k1 at 116, k2 at 124 and k3 at 132, ending at 140.
    block.Word(orientation);
    Frame(block).Double(0.125).Double(-0.25).Double(1e-8).Double(2e-16).Double(-3e-22);
    return block.data;
}

std::shared_ptr<QuorvTrailer> TrailerFor(unsigned version) {
    // MakeQuorvTrailer sets the layout from the version. The static cast relies on it returning a
    // QuorvTrailer.
    return std::static_pointer_cast<QuorvTrailer>(MakeQuorvTrailer(version));
}

ReturnStatusPoolPtr ReadBlock(QuorvTrailer& trailer, Bytes bytes) {
    // The size given is the block length plus TrailerHeaderLength, the same total a chained
    // trailer carries. The chain test expects 148 for a 140-byte block.
    trailer.SetSize(static_cast<std::uint32_t>(bytes.size() + TrailerHeaderLength));
    auto stream = imagefiletest::ReadStreamOver(bytes);
    return trailer.Read(*stream);
}

std::wstring FirstArgumentText(const ReturnStatusPoolPtr& status) {
    // A status may carry no text. The empty string keeps the comparison with a field name a plain
    // failed expectation instead of a null dereference.
    const wchar_t* text = status->argument1.text;
    return text != nullptr ? text : L"";
}

// Declination is left out because the cases vary it. The column offset is expected as -1 from the
// stored 0xFFFFFFFF word.
void ExpectHeadAndFrame(const QuorvTrailer& trailer) {
    EXPECT_EQ(trailer.location.y, 40.5);
    EXPECT_EQ(trailer.location.x, -75.25);
    EXPECT_EQ(trailer.altitude, 1200.0);
    EXPECT_EQ(trailer.elevation, 150.0);
    EXPECT_EQ(trailer.bearing.Get(AngleRadian, false), 1.25);
    EXPECT_EQ(trailer.roll.Get(AngleRadian, false), -0.03);
    EXPECT_EQ(trailer.focalLength, 85.0);
    EXPECT_EQ(trailer.focalPlane.x, 36.0);
    EXPECT_EQ(trailer.focalPlane.y, 24.0);
    EXPECT_EQ(trailer.originalColumns, 6000);
    EXPECT_EQ(trailer.originalRows, 4000);
    EXPECT_EQ(trailer.columnOffset, -1);
    EXPECT_EQ(trailer.rowOffset, 12);
}

// These are the values a trailer keeps when its block has no distortion fields, as in layouts 0
// and 1 and in a new trailer.
void ExpectDistortionDefaults(const QuorvTrailer& trailer) {
    EXPECT_EQ(trailer.principalPointOffset.x, 0.0);
    EXPECT_EQ(trailer.principalPointOffset.y, 0.0);
    EXPECT_EQ(trailer.k1, -4.965553e-09);
    EXPECT_EQ(trailer.k2, -1.6260093e-17);
    EXPECT_EQ(trailer.k3, 1.3068815e-22);
}

// Written back (always layout 2) and read again as layout 2.
QuorvTrailer WrittenAndReadBack(QuorvTrailer& trailer) {
    const Bytes bytes = imagefiletest::TrailerData(trailer);
    // 140 bytes is the layout 2 size, whatever layout the trailer was read from.
    EXPECT_EQ(bytes.size(), 140u);
    // A default-constructed trailer uses layout 2, so it parses the written block with every
    // field.
    QuorvTrailer again;
    EXPECT_TRUE(ReadBlock(again, bytes).IsSuccess());
    return again;
}

} // namespace

TEST(QuorvTrailerTest, NewTrailerHasIdentity4LayoutTwoAndDistortionDefaults) {
    QuorvTrailer trailer;
    EXPECT_EQ(trailer.GetIdentity(), 4u);
    EXPECT_EQ(trailer.layout, 2u);
    EXPECT_TRUE(trailer.extended);
    EXPECT_EQ(trailer.orientation, 0u);
    EXPECT_EQ(trailer.altitude, 0.0);
    EXPECT_EQ(trailer.declination.Get(AngleRadian, false), 0.0);
    ExpectDistortionDefaults(trailer);
}

TEST(QuorvTrailerTest, CreatorChoosesTheLayoutByVersion) {
    struct Case {
        unsigned version;
        std::uint32_t layout;
        bool extended;
    };
    // Versions up to 188 give layout 0, 189 and 190 give layout 1, and 191 and above give layout 2
    // with extended set.
    const Case cases[] = {{0, 0, false},   {188, 0, false}, {189, 1, false},
                          {190, 1, false}, {191, 2, true},  {400, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto trailer = TrailerFor(c.version);
        EXPECT_EQ(trailer->layout, c.layout);
        EXPECT_EQ(trailer->extended, c.extended);
    }
}

TEST(QuorvTrailerTest, LayoutZeroDerivesTheOrientationFromTheDeclination) {
    struct Case {
        double declination;
        std::uint32_t orientation;
    };
    // Layout 0 stores no orientation. Absolute declinations of 0.2 give 2, while 0.35, 0.5 and 0.7
    // give 1, so the cut-off lies between 0.2 and 0.35 in size. The sign does not matter.
    const Case cases[] = {{0.2, 2}, {-0.2, 2}, {-0.5, 1}, {0.35, 1}, {0.7, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declination);
        auto trailer = TrailerFor(188);
        const Bytes block = Layout0(c.declination);
        // 96 bytes is Head plus Frame with nothing in between.
        ASSERT_EQ(block.size(), 96u);
        ASSERT_TRUE(ReadBlock(*trailer, block).IsSuccess());
        EXPECT_EQ(trailer->orientation, c.orientation);
        EXPECT_EQ(trailer->declination.Get(AngleRadian, false), c.declination);
        ExpectHeadAndFrame(*trailer);
        ExpectDistortionDefaults(*trailer);
    }
}

TEST(QuorvTrailerTest, LayoutOneTakesAnyNonZeroNadirByteAsNadir) {
    struct Case {
        std::uint8_t nadir;
        std::uint32_t orientation;
    };
    // Any non-zero byte gives orientation 2 and zero gives 1.
    const Case cases[] = {{7, 2}, {1, 2}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nadir);
        auto trailer = TrailerFor(189);
        // Declination 0.9 would give 1 in layout 0, so the cases that give 2 show that layout 1
        // ignores declination.
        const Bytes block = Layout1(0.9, c.nadir);
        ASSERT_EQ(block.size(), 97u);
        ASSERT_TRUE(ReadBlock(*trailer, block).IsSuccess());
        EXPECT_EQ(trailer->orientation, c.orientation);
        ExpectHeadAndFrame(*trailer);
        ExpectDistortionDefaults(*trailer);
    }
}

TEST(QuorvTrailerTest, LayoutTwoReadsEveryField) {
    auto trailer = TrailerFor(191);
    // An orientation such as 0x213 is kept as stored and is not reduced to 1 or 2.
    const Bytes block = Layout2(0.6, 0x213);
    ASSERT_EQ(block.size(), 140u);
    ASSERT_TRUE(ReadBlock(*trailer, block).IsSuccess());
    ExpectHeadAndFrame(*trailer);
    EXPECT_EQ(trailer->declination.Get(AngleRadian, false), 0.6);
    EXPECT_EQ(trailer->orientation, 0x213u);
    EXPECT_EQ(trailer->principalPointOffset.x, 0.125);
    EXPECT_EQ(trailer->principalPointOffset.y, -0.25);
    EXPECT_EQ(trailer->k1, 1e-8);
    EXPECT_EQ(trailer->k2, 2e-16);
    EXPECT_EQ(trailer->k3, -3e-22);
}

TEST(QuorvTrailerTest, LayoutTwoBlockIsWrittenBackByteForByte) {
    auto trailer = TrailerFor(191);
    const Bytes block = Layout2(0.6, 0x213);
    ASSERT_TRUE(ReadBlock(*trailer, block).IsSuccess());
    // Byte-for-byte equality shows the writer puts every layout 2 field back at its read offset.
    EXPECT_EQ(imagefiletest::TrailerData(*trailer), block);
}

TEST(QuorvTrailerTest, OlderLayoutsAreWrittenBackAsLayoutTwoWithTheirDerivedOrientation) {
    struct Case {
        const char* name;
        unsigned version;
        Bytes block;
        std::uint32_t orientation;
    };
    const Case cases[] = {
        {"layout 0, nadir", 150, Layout0(0.1), 2},
        {"layout 0, single tilt", 188, Layout0(0.8), 1},
        {"layout 1, nadir", 190, Layout1(0.8, 3), 2},
        {"layout 1, single tilt", 189, Layout1(0.1, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto trailer = TrailerFor(c.version);
        ASSERT_TRUE(ReadBlock(*trailer, c.block).IsSuccess());
        const Bytes written = imagefiletest::TrailerData(*trailer);
        ASSERT_EQ(written.size(), 140u);
        // At offset 80, where layout 2 keeps orientation, the derived value is written. The
        // frame's 6000 columns follow at 84.
        EXPECT_EQ(LoadUInt32(written.data() + 80), c.orientation);
        EXPECT_EQ(LoadUInt32(written.data() + 84), 6000u);
        QuorvTrailer again = WrittenAndReadBack(*trailer);
        EXPECT_EQ(again.orientation, c.orientation);
        ExpectHeadAndFrame(again);
        ExpectDistortionDefaults(again);
    }
}

TEST(QuorvTrailerTest, NaNDeclinationReadsAsZeroAndMakesALayoutZeroCameraNadir) {
    const std::pair<unsigned, Bytes> cases[] = {
        {188, Layout0(NaN)}, {189, Layout1(NaN, 0)}, {191, Layout2(NaN, 3)}};
    for (const auto& [version, block] : cases) {
        SCOPED_TRACE(version);
        auto trailer = TrailerFor(version);
        ASSERT_TRUE(ReadBlock(*trailer, block).IsSuccess());
        EXPECT_EQ(trailer->declination.Get(AngleRadian, false), 0.0);
        QuorvTrailer again = WrittenAndReadBack(*trailer);
        EXPECT_EQ(again.declination.Get(AngleRadian, false), 0.0);
    }
    auto layoutZero = TrailerFor(188);
    ASSERT_TRUE(ReadBlock(*layoutZero, Layout0(NaN)).IsSuccess());
    // With declination zeroed, layout 0 treats the camera as nadir, as it does for any small
    // declination.
    EXPECT_EQ(layoutZero->orientation, 2u);
}

TEST(QuorvTrailerTest, TruncatedBlocksFailWith20002NamingTheField) {
    struct Case {
        unsigned version;
        std::size_t length;
        const wchar_t* field;
    };
    // Each length cuts the named field short. Location covers 0 to 15, so 0 and 12 both name it.
    // In layout 1 the nadir byte is at 80 and columns run from 81 to 84. In layout 0, cutting at
    // 87 lands inside rows (84 to 87) and 95 inside row offset (92 to 95). In layout 2, 99 lands
    // inside row offset (96 to 99) and 110 inside the principal point (100 to 115).
    const Case cases[] = {
        {191, 0, L"Location"},
        {191, 12, L"Location"},
        {191, 20, L"Altitude"},
        {191, 30, L"Elevation"},
        {191, 39, L"Declination"},
        {191, 47, L"Bearing"},
        {191, 55, L"Roll"},
        {191, 60, L"Focal Length"},
        {191, 79, L"Focal Plane"},
        {191, 83, L"Orientation"},
        {189, 80, L"Nadir Orientation"},
        {189, 84, L"Original Columns"},
        {188, 80, L"Original Columns"},
        {188, 87, L"Original Rows"},
        {188, 91, L"Column Offset"},
        {188, 95, L"Row Offset"},
        {191, 99, L"Row Offset"},
        {191, 110, L"Principal Point Offset"},
        {191, 120, L"K1"},
        {191, 131, L"K2"},
        {191, 139, L"K3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes full = c.version == 191   ? Layout2(0.5, 1)
                           : c.version == 189 ? Layout1(0.5, 1)
                                              : Layout0(0.5);
        Bytes bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.length));
        auto stream = imagefiletest::ReadStreamOver(bytes);
        auto trailer = TrailerFor(c.version);
        // No size is set here, so Read runs until the shortened stream ends.
        const ReturnStatusPoolPtr status = trailer->Read(*stream);
        ASSERT_EQ(status.Code(), 20002);
        EXPECT_EQ(FirstArgumentText(status), c.field);
        // The inner status carries the failure of the underlying stream read.
        EXPECT_FALSE(status->inner.IsSuccess());
    }
}

TEST(QuorvTrailerTest, FieldsReadBeforeAFailureKeepTheirValues) {
    const Bytes full = Layout2(0.5, 3);
    // 60 bytes stops inside focal length (56 to 63). Roll and the fields before it keep what was
    // read, and focal length stays at its default of 0.
    Bytes bytes(full.begin(), full.begin() + 60);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    QuorvTrailer trailer;
    ASSERT_EQ(trailer.Read(*stream).Code(), 20002);
    EXPECT_EQ(trailer.altitude, 1200.0);
    EXPECT_EQ(trailer.roll.Get(AngleRadian, false), -0.03);
    EXPECT_EQ(trailer.focalLength, 0.0);
}

TEST(QuorvTrailerTest, FailedWritesFailWith20009NamingTheField) {
    struct Case {
        std::size_t room;
        const wchar_t* field;
    };
    // Each room size is the offset where the named field starts, so that field is the first one
    // that does not fit. Room 8 still names Location because the x half of the pair is what fails.
    const Case cases[] = {
        {0, L"Location"},
        {8, L"Location"},
        {16, L"Altitude"},
        {24, L"Elevation"},
        {32, L"Declination"},
        {40, L"Bearing"},
        {48, L"Roll"},
        {56, L"Focal Length"},
        {64, L"Focal Plane"},
        {80, L"Orientation"},
        {84, L"Original Columns"},
        {88, L"Original Rows"},
        {92, L"Column Offset"},
        {96, L"Row Offset"},
        {100, L"Principal Point Offset"},
        {116, L"K1"},
        {124, L"K2"},
        {132, L"K3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        Bytes room(c.room);
        // The memory stream wraps a fixed buffer of room bytes, and the test relies on writes past
        // its end failing.
        QuorIO::QuorMemory stream(room.data(), static_cast<std::uint32_t>(room.size()));
        QuorvTrailer trailer;
        // A new trailer uses layout 2, so the write reaches every field up to K3.
        const ReturnStatusPoolPtr status = trailer.Write(stream);
        ASSERT_EQ(status.Code(), 20009);
        EXPECT_EQ(FirstArgumentText(status), c.field);
        EXPECT_FALSE(status->inner.IsSuccess());
    }
}

TEST(QuorvTrailerTest, ChainLoadReadsTheLayoutOfTheCapVersionAndWritesVersion191) {
    // Registration lets LoadAll build a QuorvTrailer for identity 4. The cap version 188 means the
    // raw block is read as layout 0.
    RegisterQuorvTrailer();
    Bytes file =
        imagefiletest::ImageFileBuilder().RawBlock(4, Layout0(0.1)).ShortCap(0, 188).Build();
    auto stream = imagefiletest::ReadStreamOver(file);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    auto camera = trailers.FindFirstOf<QuorvTrailer>(QVTTrailer::Types::QuorvTrailerIdentity);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->layout, 0u);
    // Orientation 2 is derived from the small declination 0.1.
    EXPECT_EQ(camera->orientation, 2u);
    ExpectHeadAndFrame(*camera);

    QuorIO::QuorMemory saved;
    ASSERT_TRUE(trailers.WriteAll(saved).IsSuccess());
    Bytes savedBytes = imagefiletest::StreamBytes(saved);
    auto reread = imagefiletest::ReadStreamOver(savedBytes);
    TrailerCollection again;
    ASSERT_TRUE(again.LoadAll(*reread).IsSuccess());
    auto written = again.FindFirstOf<QuorvTrailer>(QVTTrailer::Types::QuorvTrailerIdentity);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->layout, 2u);
    // 148 is the 140-byte layout 2 block plus the trailer header.
    EXPECT_EQ(written->GetSize(), 148u);
    EXPECT_EQ(written->orientation, 2u);
    ExpectDistortionDefaults(*written);
}

TEST(QuorvTrailerTest, ChainLoadDropsATruncatedCameraBlock) {
    RegisterQuorvTrailer();
    Bytes file =
        imagefiletest::ImageFileBuilder().RawBlock(4, Layout0(0.1)).ShortCap(0, 191).Build();
    auto stream = imagefiletest::ReadStreamOver(file);
    TrailerCollection trailers;
    ASSERT_TRUE(trailers.LoadAll(*stream).IsSuccess());
    EXPECT_EQ(trailers.FindFirst(QVTTrailer::Types::QuorvTrailerIdentity), nullptr);
}
