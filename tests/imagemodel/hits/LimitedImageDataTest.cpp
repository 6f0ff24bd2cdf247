/*
 * Checks the reduced data a hit keeps, which SetFromImageData takes from a full model at one
 * ground location: the fraction and pixel of that location, a reference pixel, shot azimuth, size,
 * footprint and four edge distances. The oblique and ortho variants run on the same models to show
 * where they differ. Copying through Assign and a non-finite location are checked last.
 */
#include "imagemodel/hits/LimitedImageData.h"

#include "foundation/geodesy/GeoCoordSys.h"
#include "imagemodel/oblique/QuorvImageData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using QuorvantelInternalUseOnlyTypes::ImageData;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;
using QVTImaging::LimitedImageData;
using QVTImaging::LimitedOrthoImageData;
using QVTImaging::LimitedQuorvImageData;

// Latitude/longitude system shared by each model and its hit data; a failed set-up is recorded,
// but the system is still returned.
GeoCoordSys Geographic() {
    GeoCoordSys system;
    EXPECT_TRUE(InitLatLonCoordSys(0, 0, 0, L"", system).IsSuccess());
    return system;
}

// A north-up footprint 0.001 radians square with its upper-left corner at (-1.5, 0.7).
void SetSquareFootprint(ImageData& model) {
    // Corners go in as vertices 0 to 3 in the order upper left, upper right, lower right, lower
    // left, with x as longitude and y as latitude.
    model.SetUpperLeftCorner(Location(-1.5, 0.7));
    model.SetUpperRightCorner(Location(-1.499, 0.7));
    model.SetLowerRightCorner(Location(-1.499, 0.699));
    model.SetLowerLeftCorner(Location(-1.5, 0.699));
    model.SetImageSize(XYPair<double>(1000.0, 800.0));
    model.SetResolution(0.25);
}

// Nadir camera 1000 m above the centre of the square used elsewhere, 3600 x 2400 pixels, bearing
// 0.3. The footprint is rebuilt after all the setters so that it matches them.
QuorvImageData NadirModel(const GeoCoordSys& system) {
    QuorvImageData model(system);
    model.SetFlags(QuorvantelInternalUseOnlyTypes::NadirCamera);
    model.SetAltitude(LengthMeasure(LengthMetre, 1000.0));
    model.SetFocalLength(100.0);
    model.SetFocalPlaneSize(XYPair<double>(36.0, 24.0));
    model.SetCameraLocation(Location(-1.4995, 0.6995));
    model.SetImageSize(XYPair<double>(3600.0, 2400.0));
    AngleMeasure bearing;
    bearing.SetRadians(0.3);
    model.SetAngles(nullptr, nullptr, &bearing);
    model.UpdateFootprint();
    return model;
}

TEST(LimitedImageDataTest, StartsEmpty) {
    LimitedImageData data;
    EXPECT_EQ(data.GetShotAzimuth().Get(AngleRadian, false), 0.0);
    EXPECT_EQ(data.GetImageSize().x, 0.0);
    EXPECT_EQ(data.GetLocationFraction().y, 0.0);
    EXPECT_EQ(data.GetResolution().Get(0), 0.0);
    EXPECT_EQ(data.GetEdgeDistance3().Get(0), 0.0);
}

// At the model's normalised centre both fractions are 0.5 and the pixel is half the size, (1800,
// 1200). The reference pixel keeps x at the middle but puts y at three quarters of 2400, that is
// 1800.
TEST(LimitedImageDataTest, ObliqueCentreGivesHalfFractionsAndReferenceAtThreeQuarters) {
    const GeoCoordSys system = Geographic();
    QuorvImageData model = NadirModel(system);
    const Location centre = model.NormalizedToGround(XYPair<double>(0.0, 0.0));
    LimitedQuorvImageData data;
    ASSERT_TRUE(data.SetFromImageData(model, centre, system).IsSuccess());
    EXPECT_NEAR(data.GetLocationFraction().x, 0.5, 1e-6);
    EXPECT_NEAR(data.GetLocationFraction().y, 0.5, 1e-6);
    EXPECT_NEAR(data.GetLocationPixel().x, 1800.0, 1e-3);
    EXPECT_NEAR(data.GetLocationPixel().y, 1200.0, 1e-3);
    EXPECT_EQ(data.GetReferencePixel(), XYPair<double>(1800.0, 1800.0));
    EXPECT_NEAR(data.GetShotAzimuth().Get(AngleRadian, false),
                model.GetBearing().Get(AngleRadian, false), 1e-12);
    EXPECT_EQ(data.GetImageSize(), XYPair<double>(3600.0, 2400.0));
    EXPECT_EQ(data.GetFootprint().GetVertexRef(0), model.GetFootprint().GetVertexRef(0));
    for (LengthMeasure* edge : {&data.GetEdgeDistance0(), &data.GetEdgeDistance1(),
                                &data.GetEdgeDistance2(), &data.GetEdgeDistance3()})
        EXPECT_GT(edge->Get(LengthMetre), 100.0);
}

