/*
 * Builds catalogue records in memory with the index builder, reads them back, and checks every
 * field, the conversion of NaN angles and ANSI-code-page text, failures on truncated or over-long
 * data, and footprint tests. Records lie at multiples of CatalogRecordSize, and a read leaves the
 * stream one record size on. The kind comes from the type word; reading one kind leaves the fields
 * of other kinds as earlier reads set them, and a point search that skips records with
 * PassOverImageRecord must restore that state through PassedOverNumbers and ApplyPassedOver before
 * its next full read. A failed read names the field in its status and leaves the record unchanged.
 */
#include "search/catalogue/ImageCatalogRecord.h"

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/measures/TypesMessages.h"
#include "tests/support/MetaDataIndexBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using metadataindex::Bytes;
using metadataindex::ImageRecord;
using metadataindex::IndexRecord;
using metadataindex::LinkRecord;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

Bytes RecordBytes(const IndexRecord& record) {
    Bytes bytes;
    // Writes the record at offset 0 of an empty buffer, so the bytes hold exactly one record.
    metadataindex::WriteRecord(bytes, 0, record);
    return bytes;
}

Bytes RecordsBytes(const std::vector<IndexRecord>& records) {
    Bytes bytes;
    for (std::size_t i = 0; i < records.size(); ++i)
        metadataindex::WriteRecord(bytes, i * CatalogRecordSize, records[i]);
    return bytes;
}

IndexRecord FullOblique() {
    // Every field gets its own value so each can be matched after the read; the shot polygon comes
    // from the two corners (-1.5, 0.7) and (-1.49, 0.69).
    IndexRecord r = ImageRecord(0x0202, "N_0001.KVQ", -1.5, 0.7, -1.49, 0.69);
    r.altitude = 1200.5;
    r.elevation = 210.25;
    r.bearing = 0.5;
    r.pitch = 0.6;
    r.roll = -0.01;
    r.cameraLocation = Location(-1.495, 0.68);
    r.focalLength = 105.0;
    r.focalPlane = XYPair<double>(36.0, 24.0);
    r.cameraUsed = "Cam9";
    r.width = 4008;
    r.height = 2672;
    r.pixelSize = 0.12;
    r.flightDate = 20230412;
    r.processingDate = 20230501;
    r.projectName = "Project";
    r.collectionName = "Collection";
    r.county = "County";
    r.municipality = "Town";
    r.shotResolution = "Neighborhood";
    r.propertyType = "Residential";
    r.shotDescription = "A shot";
    r.imageExt = "jpg";
    r.rpl = "R1";
    return r;
}

ReturnStatusPoolPtr Read(Bytes& bytes, ImageCatalogRecord& record, std::uint32_t* end = nullptr) {
    // The status comes from ReadImageCatalogRecord; when end is given it receives the stream
    // position afterwards, letting tests check how many bytes one record consumed.
    auto stream = imagefiletest::ReadStreamOver(bytes);
    RecordReader reader(stream.get());
    auto status = ReadImageCatalogRecord(reader, record);
    if (end != nullptr)
        (void)stream->GetPosition(*end);
    return status;
}

std::wstring FailedField(const ReturnStatusPoolPtr& status) {
    // A failed read names its field in argument1's text; success or a missing text gives an empty
    // string, which matches no expected field name.
    if (status.IsSuccess() || status->argument1.text == nullptr)
        return L"";
    return status->argument1.text;
}

TEST(ImageCatalogRecordTest, ConstructorLeavesEverythingEmpty) {
    ImageCatalogRecord record;
    EXPECT_TRUE(record.image_name.empty());
    EXPECT_EQ(record.type, 0u);
    // The default box is inverted, min x 1 above max x 0, so it holds nothing until a read sets
    // it.
    EXPECT_EQ(record.bounding_box.min.x, 1.0);
    EXPECT_EQ(record.bounding_box.max.x, 0.0);
    EXPECT_EQ(record.camera_bearing.Get(AngleRadian, false), 0.0);
}

