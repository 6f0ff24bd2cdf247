/*
 * Calls the legacy header parsers directly on headers made by the legacy file builder. Each header
 * is copied into a zero-filled block of LegacyHeaderBlockLength bytes. It is parsed with a length
 * that defaults to its own size, or with a shorter one to cut it. The oblique tests map each
 * version to its return code and seven legacy options, and trace which record fields reach the
 * camera model. The start tests cover the magic, version and length checks both kinds share. The
 * ortho tests cover the corner layout before 164 and the record layout from 164. Each case builds
 * a fresh model so no value carries over.
 */
#include "imagemodel/legacy/LegacyHeader.h"
#include "imagemodel/legacy/OldTrailer.h"
#include "tests/support/LegacyFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

using namespace QVTImaging;
using legacyfiletest::Bytes;
using QuorvantelInternalUseOnlyTypes::OrthoImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
namespace lf = legacyfiletest;

namespace {

// Absolute tolerance for locations and for the rotated axis.
constexpr double Tolerance = 1e-12;

// The header in a 512-byte block, as the footer reader leaves it; the length defaults to the
// header's own.
struct Block {
    // Copies at most 512 bytes but records the header's full size as length; the rest of the block
    // stays zero.
    explicit Block(const Bytes& header) {
        std::memcpy(bytes.data(), header.data(), std::min<std::size_t>(header.size(), 512));
        length = static_cast<std::uint32_t>(header.size());
    }
    std::array<std::uint8_t, LegacyHeaderBlockLength> bytes{};
    std::uint32_t length = 0;
};

QuorvImageData NewCamera() {
    return QuorvImageData{GeoCoordSys(1)};
}

OrthoImageData NewOrtho() {
    return OrthoImageData{GeoCoordSys(1)};
}

// A given length overrides the header's size. The block still holds the whole header, so only the
// length limits what is read.
ReturnStatusPoolPtr ParseOblique(const Bytes& header, QuorvImageData& model,
                                 std::optional<std::uint32_t> length = std::nullopt) {
    Block block(header);
    return ParseLegacyObliqueHeader(block.bytes.data(), length.value_or(block.length), model);
}

ReturnStatusPoolPtr ParseOrtho(const Bytes& header, OrthoImageData& model,
                               std::optional<std::uint32_t> length = std::nullopt) {
    Block block(header);
    return ParseLegacyOrthoHeader(block.bytes.data(), length.value_or(block.length), model);
}

void ExpectLocation(const Location& actual, const Location& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, Tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, Tolerance) << what;
}

// Compares the first four vertices in order.
void ExpectPolygon(const GeometryObjects::GeoObject& polygon, const lf::Footprint& expected) {
    for (int i = 0; i < 4; ++i)
        ExpectLocation(polygon.GetVertexRef(i), expected[i], "vertex");
}

// Values whose record size differs from the size in the pairs, so that the pairs are seen to
// win.
lf::ObliqueRecordValues SampleValues() {
    lf::ObliqueRecordValues values;
    // 1111 x 2222 goes in the common part and 4000 x 3000 in the pairs; the tests expect 4000 x
    // 3000.
    values.imageData.size = XYPair<double>(1111.0, 2222.0);
    values.imageSize = XYPair<double>(4000.0, 3000.0);
    return values;
}

// --- Oblique ---------------------------------------------------------------------------------

struct ObliqueVersionCase {
    int version;
    // Expected return code, 0 for success.
    std::int32_t code;
    // Expected GetLegacyOption(0..6), reported as options 1 to 7.
    std::array<bool, 7> options;
};

