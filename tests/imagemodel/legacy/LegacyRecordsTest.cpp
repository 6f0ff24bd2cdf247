/*
 * Tests ReadImageDataRecord, ReadQuorvImageDataRecord and ReadOrthoImageDataRecord against byte
 * records built by the legacyfiletest helpers and read through an in-memory stream. Each test
 * builds a record and wraps all of it, or a prefix, in a RecordStream. Where the outcome depends
 * on the target object's state, that state is preset before the read; afterwards the test checks
 * the assigned values and the stream position. Truncation tests cut a record at every length short
 * of its full size. They require outer code 21018 with a nonzero inner status, and the checked
 * fields must keep their prior values.
 */
#include "foundation/io/QuorMemory.h"
#include "imagemodel/legacy/LegacyHeader.h"
#include "tests/support/LegacyFileBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QVTImaging;
using legacyfiletest::Bytes;
using QuorvantelInternalUseOnlyTypes::ImageData;
using QuorvantelInternalUseOnlyTypes::OrthoImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
namespace lf = legacyfiletest;

namespace {

constexpr double Tolerance = 1e-12;

// A failed position query is recorded as a non-fatal failure and 0 is returned, so the caller's
// position comparison also fails instead of the test aborting.
std::uint32_t PositionOf(QuorIO::QuorIOBase& stream) {
    std::uint32_t position = 0;
    EXPECT_TRUE(stream.GetPosition(position).IsSuccess());
    return position;
}

// Checks only the first four vertices against the expected footprint; the vertex index is streamed
// into the failure message so a mismatch names the corner.
void ExpectPolygon(const GeometryObjects::GeoObject& polygon, const lf::Footprint& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(polygon.GetVertexRef(i).x, expected[i].x, Tolerance) << i;
        EXPECT_NEAR(polygon.GetVertexRef(i).y, expected[i].y, Tolerance) << i;
    }
}

// The first count bytes of a record over a read-only memory stream.
struct RecordStream {
    // bytes is declared before stream, so it is constructed first and the stream receives the data
    // of an already filled vector; reversing the two declarations would hand the stream the data
    // of a vector not yet constructed. The SetAccess status is discarded.
    RecordStream(const Bytes& record, std::size_t count)
        : bytes(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(count)),
          stream(bytes.data(), static_cast<std::uint32_t>(bytes.size())) {
        (void)stream.SetAccess(0);
    }
    explicit RecordStream(const Bytes& record) : RecordStream(record, record.size()) {}
    Bytes bytes;
    QuorIO::QuorMemory stream;
};

// --- Common image-data part -------------------------------------------------------------------

TEST(ImageDataRecordTest, OptionsDecideWhichFieldsAreRead) {
    // Covers all four option combinations; the trace prints them as two digits, e.g. 10 for
    // resolution on and geometry off.
    for (bool withResolution : {true, false}) {
        for (bool withGeometry : {true, false}) {
            SCOPED_TRACE(testing::Message() << withResolution << withGeometry);
            lf::ImageDataValues values;
            values.withResolution = withResolution;
            values.withGeometry = withGeometry;
            Bytes record = lf::MakeImageDataPart(values);
            lf::AppendDouble(record, 99.0); // what follows the record
            RecordStream in(record);
            ImageData data{GeoCoordSys(1)};
            data.SetTakeResolutionFromRecord(withResolution);
            data.SetTakeGeometryFromRecord(withGeometry);
            // Presets that must survive when the matching option is off.
            data.SetResolution(5.0);
            data.SetImageSize(XYPair<double>(7.0, 8.0));
            ASSERT_TRUE(ReadImageDataRecord(in.stream, data).IsSuccess());
            // The 8 bytes of the appended double must stay unread, so the reader has to stop
            // exactly at the end of the record.
            EXPECT_EQ(PositionOf(in.stream), record.size() - 8);
            // The footprint is checked in all four cases, so it is read whatever the options say.
            ExpectPolygon(data.GetFootprint(), values.footprint);
            // 0.25 and the 4000 x 3000 size are the builder's default values; with an option off,
            // the preset 5.0 or 7 x 8 remains.
            EXPECT_DOUBLE_EQ(data.GetStoredResolution(), withResolution ? 0.25 : 5.0);
            EXPECT_DOUBLE_EQ(data.GetWidth(), withGeometry ? 4000.0 : 7.0);
            EXPECT_DOUBLE_EQ(data.GetHeight(), withGeometry ? 3000.0 : 8.0);
        }
    }
}