TEST(ImageCatalogRecordTest, ObliqueRecordIsReadFieldByField) {
    Bytes bytes = RecordBytes(FullOblique());
    ImageCatalogRecord record;
    std::uint32_t end = 0;
    ASSERT_TRUE(Read(bytes, record, &end).IsSuccess());
    // Reading one record leaves the stream exactly one record size in.
    EXPECT_EQ(end, CatalogRecordSize);
    EXPECT_EQ(record.type, 0x0202u);
    EXPECT_EQ(record.GetKind(), CatalogObliqueRecord);
    EXPECT_EQ(record.shotPolygon.GetVertexRef(0).x, -1.5);
    EXPECT_EQ(record.shotPolygon.GetVertexRef(0).y, 0.7);
    EXPECT_EQ(record.shotPolygon.GetVertexRef(2).x, -1.49);
    EXPECT_EQ(record.shotPolygon.GetVertexRef(2).y, 0.69);
    EXPECT_EQ(record.altitude.Get(0), 1200.5);
    // Altitude carries no unit, whereas pixel size is read in metres.
    EXPECT_EQ(record.altitude.GetUnit(), LengthNone);
    EXPECT_EQ(record.elevation.Get(0), 210.25);
    // Angles are compared to within a few units in the last place, not exactly.
    EXPECT_DOUBLE_EQ(record.camera_bearing.Get(AngleRadian, false), 0.5);
    EXPECT_DOUBLE_EQ(record.pitch_angle.Get(AngleRadian, false), 0.6);
    EXPECT_DOUBLE_EQ(record.roll_angle.Get(AngleRadian, false), -0.01);
    EXPECT_EQ(record.camera_location.x, -1.495);
    EXPECT_EQ(record.camera_location.y, 0.68);
    EXPECT_EQ(record.focal_length, 105.0);
    EXPECT_EQ(record.focal_plane.x, 36.0);
    EXPECT_EQ(record.focal_plane.y, 24.0);
    EXPECT_EQ(record.camera_used, L"Cam9");
    EXPECT_EQ(record.image_width, 4008u);
    EXPECT_EQ(record.image_height, 2672u);
    EXPECT_EQ(record.pixel_size.Get(LengthMetre), 0.12);
    EXPECT_EQ(record.pixel_size.GetUnit(), LengthMetre);
    EXPECT_EQ(record.flight_date, 20230412);
    EXPECT_EQ(record.processing_date, 20230501);
    EXPECT_EQ(record.image_name, L"N_0001.KVQ");
    EXPECT_EQ(record.project_name, L"Project");
    EXPECT_EQ(record.collection_name, L"Collection");
    EXPECT_EQ(record.county, L"County");
    EXPECT_EQ(record.municipality, L"Town");
    EXPECT_EQ(record.shot_resolution, L"Neighborhood");
    EXPECT_EQ(record.property_type, L"Residential");
    EXPECT_EQ(record.shot_description, L"A shot");
    EXPECT_EQ(record.image_ext, L"jpg");
    EXPECT_EQ(record.RPL, L"R1");
}