// Versions 150 to 164 and 176 to 191 return 0, while 165 to 175 give 22020; every version still
// reads its whole record. Options 5 and 7 are set up to 167 and option 1 from 168. Option 4 is
// added from 173 and option 3 for 188 and 190. Version 191 sets options 2 and 6 instead of 3.
TEST(LegacyObliqueHeaderTest, VersionSelectsTheRecordLayoutAndTheResult) {
    const ObliqueVersionCase cases[] = {
        {150, 0, {false, false, false, false, true, false, true}},
        {151, 0, {false, false, false, false, true, false, true}},
        {164, 0, {false, false, false, false, true, false, true}},
        {165, 22020, {false, false, false, false, true, false, true}},
        {167, 22020, {false, false, false, false, true, false, true}},
        {168, 22020, {true, false, false, false, false, false, false}},
        {170, 22020, {true, false, false, false, false, false, false}},
        {173, 22020, {true, false, false, true, false, false, false}},
        {175, 22020, {true, false, false, true, false, false, false}},
        {176, 0, {true, false, false, true, false, false, false}},
        {180, 0, {true, false, false, true, false, false, false}},
        {187, 0, {true, false, false, true, false, false, false}},
        {188, 0, {true, false, true, true, false, false, false}},
        {190, 0, {true, false, true, true, false, false, false}},
        {191, 0, {true, true, false, true, false, true, false}},
    };
    const lf::ObliqueRecordValues values = SampleValues();
    for (const ObliqueVersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        QuorvImageData model = NewCamera();
        EXPECT_EQ(ParseOblique(lf::MakeObliqueHeader(c.version, values), model).Code(), c.code);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(model.GetLegacyOption(i), c.options[i]) << "option " << i + 1;
        // The whole record was read in the version's layout: its last fields arrived and the
        // second pair after it is the image size.
        EXPECT_DOUBLE_EQ(model.GetFocalLength(), values.focalLength);
        // 4000 x 3000 comes from the pairs, not the record's 1111 x 2222.
        EXPECT_DOUBLE_EQ(model.GetWidth(), 4000.0);
        EXPECT_DOUBLE_EQ(model.GetHeight(), 3000.0);
    }
}

TEST(LegacyObliqueHeaderTest, RecordValuesLandInTheCameraModel) {
    lf::ObliqueRecordValues values = SampleValues();
    // Flags 0x13 must come back unchanged from a 191 record.
    values.flags = 0x13;
    QuorvImageData model = NewCamera();
    ASSERT_TRUE(ParseOblique(lf::MakeObliqueHeader(191, values), model).IsSuccess());

    EXPECT_EQ(model.GetFlags(), 0x13u);
    EXPECT_EQ(model.GetCameraModelKind(), QuorvantelInternalUseOnlyTypes::FullModelCamera);
    ExpectLocation(model.GetCameraLocation(), values.camera, "camera");
    EXPECT_DOUBLE_EQ(model.GetAltitude(), values.altitude);
    EXPECT_DOUBLE_EQ(model.GetElevation(), values.elevation);
    AngleMeasure roll, tilt, bearing;
    model.GetAngles(&roll, &tilt, &bearing);
    EXPECT_DOUBLE_EQ(roll.Get(AngleRadian, false), values.roll);
    EXPECT_DOUBLE_EQ(tilt.Get(AngleRadian, false), values.tilt);
    EXPECT_DOUBLE_EQ(bearing.Get(AngleRadian, false), values.bearing);
    EXPECT_DOUBLE_EQ(model.GetFocalPlaneSize().x, values.focalPlaneSize.x);
    EXPECT_DOUBLE_EQ(model.GetFocalPlaneSize().y, values.focalPlaneSize.y);
    EXPECT_DOUBLE_EQ(model.GetFocalLength(), values.focalLength);
    EXPECT_DOUBLE_EQ(model.GetPrincipalPoint().x, values.principalPoint.x);
    EXPECT_DOUBLE_EQ(model.GetPrincipalPoint().y, values.principalPoint.y);
    double k1 = 0, k2 = 0, k3 = 0;
    model.GetDistortion(k1, k2, k3);
    EXPECT_DOUBLE_EQ(k1, values.k1);
    EXPECT_DOUBLE_EQ(k2, values.k2);
    EXPECT_DOUBLE_EQ(k3, values.k3);
    // The common part's footprint, kept because no footprint byte asks for a computed one.
    ExpectPolygon(model.GetFootprint(), values.imageData.footprint);

    // The rotation follows the angles read.
    QuorvImageData reference = NewCamera();
    // A fresh model given the same angles supplies the reference rotation. Comparing the rotated
    // axis (0, 0, 1) checks the rotation without reading a matrix.
    const AngleMeasure r(values.roll), t(values.tilt), b(values.bearing);
    reference.SetAngles(&r, &t, &b);
    const auto axis = model.CameraToWorld({0.0, 0.0, 1.0});
    const auto expectedAxis = reference.CameraToWorld({0.0, 0.0, 1.0});
    EXPECT_NEAR(axis.x, expectedAxis.x, Tolerance);
    EXPECT_NEAR(axis.y, expectedAxis.y, Tolerance);
    EXPECT_NEAR(axis.z, expectedAxis.z, Tolerance);

    // The resolution is the model's own for the width read, not the record's.
    const double resolution = model.GetStoredResolution();
    EXPECT_GT(resolution, 0.0);
    // Differs from the record's resolution, so that value is not kept.
    EXPECT_NE(resolution, values.imageData.resolution);
    EXPECT_DOUBLE_EQ(model.GetResolution(0.0), resolution);
}