TEST(ImageDataRecordTest, ShortRecordFailsWith21018AndChangesNothing) {
    const Bytes record = lf::MakeImageDataPart({});
    // Every prefix is tried, from 0 bytes up to one byte short of the full record.
    for (std::size_t count = 0; count < record.size(); ++count) {
        SCOPED_TRACE(count);
        RecordStream in(record, count);
        ImageData data{GeoCoordSys(1)};
        data.SetResolution(5.0);
        data.SetImageSize(XYPair<double>(7.0, 8.0));
        // The cause travels in inner under outer code 21018; the preset resolution and width and
        // the zero first vertex show the checked fields are untouched by a failed read.
        const ReturnStatusPoolPtr status = ReadImageDataRecord(in.stream, data);
        EXPECT_EQ(status.Code(), 21018);
        EXPECT_NE(status->inner.Code(), 0);
        EXPECT_EQ(data.GetFootprint().GetVertexRef(0).x, 0.0);
        EXPECT_DOUBLE_EQ(data.GetStoredResolution(), 5.0);
        EXPECT_DOUBLE_EQ(data.GetWidth(), 7.0);
    }
}

// --- Oblique record ---------------------------------------------------------------------------

QuorvImageData CameraWithLayoutOf(int version) {
    // Sets the seven legacy options to the layout the builder uses for this version, so the reader
    // expects exactly the fields the record holds; index i receives options[i].
    QuorvImageData data{GeoCoordSys(1)};
    const lf::ObliqueLayout layout = lf::ObliqueLayoutFor(version);
    const bool options[7] = {layout.imageDataPart, layout.flagsWord,      layout.modelByte,
                             layout.elevation,     layout.innerFootprint, layout.lensModel,
                             layout.footprintByte};
    for (int i = 0; i < 7; ++i)
        data.SetLegacyOption(i, options[i]);
    return data;
}

TEST(QuorvImageDataRecordTest, EachLayoutIsReadToItsEnd) {
    // One version per layout; success plus a position equal to the record size shows every field
    // was consumed, and 50 is the builder's default focal length.
    for (int version : {150, 168, 173, 188, 191}) {
        SCOPED_TRACE(version);
        const Bytes record = lf::MakeObliqueRecord(version, {});
        RecordStream in(record);
        QuorvImageData data = CameraWithLayoutOf(version);
        ASSERT_TRUE(ReadQuorvImageDataRecord(in.stream, data).IsSuccess());
        EXPECT_EQ(PositionOf(in.stream), record.size());
        EXPECT_DOUBLE_EQ(data.GetFocalLength(), 50.0);
    }
}

TEST(QuorvImageDataRecordTest, CommonPartValuesAreAssigned) {
    lf::ObliqueRecordValues values;
    // Version 180 is read with its own layout; the common part's footprint, resolution and size
    // must land on the camera.
    const Bytes record = lf::MakeObliqueRecord(180, values);
    RecordStream in(record);
    QuorvImageData data = CameraWithLayoutOf(180);
    ASSERT_TRUE(ReadQuorvImageDataRecord(in.stream, data).IsSuccess());
    ExpectPolygon(data.GetFootprint(), values.imageData.footprint);
    EXPECT_DOUBLE_EQ(data.GetStoredResolution(), values.imageData.resolution);
    EXPECT_DOUBLE_EQ(data.GetWidth(), values.imageData.size.x);
    EXPECT_DOUBLE_EQ(data.GetHeight(), values.imageData.size.y);
}

TEST(QuorvImageDataRecordTest, ShortRecordFailsWith21018AndChangesNothing) {
    // Each version is cut at every byte, so cuts fall both in the common part and in the camera
    // fields.
    for (int version : {150, 180, 189, 191}) {
        const Bytes record = lf::MakeObliqueRecord(version, {});
        for (std::size_t count = 0; count < record.size(); ++count) {
            SCOPED_TRACE(testing::Message() << version << " cut at " << count);
            RecordStream in(record, count);
            QuorvImageData data = CameraWithLayoutOf(version);
            const ReturnStatusPoolPtr status = ReadQuorvImageDataRecord(in.stream, data);
            ASSERT_EQ(status.Code(), 21018);
            // A failure of the common part is not wrapped a second time.
            EXPECT_NE(status->inner.Code(), 0);
            EXPECT_NE(status->inner.Code(), 21018);
            // Each checked field keeps the value of a freshly built camera.
            EXPECT_EQ(data.GetFlags(), QuorvImageData::DefaultFlags);
            EXPECT_EQ(data.GetCameraLocation().x, 0.0);
            EXPECT_EQ(data.GetAltitude(), 0.0);
            EXPECT_EQ(data.GetFocalLength(), 0.0);
            EXPECT_EQ(data.GetFootprint().GetVertexRef(0).x, 0.0);
            EXPECT_EQ(data.GetWidth(), 0.0);
            EXPECT_EQ(data.GetStoredResolution(), 0.0);
        }
    }
}