TEST(ImageCatalogRecordTest, OrthoRecordKeepsItsWholeTypeWord) {
    IndexRecord r = ImageRecord(0x103, "O_1.KVO", -1.5, 0.7, -1.49, 0.69);
    r.orthoPixelWidth = 0.3;
    r.orthoPixelHeight = 0.25;
    r.bearing = NaN;
    Bytes bytes = RecordBytes(r);
    ImageCatalogRecord record;
    ASSERT_TRUE(Read(bytes, record).IsSuccess());
    // The whole type word 0x103 is kept, while GetKind still classifies the record as ortho.
    EXPECT_EQ(record.type, 0x103u);
    EXPECT_EQ(record.GetKind(), CatalogOrthoRecord);
    EXPECT_EQ(record.ortho_pixel_width.Get(0), 0.3);
    EXPECT_EQ(record.ortho_pixel_height.Get(0), 0.25);
    // A NaN bearing in the bytes reads as 0.
    EXPECT_EQ(record.camera_bearing.Get(AngleRadian, false), 0.0);
    // The box is built from the corners, taking the smaller and larger of each coordinate: min
    // (-1.5, 0.69), max (-1.49, 0.7).
    EXPECT_EQ(record.bounding_box.min, Location(-1.5, 0.69));
    EXPECT_EQ(record.bounding_box.max, Location(-1.49, 0.7));
    EXPECT_EQ(record.image_name, L"O_1.KVO");
    EXPECT_EQ(record.image_width, 4000u);
}

TEST(ImageCatalogRecordTest, LinkRecordReadsPathAndBox) {
    Bytes bytes =
        RecordBytes(LinkRecord("sub\\Index.dat", Location(-1.5, 0.7), Location(-1.4, 0.6)));
    ImageCatalogRecord record;
    ASSERT_TRUE(Read(bytes, record).IsSuccess());
    EXPECT_TRUE(record.IsLink());
    // A link carries a path, and its box is normalised from the two given corners like an image's.
    EXPECT_EQ(record.path, L"sub\\Index.dat");
    EXPECT_EQ(record.bounding_box.min, Location(-1.5, 0.6));
    EXPECT_EQ(record.bounding_box.max, Location(-1.4, 0.7));
}

TEST(ImageCatalogRecordTest, NanAnglesReadAsZero) {
    IndexRecord r = FullOblique();
    r.bearing = NaN;
    r.pitch = NaN;
    r.roll = NaN;
    r.altitude = NaN;
    Bytes bytes = RecordBytes(r);
    ImageCatalogRecord record;
    ASSERT_TRUE(Read(bytes, record).IsSuccess());
    EXPECT_EQ(record.camera_bearing.Get(AngleRadian, false), 0.0);
    EXPECT_EQ(record.pitch_angle.Get(AngleRadian, false), 0.0);
    EXPECT_EQ(record.roll_angle.Get(AngleRadian, false), 0.0);
    // NaN angles become 0, but a NaN altitude stays NaN.
    EXPECT_TRUE(std::isnan(record.altitude.Get(0)));
}

TEST(ImageCatalogRecordTest, FullWidthNameHasNoNul) {
    IndexRecord r = FullOblique();
    r.imageName = std::string(48, 'a');
    r.projectName = "P";
    Bytes bytes = RecordBytes(r);
    ImageCatalogRecord record;
    ASSERT_TRUE(Read(bytes, record).IsSuccess());
    // A 48-character name fills its field with no NUL; reading stops at the field's end, so the
    // following project name does not run into it.
    EXPECT_EQ(record.image_name, std::wstring(48, L'a'));
    EXPECT_EQ(record.project_name, L"P");
}

TEST(ImageCatalogRecordTest, TextIsInTheAnsiCodePage) {
    IndexRecord r = FullOblique();
    r.county = "Sa\xEFnt \x80";
    Bytes bytes = RecordBytes(r);
    ImageCatalogRecord record;
    ASSERT_TRUE(Read(bytes, record).IsSuccess());
    // Text bytes are converted through the ANSI code page, so bytes above 0x7F become the wide
    // characters expected here rather than being widened one to one.
    EXPECT_EQ(record.county, L"Sa\u00EFnt \u20AC");
}

