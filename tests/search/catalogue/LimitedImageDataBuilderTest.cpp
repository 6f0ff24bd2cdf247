/*
 * Checks the functions that turn an ImageCatalogRecord into an image model and into a
 * LimitedImageData. ObliqueRecord and OrthoRecord build records in the lat/lon system that
 * Geographic returns. ModelOf passes an oblique record through FillObliqueModel. The tests then
 * either compare the model's fields and camera kind with the record, or map a ground point through
 * BuildLimitedImageData and check the fractions, pixels and azimuth it writes. Failure cases check
 * that an unknown image name returns an error without touching the output, and that non-finite
 * record values still build.
 */
#include "search/catalogue/LimitedImageDataBuilder.h"

#include "foundation/geodesy/GeoCoordSys.h"
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/ortho/OrthoImageData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using QuorvantelInternalUseOnlyTypes::QuorvImageData;

// EXPECT_TRUE only records a failed initialisation, so a broken system shows up as a test failure
// while the caller still gets a value to use.
GeoCoordSys Geographic() {
    GeoCoordSys system;
    EXPECT_TRUE(InitLatLonCoordSys(0, 0, 0, L"", system).IsSuccess());
    return system;
}

// Every field the builders read is set here, so each test changes only what it needs. Type and
// pitch are parameters because together they pick the camera model. The image is 3600 by 2400
// pixels, so its centre pixel is (1800, 1200).
ImageCatalogRecord ObliqueRecord(std::uint32_t type, double pitch) {
    ImageCatalogRecord record;
    (void)record.coordSys.CopyCoordSystem(Geographic());
    record.type = type;
    // The .kvq name is accepted by BuildLimitedImageData; the failure test below changes only this
    // to .jpg and gets an error.
    record.image_name = L"N_0001.kvq";
    record.SetAltitude(0, 1000.0);
    record.SetElevation(0, 10.0);
    record.SetCameraBearing(0.4);
    record.SetPitchAngle(pitch);
    record.SetRollAngle(0.0);
    record.camera_location = Location(-1.4995, 0.6995);
    record.focal_length = 100.0;
    record.focal_plane = XYPair<double>(36.0, 24.0);
    record.image_width = 3600;
    record.image_height = 2400;
    record.SetPixelSize(LengthMetre, 0.1);
    return record;
}

// The model is built in the record's own coordinate system, so points from NormalizedToGround can
// go straight back into BuildLimitedImageData with record.coordSys.
QuorvImageData ModelOf(const ImageCatalogRecord& record) {
    QuorvImageData model(record.coordSys);
    FillObliqueModel(record, model);
    return model;
}

// One row of a parameter table: a record type and pitch go in, and the expected camera model kind
// comes out.
struct KindCase {
    std::uint32_t type;
    double pitch;
    QuorvantelInternalUseOnlyTypes::CameraModelKind kind;
};

class CameraKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(CameraKindTest, RecordKindChoosesTheCameraModel) {
    const KindCase& c = GetParam();
    EXPECT_EQ(ModelOf(ObliqueRecord(c.type, c.pitch)).GetCameraModelKind(), c.kind);
}

// The rows pin the choice of camera model. Type 2 stays nadir at pitch 0.2 whatever its sign and
// becomes single tilt at 0.5. Type 4 stays nadir even at 0.5. Type 5 gives the full model, and so
// does 0x0205.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CameraKindTest,
    ::testing::Values(KindCase{2, 0.2, QuorvantelInternalUseOnlyTypes::NadirCamera},
                      KindCase{2, -0.2, QuorvantelInternalUseOnlyTypes::NadirCamera},
                      KindCase{2, 0.5, QuorvantelInternalUseOnlyTypes::SingleTiltCamera},
                      KindCase{4, 0.5, QuorvantelInternalUseOnlyTypes::NadirCamera},
                      KindCase{5, 0.5, QuorvantelInternalUseOnlyTypes::FullModelCamera},
                      KindCase{0x0205, 0.5, QuorvantelInternalUseOnlyTypes::FullModelCamera}));

// Type 0x0205 gives the mount check a nonzero value: the model reports mount 0x200 and right
// mounting, while the kind table above still expects the full model for this type.
TEST(LimitedImageDataBuilderTest, ModelTakesTheRecordFields) {
    QuorvImageData model = ModelOf(ObliqueRecord(0x0205, 0.5));
    EXPECT_EQ(model.GetAltitude(), 1000.0);
    EXPECT_EQ(model.GetElevation(), 10.0);
    EXPECT_EQ(model.GetFocalLength(), 100.0);
    EXPECT_EQ(model.GetCameraLocation(), Location(-1.4995, 0.6995));
    // The stored resolution is the 0.1 metre pixel size set on the record.
    EXPECT_EQ(model.GetStoredResolution(), 0.1);
    EXPECT_EQ(model.GetImageSize(), XYPair<double>(3600.0, 2400.0));
    EXPECT_EQ(model.GetCameraMount(), 0x200u);
    EXPECT_TRUE(model.IsRightMounted());
}

class ObliqueCentreTest : public ::testing::TestWithParam<KindCase> {};