// --- Ortho record -----------------------------------------------------------------------------

TEST(OrthoImageDataRecordTest, WithTheOptionBoundsAndHeightAreRead) {
    lf::OrthoRecordValues values;
    values.withBounds = true;
    values.heightOverGround = 812.5;
    const Bytes record = lf::MakeOrthoRecord(values);
    RecordStream in(record);
    OrthoImageData data{GeoCoordSys(1)};
    // Precondition: a new ortho object starts with option 1, under which bounds and height come
    // from the record.
    ASSERT_EQ(data.GetLegacyRecordOption(), 1);
    ASSERT_TRUE(ReadOrthoImageDataRecord(in.stream, data).IsSuccess());
    EXPECT_EQ(PositionOf(in.stream), record.size());
    ExpectPolygon(data.GetFootprint(), values.imageData.footprint);
    ExpectPolygon(data.GetBoundingPolygon(), values.bounds);
    EXPECT_DOUBLE_EQ(data.GetHeightOverGround(), 812.5);
    // The default bounds are not decoded as a projection, unlike the polygon in the next test; the
    // ground pixel width is only required to be positive.
    EXPECT_FALSE(data.IsProjected());
    EXPECT_GT(data.GetGroundPixelWidth(), 0.0);
}

TEST(OrthoImageDataRecordTest, ProjectionPolygonIsDecoded) {
    lf::OrthoRecordValues values;
    values.withBounds = true;
    // The checks take origin X 500000 from the first vertex and projected pixel Y -0.5 from the
    // third.
    values.bounds = {Location(500000.0, 5000000.0), Location(100.0, 0.0), Location(0.5, -0.5),
                     Location(0.0, 0.0)};
    const Bytes record = lf::MakeOrthoRecord(values);
    RecordStream in(record);
    OrthoImageData data{GeoCoordSys(1)};
    ASSERT_TRUE(ReadOrthoImageDataRecord(in.stream, data).IsSuccess());
    EXPECT_TRUE(data.IsProjected());
    EXPECT_TRUE(data.HasPixelSizes());
    EXPECT_DOUBLE_EQ(data.GetOriginX(), 500000.0);
    EXPECT_DOUBLE_EQ(data.GetProjectedPixelY(), -0.5);
}

TEST(OrthoImageDataRecordTest, WithoutTheOptionTheFootprintBoundsTheImage) {
    lf::OrthoRecordValues values;
    const Bytes record = lf::MakeOrthoRecord(values);
    RecordStream in(record);
    OrthoImageData data{GeoCoordSys(1)};
    // With option 0 the bounding polygon is taken from the footprint, and the preset height of 3.0
    // is left as it was.
    data.SetLegacyRecordOption(0);
    data.SetHeightOverGround(3.0);
    ASSERT_TRUE(ReadOrthoImageDataRecord(in.stream, data).IsSuccess());
    EXPECT_EQ(PositionOf(in.stream), record.size());
    ExpectPolygon(data.GetBoundingPolygon(), values.imageData.footprint);
    EXPECT_DOUBLE_EQ(data.GetHeightOverGround(), 3.0);
}

TEST(OrthoImageDataRecordTest, ShortRecordFailsWith21018AndChangesNothing) {
    lf::OrthoRecordValues values;
    // With bounds present, cuts fall both in the common part and in the bounds.
    values.withBounds = true;
    const Bytes record = lf::MakeOrthoRecord(values);
    for (std::size_t count = 0; count < record.size(); ++count) {
        SCOPED_TRACE(count);
        RecordStream in(record, count);
        OrthoImageData data{GeoCoordSys(1)};
        const ReturnStatusPoolPtr status = ReadOrthoImageDataRecord(in.stream, data);
        ASSERT_EQ(status.Code(), 21018);
        // Bounds that cannot be read are wrapped; the common part's failure comes as it was.
        EXPECT_NE(status->inner.Code(), 0);
        EXPECT_NE(status->inner.Code(), 21018);
        EXPECT_EQ(data.GetFootprint().GetVertexRef(0).x, 0.0);
        EXPECT_EQ(data.GetBoundingPolygon().GetVertexRef(0).x, 0.0);
        EXPECT_EQ(data.GetWidth(), 0.0);
    }
}

} // namespace