TEST(ImageCatalogRecordTest, UnknownKindReadsPolygonAndTypeOnly) {
    Bytes first = RecordBytes(FullOblique());
    ImageCatalogRecord record;
    // A full oblique read first fills the record, so the fields kept from it can be seen after the
    // unknown kind.
    ASSERT_TRUE(Read(first, record).IsSuccess());
    IndexRecord r = ImageRecord(7, "X.KVQ", 1.0, 2.0, 3.0, 4.0);
    Bytes bytes = RecordBytes(r);
    std::uint32_t end = 0;
    ASSERT_TRUE(Read(bytes, record, &end).IsSuccess());
    // For type 7 only type and polygon change, the other fields keep the earlier record's values,
    // and the reader still advances one whole record.
    EXPECT_EQ(end, CatalogRecordSize);
    EXPECT_EQ(record.type, 7u);
    EXPECT_EQ(record.shotPolygon.GetVertexRef(0), Location(1.0, 2.0));
    EXPECT_EQ(record.image_name, L"N_0001.KVQ");
    EXPECT_EQ(record.focal_length, 105.0);
}

TEST(ImageCatalogRecordTest, FieldsOfOtherKindsKeepEarlierValues) {
    IndexRecord ortho = ImageRecord(3, "O.KVO", -1.5, 0.7, -1.49, 0.69);
    Bytes bytes = RecordsBytes({ortho, FullOblique()});
    auto stream = imagefiletest::ReadStreamOver(bytes);
    MetaDataFileHit hit;
    // Both records go into one hit: the ortho sets the bounding box, and the oblique read after it
    // does not touch the box.
    ASSERT_TRUE(ReadMetaDataFileHit(*stream, hit).IsSuccess());
    ASSERT_TRUE(ReadMetaDataFileHit(*stream, hit).IsSuccess());
    EXPECT_EQ(hit.image_name, L"N_0001.KVQ");
    EXPECT_EQ(hit.bounding_box.min, Location(-1.5, 0.69));
}

TEST(ImageCatalogRecordTest, LongLinkPathStillReadsAndNextRecordFollowsAt675) {
    const std::string longPath(600, 'p');
    IndexRecord link = LinkRecord(longPath, Location(-1.5, 0.7), Location(-1.4, 0.6));
    Bytes bytes = RecordsBytes({link, FullOblique()});
    // The link's tail lies inside the next record: write it last, as the reader sees it.
    Bytes linkOnly = RecordBytes(link);
    auto stream = imagefiletest::ReadStreamOver(bytes);
    MetaDataFileHit hit;
    ASSERT_TRUE(ReadMetaDataFileHit(*stream, hit).IsSuccess());
    EXPECT_EQ(hit.path.size(), 600u);
    // Only the first 603 - 72 = 531 characters are compared: the span the test treats as lying
    // inside the link's own record.
    EXPECT_EQ(hit.path.substr(0, 603 - 72), std::wstring(603 - 72, L'p'));
    std::uint32_t position = 0;
    ASSERT_TRUE(stream->GetPosition(position).IsSuccess());
    // However long the path, the stream is left at one record size, so the next record is read
    // from its own start.
    EXPECT_EQ(position, CatalogRecordSize);
    ASSERT_TRUE(ReadMetaDataFileHit(*stream, hit).IsSuccess());
    EXPECT_EQ(hit.image_name, L"N_0001.KVQ");

    ImageCatalogRecord alone;
    // Reading the link alone yields all 600 characters and then the box that follows them.
    ASSERT_TRUE(Read(linkOnly, alone).IsSuccess());
    EXPECT_EQ(alone.path, std::wstring(600, L'p'));
    EXPECT_EQ(alone.bounding_box.max, Location(-1.4, 0.7));
}

TEST(ImageCatalogRecordTest, PathCountAboveTheCapFails) {
    Bytes bytes = RecordBytes(LinkRecord("abc", Location(-1.5, 0.7), Location(-1.4, 0.6)));
    const std::uint32_t count = MaxStringRecordCount + 1;
    // The four bytes at offset 68 are read as the path's character count; one over
    // MaxStringRecordCount fails naming path and leaves path empty.
    std::memcpy(&bytes[68], &count, 4);
    ImageCatalogRecord record;
    auto status = Read(bytes, record);
    EXPECT_EQ(status.Code(), QVTTypes::MetaDataReadFailed);
    EXPECT_EQ(FailedField(status), L"path");
    EXPECT_TRUE(record.path.empty());
}