// Version 172 leaves an elevation set beforehand (7.0) untouched; 173 and later overwrite it with
// the record's 120.0.
TEST(LegacyObliqueHeaderTest, ElevationIsReadFromVersion173) {
    for (int version : {172, 173, 180}) {
        SCOPED_TRACE(version);
        QuorvImageData model = NewCamera();
        model.SetElevation(7.0);
        (void)ParseOblique(lf::MakeObliqueHeader(version, SampleValues()), model);
        EXPECT_DOUBLE_EQ(model.GetElevation(), version >= 173 ? 120.0 : 7.0);
    }
}

// Version 150's record holds the footprint itself, and byte 1 keeps it as read. No elevation is
// read, and the flags stay at DefaultFlags.
TEST(LegacyObliqueHeaderTest, Version150ReadsTheFootprintInsideTheRecordAndNoFlags) {
    lf::ObliqueRecordValues values = SampleValues();
    values.footprintByte = 1;
    QuorvImageData model = NewCamera();
    model.SetElevation(7.0);
    ASSERT_TRUE(ParseOblique(lf::MakeObliqueHeader(150, values), model).IsSuccess());
    ExpectPolygon(model.GetFootprint(), values.footprint);
    EXPECT_DOUBLE_EQ(model.GetElevation(), 7.0);
    EXPECT_EQ(model.GetFlags(), QuorvImageData::DefaultFlags);
    EXPECT_DOUBLE_EQ(model.GetFocalLength(), values.focalLength);
}

// Footprint byte 0 makes the parser compute the footprint. Each vertex must equal the model's
// ground point for a normalized corner (+-0.5, +-0.5), and differ in x from the stored vertex by
// more than 1e-6.
TEST(LegacyObliqueHeaderTest, FootprintByteZeroComputesTheFootprintFromTheModel) {
    lf::ObliqueRecordValues values = SampleValues();
    values.footprintByte = 0;
    QuorvImageData model = NewCamera();
    ASSERT_TRUE(ParseOblique(lf::MakeObliqueHeader(150, values), model).IsSuccess());
    const XYPair<double> corners[4] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectLocation(model.GetFootprint().GetVertexRef(i), model.NormalizedToGround(corners[i]),
                       "computed vertex");
        EXPECT_GT(std::fabs(model.GetFootprint().GetVertexRef(i).x - values.footprint[i].x), 1e-6);
    }
}