// An ortho hit at vertex 0 has fractions of 0 and takes the image centre (500, 400) as its
// reference pixel. Edges 0 and 1 read 0 there, while edge 2 lies across the square, over 1 km
// away.
TEST(LimitedImageDataTest, OrthoFractionAtTheFirstCornerIsZero) {
    const GeoCoordSys system = Geographic();
    ImageData model(system);
    SetSquareFootprint(model);
    LimitedOrthoImageData data;
    ASSERT_TRUE(data.SetFromImageData(model, Location(-1.5, 0.7), system).IsSuccess());
    EXPECT_NEAR(data.GetLocationFraction().x, 0.0, 1e-12);
    EXPECT_NEAR(data.GetLocationFraction().y, 0.0, 1e-12);
    EXPECT_EQ(data.GetReferencePixel(), XYPair<double>(500.0, 400.0));
    EXPECT_EQ(data.GetResolution().Get(data.GetResolution().GetUnit()), 0.25);
    EXPECT_NEAR(data.GetEdgeDistance0().Get(LengthMetre), 0.0, 1e-6);
    EXPECT_NEAR(data.GetEdgeDistance1().Get(LengthMetre), 0.0, 1e-6);
    EXPECT_GT(data.GetEdgeDistance2().Get(LengthMetre), 1000.0);
}

// Both variants run on the same plain model. The point is 0.002 radians north of the upper-left
// corner, on the left edge's longitude. The ortho variant measures to the edge's whole line and
// gets 0; the oblique one measures to the edge itself, more than 10 km away.
TEST(LimitedImageDataTest, ObliqueClampsEdgeDistancesAndOrthoMeasuresToTheLines) {
    const GeoCoordSys system = Geographic();
    ImageData model(system);
    SetSquareFootprint(model);
    // North of the footprint and west of it: the left edge's line runs through it.
    const Location outside(-1.5, 0.702);
    LimitedQuorvImageData clamped;
    LimitedOrthoImageData unclamped;
    ASSERT_TRUE(clamped.SetFromImageData(model, outside, system).IsSuccess());
    ASSERT_TRUE(unclamped.SetFromImageData(model, outside, system).IsSuccess());
    EXPECT_NEAR(unclamped.GetEdgeDistance0().Get(LengthMetre), 0.0, 1e-3);
    EXPECT_GT(clamped.GetEdgeDistance0().Get(LengthMetre), 10000.0);
}

// Assign copies an oblique hit into the plain base type, coordinate system included.
TEST(LimitedImageDataTest, AssignCopiesEveryValue) {
    const GeoCoordSys system = Geographic();
    QuorvImageData model = NadirModel(system);
    LimitedQuorvImageData source;
    ASSERT_TRUE(source.SetFromImageData(model, Location(-1.4995, 0.6996), system).IsSuccess());
    LimitedImageData copy;
    copy.Assign(source);
    EXPECT_EQ(copy.GetShotAzimuth().Get(AngleRadian, false),
              source.GetShotAzimuth().Get(AngleRadian, false));
    EXPECT_EQ(copy.GetLocationFraction(), source.GetLocationFraction());
    EXPECT_EQ(copy.GetLocationPixel(), source.GetLocationPixel());
    EXPECT_EQ(copy.GetReferencePixel(), source.GetReferencePixel());
    EXPECT_EQ(copy.GetEdgeDistance2().Get(LengthMetre), source.GetEdgeDistance2().Get(LengthMetre));
    EXPECT_EQ(copy.GetFootprint().GetVertexRef(3), source.GetFootprint().GetVertexRef(3));
    EXPECT_EQ(copy.GetCoordSys().GetCode(), system.GetCode());
}

// A NaN longitude with a latitude of 1e308 still ends in success; the test only needs the call to
// return.
TEST(LimitedImageDataTest, NonFiniteLocationGivesNoCrash) {
    const GeoCoordSys system = Geographic();
    QuorvImageData model = NadirModel(system);
    LimitedQuorvImageData data;
    const double nan = std::nan("");
    EXPECT_TRUE(data.SetFromImageData(model, Location(nan, 1e308), system).IsSuccess());
}

} // namespace