TEST(ImageCatalogRecordTest, PathCountBeyondTheFileFailsWithoutReadingIt) {
    Bytes bytes = RecordBytes(LinkRecord("abc", Location(-1.5, 0.7), Location(-1.4, 0.6)));
    const std::uint32_t count = MaxStringRecordCount;
    // A count exactly at the cap passes that check but runs beyond the buffer, so the read must
    // fail before taking the characters.
    std::memcpy(&bytes[68], &count, 4);
    ImageCatalogRecord record;
    auto status = Read(bytes, record);
    EXPECT_EQ(status.Code(), QVTTypes::MetaDataReadFailed);
    EXPECT_EQ(FailedField(status), L"path");
}

struct TruncationCase {
    // type picks the record written, length is how many bytes are kept, and field is the name the
    // failure must report.
    std::uint32_t type;
    std::size_t length;
    const wchar_t* field;
};

class TruncatedRecordTest : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(TruncatedRecordTest, FailsNamingTheFieldAndKeepsTheRecord) {
    const TruncationCase& c = GetParam();
    // A low type byte of 1 selects a link record, anything else the full oblique one; the case's
    // type then overwrites the written type.
    IndexRecord r = (c.type & 0xFF) == 1
                        ? LinkRecord("sub\\a.dat", Location(-1.5, 0.7), Location(-1.4, 0.6))
                        : FullOblique();
    r.type = c.type;
    Bytes bytes = RecordBytes(r);
    // Cutting the buffer at length makes the read run out inside the named field.
    bytes.resize(c.length);
    ImageCatalogRecord record;
    // Sentinel values show that a failed read leaves the record exactly as it was.
    record.image_name = L"kept";
    record.type = 99;
    auto status = Read(bytes, record);
    ASSERT_FALSE(status.IsSuccess());
    EXPECT_EQ(status.Code(), QVTTypes::MetaDataReadFailed);
    EXPECT_EQ(status->message, L"Unable to read the meta data.");
    EXPECT_EQ(FailedField(status), c.field);
    EXPECT_EQ(record.image_name, L"kept");
    EXPECT_EQ(record.type, 99u);
}

// Each length ends inside a different field of the written layout; lengths 0 and 30 both fail in
// the polygon, and 70 and 75 both in the link path.
INSTANTIATE_TEST_SUITE_P(
    EveryField, TruncatedRecordTest,
    ::testing::Values(
        TruncationCase{2, 0, L"shot_polygon"}, TruncationCase{2, 30, L"shot_polygon"},
        TruncationCase{2, 66, L"type"}, TruncationCase{2, 70, L"altutide"},
        TruncationCase{2, 80, L"elevation"}, TruncationCase{2, 88, L"camera_bearing"},
        TruncationCase{2, 96, L"pitch_angle"}, TruncationCase{2, 104, L"roll_angle"},
        TruncationCase{2, 120, L"camera_location"}, TruncationCase{2, 130, L"focal_length"},
        TruncationCase{2, 140, L"focal_plane"}, TruncationCase{2, 150, L"camera_used"},
        TruncationCase{2, 166, L"image_width"}, TruncationCase{2, 170, L"image_height"},
        TruncationCase{2, 176, L"pixel_size"}, TruncationCase{2, 182, L"flight_date"},
        TruncationCase{2, 186, L"processing_date"}, TruncationCase{2, 200, L"image_name"},
        TruncationCase{2, 240, L"project_name"}, TruncationCase{2, 260, L"collection_name"},
        TruncationCase{2, 290, L"county"}, TruncationCase{2, 310, L"municipality"},
        TruncationCase{2, 340, L"shot_resolution"}, TruncationCase{2, 360, L"property_type"},
        TruncationCase{2, 400, L"shot_description"}, TruncationCase{2, 640, L"image_ext"},
        TruncationCase{2, 660, L"RPL"}, TruncationCase{3, 96, L"ortho_pixel_width"},
        TruncationCase{3, 104, L"ortho_pixel_height"}, TruncationCase{3, 130, L"bounding_box"},
        TruncationCase{3, 650, L"RPL"}, TruncationCase{1, 70, L"path"},
        TruncationCase{1, 75, L"path"}, TruncationCase{1, 90, L"bounding_box"}));