// From 188 the model byte picks the camera kind: 0 gives single tilt, and the nonzero values tried
// (1, 0xFF) give nadir.
TEST(LegacyObliqueHeaderTest, ModelByteSelectsNadirOrSingleTilt) {
    struct Case {
        int version;
        std::uint8_t modelByte;
        QuorvantelInternalUseOnlyTypes::CameraModelKind kind;
    };
    const Case cases[] = {
        {188, 0, QuorvantelInternalUseOnlyTypes::SingleTiltCamera},
        {188, 1, QuorvantelInternalUseOnlyTypes::NadirCamera},
        {190, 0xFF, QuorvantelInternalUseOnlyTypes::NadirCamera},
        {190, 0, QuorvantelInternalUseOnlyTypes::SingleTiltCamera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        lf::ObliqueRecordValues values = SampleValues();
        values.modelByte = c.modelByte;
        QuorvImageData model = NewCamera();
        // Of 0x43, only 0x40 lies outside CameraKindMask, and it must survive the parse.
        model.SetFlags(0x43); // full model, altitude above ground
        ASSERT_TRUE(ParseOblique(lf::MakeObliqueHeader(c.version, values), model).IsSuccess());
        EXPECT_EQ(model.GetCameraModelKind(), c.kind);
        EXPECT_EQ(model.GetFlags() & ~QuorvImageData::CameraKindMask, 0x40u);
    }
}

// A NaN roll is stored as 0. The holder starts at 1.0, so a zero can only come from the model.
TEST(LegacyObliqueHeaderTest, AngleThatIsNotANumberReadsAsZero) {
    lf::ObliqueRecordValues values = SampleValues();
    values.roll = std::nan("");
    QuorvImageData model = NewCamera();
    ASSERT_TRUE(ParseOblique(lf::MakeObliqueHeader(180, values), model).IsSuccess());
    AngleMeasure roll(1.0);
    model.GetAngles(&roll, nullptr, nullptr);
    EXPECT_EQ(roll.Get(AngleRadian, false), 0.0);
}

// With a length of 4 only the magic and version fit. Version 150 succeeds, the others fail with
// 22005, and no focal length or width is set in any case.
TEST(LegacyObliqueHeaderTest, HeaderEndingAfterTheVersionFailsOnlyAtTheTrailingWord) {
    const std::pair<int, std::int32_t> cases[] = {
        {150, 0}, {151, 22005}, {164, 22005}, {180, 22005}, {191, 22005}};
    for (const auto& [version, code] : cases) {
        SCOPED_TRACE(version);
        QuorvImageData model = NewCamera();
        // The block holds the whole header; only the length says where it ends.
        const ReturnStatusPoolPtr status =
            ParseOblique(lf::MakeObliqueHeader(version, SampleValues()), model, 4u);
        EXPECT_EQ(status.Code(), code);
        EXPECT_EQ(model.GetFocalLength(), 0.0) << "the record failed silently";
        EXPECT_EQ(model.GetWidth(), 0.0);
    }
}

// Dropping the last byte leaves the trailing word incomplete, giving 22005 with a nonzero inner
// code. The record and pairs before it were still read, so the width is 4000.
TEST(LegacyObliqueHeaderTest, HeaderCutInsideTheTrailingWordFailsWith22005) {
    const Bytes header = lf::MakeObliqueHeader(180, SampleValues());
    QuorvImageData model = NewCamera();
    const ReturnStatusPoolPtr status =
        ParseOblique(header, model, static_cast<std::uint32_t>(header.size() - 1));
    EXPECT_EQ(status.Code(), 22005);
    EXPECT_NE(status->inner.Code(), 0);
    EXPECT_DOUBLE_EQ(model.GetWidth(), 4000.0) << "everything before it was read";
}

// --- Header starts common to both kinds -------------------------------------------------------

struct StartCase {
    std::int16_t magic;
    int version;
    std::uint32_t length;
    std::int32_t code;
};

// Both kinds run the same cases. Lengths 0, 3, 513 and 0x7FFF give 22005. The other kind's magic,
// magic 0, and versions 149, 192, 0 and -180 give 22020.
TEST(LegacyHeaderStartTest, MagicVersionAndLengthAreChecked) {
    for (bool oblique : {true, false}) {
        const std::int16_t own = oblique ? lf::ObliqueMagic : lf::OrthoMagic;
        const std::int16_t other = oblique ? lf::OrthoMagic : lf::ObliqueMagic;
        const StartCase cases[] = {
            {own, 180, 0, 22005},      {own, 180, 3, 22005},  {other, 180, 4, 22020},
            {0, 180, 4, 22020},        {own, 149, 4, 22020},  {own, 192, 4, 22020},
            {own, 0, 4, 22020},        {own, -180, 4, 22020}, {own, 180, 513, 22005},
            {own, 180, 0x7FFF, 22005},
        };
        for (const StartCase& c : cases) {
            SCOPED_TRACE(testing::Message() << (oblique ? "oblique " : "ortho ") << c.magic << " "
                                            << c.version << " " << c.length);
            // Only the magic and version are built; the given length decides how far the parser
            // may read.
            const Bytes header = lf::MakeHeaderStart(c.magic, c.version);
            if (oblique) {
                QuorvImageData model = NewCamera();
                EXPECT_EQ(ParseOblique(header, model, c.length).Code(), c.code);
            } else {
                OrthoImageData model = NewOrtho();
                EXPECT_EQ(ParseOrtho(header, model, c.length).Code(), c.code);
            }
        }
    }
}

TEST(LegacyHeaderStartTest, MissingBlockFailsWith22005) {
    QuorvImageData camera = NewCamera();
    // A null block fails with 22005 even though the length of 40 is in range.
    EXPECT_EQ(ParseLegacyObliqueHeader(nullptr, 40, camera).Code(), 22005);
    OrthoImageData ortho = NewOrtho();
    EXPECT_EQ(ParseLegacyOrthoHeader(nullptr, 40, ortho).Code(), 22005);
}

// --- Ortho -----------------------------------------------------------------------------------

TEST(LegacyOrthoHeaderTest, CornerVersionsSetTheCornersAndAreRefused) {
    // Versions 150 and 163 use the corner layout, and the parse still returns 22020. The four
    // corners fill the footprint in the order upper left, upper right, lower right, lower left.
    // Both take-from-record flags stay false.
    const lf::OrthoCorners corners;
    for (int version : {150, 163}) {
        SCOPED_TRACE(version);
        OrthoImageData model = NewOrtho();
        EXPECT_EQ(ParseOrtho(lf::MakeOrthoHeader(version, corners), model).Code(), 22020);
        EXPECT_FALSE(model.GetTakeResolutionFromRecord());
        EXPECT_FALSE(model.GetTakeGeometryFromRecord());
        const auto& footprint = model.GetFootprint();
        ExpectLocation(footprint.GetVertexRef(0), corners.upperLeft, "upper left");
        ExpectLocation(footprint.GetVertexRef(1), corners.upperRight, "upper right");
        ExpectLocation(footprint.GetVertexRef(2), corners.lowerRight, "lower right");
        ExpectLocation(footprint.GetVertexRef(3), corners.lowerLeft, "lower left");
    }
}

TEST(LegacyOrthoHeaderTest, CornerThatCannotBeReadFailsWith22014) {
    const lf::OrthoCorners corners;
    OrthoImageData model = NewOrtho();
    // The magic, the version, two corners and half of the third.
    const ReturnStatusPoolPtr status =
        ParseOrtho(lf::MakeOrthoHeader(160, corners), model, 4u + 2 * 16 + 8);
    EXPECT_EQ(status.Code(), 22014);
    EXPECT_NE(status->inner.Code(), 0);
    // The second corner was set before the failure; the fourth stays at 0.
    ExpectLocation(model.GetFootprint().GetVertexRef(1), corners.upperRight, "read before");
    EXPECT_EQ(model.GetFootprint().GetVertexRef(3).x, 0.0) << "lower left not set";
}

// Versions 164 to 191 read the record, but only 176 onward return 0. Both take-from-record flags
// turn true. The footprint and bounding polygon come from the record's footprint. North-up is set
// again from false.
TEST(LegacyOrthoHeaderTest, RecordVersionsReadTheRecordAndAcceptFrom176) {
    const std::pair<int, std::int32_t> cases[] = {{164, 22020}, {170, 22020}, {175, 22020},
                                                  {176, 0},     {180, 0},     {191, 0}};
    lf::OrthoRecordValues values;
    values.imageData.resolution = 0.3;
    for (const auto& [version, code] : cases) {
        SCOPED_TRACE(version);
        OrthoImageData model = NewOrtho();
        // Cleared first so that true afterwards can only come from the parser.
        model.SetTakeResolutionFromRecord(false);
        model.SetTakeGeometryFromRecord(false);
        model.SetNorthUp(false);
        EXPECT_EQ(ParseOrtho(lf::MakeOrthoHeader(version, values), model).Code(), code);
        EXPECT_TRUE(model.GetTakeResolutionFromRecord());
        EXPECT_TRUE(model.GetTakeGeometryFromRecord());
        EXPECT_EQ(model.GetLegacyRecordOption(), 0);
        ExpectPolygon(model.GetFootprint(), values.imageData.footprint);
        ExpectPolygon(model.GetBoundingPolygon(), values.imageData.footprint);
        EXPECT_DOUBLE_EQ(model.GetStoredResolution(), 0.3);
        EXPECT_DOUBLE_EQ(model.GetWidth(), values.imageData.size.x);
        EXPECT_DOUBLE_EQ(model.GetHeight(), values.imageData.size.y);
        // The georeference was brought up to date from the corners.
        EXPECT_TRUE(model.IsNorthUp());
        EXPECT_GT(model.GetGroundPixelWidth(), 0.0);
    }
}

// Without its 4-byte trailing word an ortho header still succeeds with the record read. A length
// of 4 succeeds with nothing read, whereas the oblique parser gives 22005 for most versions at
// that length.
TEST(LegacyOrthoHeaderTest, MissingRecordAndTrailingWordAreNotLookedAt) {
    lf::OrthoRecordValues values;
    const Bytes header = lf::MakeOrthoHeader(180, values);
    OrthoImageData withoutWord = NewOrtho();
    EXPECT_TRUE(
        ParseOrtho(header, withoutWord, static_cast<std::uint32_t>(header.size() - 4)).IsSuccess());
    EXPECT_DOUBLE_EQ(withoutWord.GetWidth(), values.imageData.size.x);
    OrthoImageData empty = NewOrtho();
    EXPECT_TRUE(ParseOrtho(header, empty, 4u).IsSuccess());
    EXPECT_EQ(empty.GetWidth(), 0.0);
}

} // namespace