// Normalized (0, 0) is the image centre. Projecting it to the ground and feeding that point to the
// builder must give fractions of 0.5 and pixel (1800, 1200), half of 3600 by 2400. The tolerances
// allow for the round trip.
TEST_P(ObliqueCentreTest, ImageCentreGivesHalfFractionsAndTheBearing) {
    const KindCase& c = GetParam();
    const ImageCatalogRecord record = ObliqueRecord(c.type, c.pitch);
    const Location centre = ModelOf(record).NormalizedToGround(XYPair<double>(0.0, 0.0));
    QVTImaging::LimitedImageData out;
    ASSERT_TRUE(BuildLimitedImageData(record, centre, record.coordSys, out).IsSuccess());
    EXPECT_NEAR(out.GetLocationFraction().x, 0.5, 1e-4);
    EXPECT_NEAR(out.GetLocationFraction().y, 0.5, 1e-4);
    EXPECT_NEAR(out.GetLocationPixel().x, 1800.0, 0.5);
    EXPECT_NEAR(out.GetLocationPixel().y, 1200.0, 0.5);
    EXPECT_EQ(out.GetReferencePixel(), XYPair<double>(1800.0, 1800.0));
    // The shot azimuth must equal the model's own bearing to within 1e-12, which leaves room only
    // for rounding.
    EXPECT_NEAR(out.GetShotAzimuth().Get(AngleRadian, false),
                ModelOf(record).GetBearing().Get(AngleRadian, false), 1e-12);
}

// Every camera kind from the table above appears here, so the centre round trip is checked through
// nadir, single-tilt and full models.
INSTANTIATE_TEST_SUITE_P(
    EveryCamera, ObliqueCentreTest,
    ::testing::Values(KindCase{2, 0.2, QuorvantelInternalUseOnlyTypes::NadirCamera},
                      KindCase{2, 0.7, QuorvantelInternalUseOnlyTypes::SingleTiltCamera},
                      KindCase{4, 0.1, QuorvantelInternalUseOnlyTypes::NadirCamera},
                      KindCase{5, 0.7, QuorvantelInternalUseOnlyTypes::FullModelCamera}));

// Record for the ortho tests: the box spans 0.01 on each axis, and ground pixels are 0.3 wide and
// 0.25 high, so width and height can be told apart.
ImageCatalogRecord OrthoRecord() {
    ImageCatalogRecord record;
    (void)record.coordSys.CopyCoordSystem(Geographic());
    record.type = 3;
    record.image_name = L"O_0001.KVO";
    record.SetAltitude(0, 500.0);
    // A bearing of 0 is what the ortho model reports as north up.
    record.SetCameraBearing(0.0);
    record.bounding_box = BoundingBox(Location(-1.5, 0.69), Location(-1.49, 0.7));
    record.SetOrthoPixelWidth(LengthMetre, 0.3);
    record.SetOrthoPixelHeight(LengthMetre, 0.25);
    record.image_width = 2000;
    record.image_height = 1500;
    record.SetPixelSize(LengthMetre, 0.3);
    return record;
}

TEST(LimitedImageDataBuilderTest, OrthoModelTakesTheRecordFields) {
    const ImageCatalogRecord record = OrthoRecord();
    QuorvantelInternalUseOnlyTypes::OrthoImageData model(record.coordSys);
    FillOrthoModel(record, model);
    EXPECT_TRUE(model.IsNorthUp());
    // Vertex 0 is the box minimum and vertex 2 the opposite corner, so the polygon starts at the
    // minimum and goes around the box.
    EXPECT_EQ(model.GetBoundingPolygon().GetVertexRef(0), Location(-1.5, 0.69));
    EXPECT_EQ(model.GetBoundingPolygon().GetVertexRef(2), Location(-1.49, 0.7));
    EXPECT_EQ(model.GetHeightOverGround(), 500.0);
    EXPECT_EQ(model.GetGroundPixelWidth(), 0.3);
    EXPECT_EQ(model.GetGroundPixelHeight(), 0.25);
    EXPECT_EQ(model.GetImageSize(), XYPair<double>(2000.0, 1500.0));
}

// The box minimum is where the fractions start, so both must come out as 0.
TEST(LimitedImageDataBuilderTest, OrthoBoxMinimumCornerGivesFractionZero) {
    const ImageCatalogRecord record = OrthoRecord();
    QVTImaging::LimitedImageData out;
    ASSERT_TRUE(
        BuildLimitedImageData(record, record.bounding_box.min, record.coordSys, out).IsSuccess());
    EXPECT_NEAR(out.GetLocationFraction().x, 0.0, 1e-9);
    EXPECT_NEAR(out.GetLocationFraction().y, 0.0, 1e-9);
}

TEST(LimitedImageDataBuilderTest, UnknownExtensionFailsAndLeavesTheOutput) {
    ImageCatalogRecord record = ObliqueRecord(2, 0.2);
    record.image_name = L"N_0001.jpg";
    QVTImaging::LimitedImageData out;
    // A value set before the call marks the output, so after the error the test can see it was
    // left alone.
    out.SetShotAzimuth(1.25);
    auto status = BuildLimitedImageData(record, Location(-1.4995, 0.6995), record.coordSys, out);
    EXPECT_EQ(status.Code(), 22003);
    EXPECT_EQ(out.GetShotAzimuth().Get(AngleRadian, false), 1.25);
}

// A NaN altitude, a near-maximum focal length, and a non-finite focal plane and camera location
// must still give a successful status. Only the status is checked, not the values written.
TEST(LimitedImageDataBuilderTest, NonFiniteRecordValuesBuildWithoutCrashing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ImageCatalogRecord record = ObliqueRecord(5, 0.5);
    record.SetAltitude(0, nan);
    record.focal_length = 1e308;
    record.focal_plane = XYPair<double>(nan, -1e308);
    record.camera_location = Location(nan, 1e308);
    QVTImaging::LimitedImageData out;
    EXPECT_TRUE(
        BuildLimitedImageData(record, Location(-1.4995, 0.6995), record.coordSys, out).IsSuccess());
}

} // namespace