TEST(ImageCatalogRecordTest, ShortRecordWhoseFieldsAllFitReads) {
    Bytes bytes = RecordBytes(FullOblique());
    // 667 bytes still cover every field the reader takes, up to RPL, so a record shorter than
    // CatalogRecordSize reads when nothing it needs is cut.
    bytes.resize(667);
    ImageCatalogRecord record;
    EXPECT_TRUE(Read(bytes, record).IsSuccess());
    EXPECT_EQ(record.RPL, L"R1");
}

TEST(ImageCatalogRecordTest, LinkContainsPointsOnItsEdges) {
    ImageCatalogRecord record;
    record.type = 1;
    record.bounding_box = BoundingBox(Location(-1.5, 0.6), Location(-1.4, 0.7));
    // The link's box includes its edges: the corner (-1.5, 0.7) counts as inside, while a NaN
    // coordinate fails every comparison and counts as outside.
    EXPECT_TRUE(record.ContainsGround(Location(-1.5, 0.7)));
    EXPECT_TRUE(record.ContainsGround(Location(-1.45, 0.65)));
    EXPECT_FALSE(record.ContainsGround(Location(-1.39, 0.65)));
    EXPECT_FALSE(record.ContainsGround(Location(NaN, 0.65)));
    // A query box touching the link's corner at (-1.5, 0.7) intersects; one ending at (-1.55,
    // 0.75) stays clear of it.
    EXPECT_TRUE(record.Intersects(Location(-1.6, 0.8), Location(-1.5, 0.7), false));
    EXPECT_FALSE(record.Intersects(Location(-1.6, 0.8), Location(-1.55, 0.75), true));
}

TEST(ImageCatalogRecordTest, ImageRecordTestsItsFootprint) {
    Bytes bytes = RecordBytes(FullOblique());
    ImageCatalogRecord record;
    (void)record.coordSys.SelectCoordSystem(0);
    ASSERT_TRUE(Read(bytes, record).IsSuccess());
    GeoCoordSys system;
    // The footprint test uses the record's coordinate system, so one is copied in after the read.
    ASSERT_TRUE(InitLatLonCoordSys(0, 0, 0, L"", system).IsSuccess());
    (void)record.coordSys.CopyCoordSystem(system);
    EXPECT_TRUE(record.ContainsGround(Location(-1.495, 0.695)));
    // (-1.48, 0.695) lies beyond the footprint's edge at -1.49.
    EXPECT_FALSE(record.ContainsGround(Location(-1.48, 0.695)));
    EXPECT_TRUE(record.Intersects(Location(-1.497, 0.698), Location(-1.493, 0.692), false));
    // A box crossing that edge out to -1.48 fails with false and passes with true; a box wholly
    // clear of the footprint fails even with true.
    EXPECT_FALSE(record.Intersects(Location(-1.497, 0.698), Location(-1.48, 0.692), false));
    EXPECT_TRUE(record.Intersects(Location(-1.497, 0.698), Location(-1.48, 0.692), true));
    EXPECT_FALSE(record.Intersects(Location(-1.47, 0.698), Location(-1.46, 0.692), true));
}

TEST(ImageCatalogRecordTest, NonFiniteFootprintMatchesNothing) {
    IndexRecord r = FullOblique();
    // NaN and infinite vertices, with the huge 1e308 values beside them, must make the footprint
    // match nothing rather than everything.
    r.polygon[1] = Location(NaN, 1e308);
    r.polygon[2] = Location(std::numeric_limits<double>::infinity(), -1e308);
    Bytes bytes = RecordBytes(r);
    ImageCatalogRecord record;
    ASSERT_TRUE(Read(bytes, record).IsSuccess());
    GeoCoordSys system;
    ASSERT_TRUE(InitLatLonCoordSys(0, 0, 0, L"", system).IsSuccess());
    (void)record.coordSys.CopyCoordSystem(system);
    EXPECT_FALSE(record.ContainsGround(Location(-1.495, 0.695)));
    EXPECT_FALSE(record.ContainsGround(Location(NaN, NaN)));
    EXPECT_FALSE(record.Intersects(Location(-1.497, 0.698), Location(-1.493, 0.692), false));
}

// A point search passes over only image records whose footprint cannot hold the point,
// whatever the footprint's shape; never a link.
TEST(ImageCatalogRecordTest, PassesOverOnlyImageFootprintsClearOfThePoint) {
    IndexRecord square = FullOblique(); // -1.5..-1.49 by 0.69..0.7
    IndexRecord tilted = FullOblique();
    tilted.type = 3;
    tilted.polygon = {Location(-1.5, 0.7), Location(-1.48, 0.71), Location(-1.47, 0.69),
                      Location(-1.49, 0.68)};
    IndexRecord link = LinkRecord("n\\index.dat", Location(-1.5, 0.7), Location(-1.49, 0.69));
    const double edgeNudge = 1e-14; // inside the on-edge tolerance
    // Points at the centre, on corners and edges, nudged just across edges, far off, NaN and huge,
    // so both decisions are exercised.
    const Location points[] = {
        {-1.495, 0.695},
        {-1.5, 0.7},
        {-1.49, 0.695},
        {-1.49 + edgeNudge, 0.695},
        {-1.5 - edgeNudge, 0.69},
        {-1.48, 0.71},
        {-1.485, 0.7},
        {-1.4999, 0.7099},
        {-1.3, 0.695},
        {-1.495, 0.2},
        {-1.7, 0.9},
        {NaN, 0.695},
        {-1.495, 1e300},
    };
    GeoCoordSys system;
    ASSERT_TRUE(InitLatLonCoordSys(0, 0, 0, L"", system).IsSuccess());
    int passedOverCount = 0;
    for (const IndexRecord& source : {square, tilted, link}) {
        for (const Location& p : points) {
            SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << " type " << source.type);
            Bytes bytes = RecordBytes(source);
            MetaDataFileHit full;
            // The full read is the reference: whenever PassOverImageRecord skips the raw bytes,
            // the fully read record must not contain the point and must not be a link.
            ASSERT_TRUE(Read(bytes, full).IsSuccess());
            (void)full.coordSys.CopyCoordSystem(system);
            PassedOverNumbers pending;
            if (PassOverImageRecord(bytes.data(), p, pending)) {
                ++passedOverCount;
                EXPECT_FALSE(full.ContainsGround(p));
                EXPECT_FALSE(full.IsLink());
            }
        }
    }
    // At least eight skips show the pass-over really passes over records rather than never
    // skipping.
    EXPECT_GE(passedOverCount, 8);
}

// A record read after passed-over records holds what it would after full reads of them: the
// fields its own kind does not carry come from the last record of the other kind.
TEST(ImageCatalogRecordTest, PassedOverRecordsLeaveTheirOwnKindsFields) {
    IndexRecord farOrtho = ImageRecord(3, "O.KVO", -1.2, 0.5, -1.19, 0.49);
    farOrtho.orthoPixelWidth = 0.3;
    farOrtho.orthoPixelHeight = 0.4;
    IndexRecord farOblique = FullOblique();
    farOblique.polygon = farOrtho.polygon;
    farOblique.pitch = 0.9;
    farOblique.cameraLocation = Location(-1.2, 0.5);
    IndexRecord nearOblique = FullOblique();
    IndexRecord nearOrtho = ImageRecord(3, "N.KVO", -1.5, 0.7, -1.49, 0.69);
    // Only records 2 and 4 lie at the search point; the far ones around them carry different
    // pitch, camera location and ortho pixel sizes.
    Bytes bytes = RecordsBytes({farOblique, farOrtho, nearOblique, farOblique, nearOrtho});
    const Location point(-1.495, 0.695);
    auto fullStream = imagefiletest::ReadStreamOver(bytes);
    auto nearStream = imagefiletest::ReadStreamOver(bytes);
    MetaDataFileHit full;
    MetaDataFileHit near;
    PassedOverNumbers pending;
    int hits = 0;
    for (std::uint32_t i = 0; i < 5; ++i) {
        ASSERT_TRUE(ReadMetaDataFileHit(*fullStream, full).IsSuccess());
        // Skipped records leave their own-kind fields in pending, which ApplyPassedOver later
        // copies into near.
        if (PassOverImageRecord(bytes.data() + i * CatalogRecordSize, point, pending))
            continue;
        // Applying before the read lets the kept record's own fields overwrite what came from
        // pending, matching the order of full reads.
        ApplyPassedOver(pending, near);
        // The near stream seeks to the kept record, so its reads jump over the skipped ones.
        ASSERT_TRUE(nearStream->Seek(QuorIO::SeekBegin, i * CatalogRecordSize).IsSuccess());
        ASSERT_TRUE(ReadMetaDataFileHit(*nearStream, near).IsSuccess());
        ++hits;
        SCOPED_TRACE(i);
        EXPECT_EQ(near.bounding_box.min, full.bounding_box.min);
        EXPECT_EQ(near.bounding_box.max, full.bounding_box.max);
        EXPECT_EQ(near.ortho_pixel_width.Get(LengthNone), full.ortho_pixel_width.Get(LengthNone));
        EXPECT_EQ(near.ortho_pixel_height.Get(LengthNone), full.ortho_pixel_height.Get(LengthNone));
        EXPECT_EQ(near.pitch_angle.Get(AngleRadian, false),
                  full.pitch_angle.Get(AngleRadian, false));
        EXPECT_EQ(near.camera_location, full.camera_location);
        EXPECT_EQ(near.focal_length, full.focal_length);
        EXPECT_EQ(near.image_name, full.image_name);
    }
    // Only the two near records were read in full.
    EXPECT_EQ(hits, 2);
}

TEST(ImageCatalogRecordTest, AssignCopiesEveryField) {
    Bytes bytes = RecordBytes(FullOblique());
    MetaDataFileHit source;
    ASSERT_TRUE(Read(bytes, source).IsSuccess());
    ImageCatalogRecord copy;
    copy.Assign(source);
    EXPECT_EQ(copy.image_name, L"N_0001.KVQ");
    EXPECT_EQ(copy.type, 0x0202u);
    EXPECT_EQ(copy.pixel_size.Get(LengthMetre), 0.12);
    EXPECT_EQ(copy.shotPolygon.GetVertexRef(2), source.shotPolygon.GetVertexRef(2));
    EXPECT_DOUBLE_EQ(copy.pitch_angle.Get(AngleRadian, false), 0.6);
    // Assigning a record to itself leaves its fields intact.
    copy.Assign(copy);
    EXPECT_EQ(copy.RPL, L"R1");
}

TEST(ImageCatalogRecordTest, TruncateAtNulCutsAtTheFirstNul) {
    std::string text("ab\0cd", 5);
    // Cuts at the first NUL; a string without one stays whole.
    TruncateAtNul(text);
    EXPECT_EQ(text, "ab");
    std::string plain = "abc";
    TruncateAtNul(plain);
    EXPECT_EQ(plain, "abc");
}

} // namespace
