/*
 * Checks the base image model alone and through a small derived model: what construction copies
 * in, how pixels map to normalised positions from -0.5 to 0.5 with 0 at the image centre, and what
 * a base with no ground model answers. It also checks that the base's pixel-ground conversions go
 * through the virtual normalised ones, how the footprint fraction is measured, and that copies and
 * assignments are independent values.
 */
#include "imagemodel/georef/ImageData.h"

#include <gtest/gtest.h>

using QuorvantelInternalUseOnlyTypes::ImageData;

namespace {

constexpr double kTolerance = 1e-12;

// A model that maps normalised positions linearly onto a ground square, to see the base's
// non-virtual conversions route through the virtual ones.
class LinearImageData : public ImageData {
public:
    using ImageData::ImageData;
    // Shifts x by 10 and flips y about 20, so normalised (-0.5, -0.5), which is pixel (0, 0) of a
    // 1000 x 800 image, lands on (9.5, 20.5).
    Location NormalizedToGround(const XYPair<double>& n) const override {
        return Location(10.0 + n.x, 20.0 - n.y);
    }
    // Inverse of NormalizedToGround: (10.5, 19.5) gives (0.5, 0.5), which is pixel (1000, 800) of
    // that image.
    XYPair<double> GroundToNormalized(const Location& p) const override {
        return XYPair<double>(p.x - 10.0, 20.0 - p.y);
    }
};

// A base model whose only set value is its size; it is returned by value, so these tests also rely
// on the copy checked at the end.
ImageData SizedData(double width, double height) {
    ImageData data{GeoCoordSys(1)};
    data.SetImageSize(XYPair<double>(width, height));
    return data;
}

void ExpectPair(const XYPair<double>& actual, double x, double y) {
    EXPECT_NEAR(actual.x, x, kTolerance);
    EXPECT_NEAR(actual.y, y, kTolerance);
}

} // namespace

TEST(ImageDataTest, ConstructionCopiesTheSystemAndItsLengthUnit) {
    const ImageData data{GeoCoordSys(1)};
    EXPECT_EQ(data.GetCoordSys().GetCode(), 1);
    EXPECT_EQ(data.GetLengthUnit(), 1u);
    EXPECT_EQ(data.GetStoredResolution(), 0.0);
    EXPECT_EQ(data.GetImageSize(), XYPair<double>(0, 0));
    EXPECT_TRUE(data.GetTakeResolutionFromRecord());
    EXPECT_TRUE(data.GetTakeGeometryFromRecord());
}

// With width 1000 a pixel x maps to (x - 500) / 1000, so 0 gives -0.5 and 500 gives 0; the inverse
// sends 0.5 to 0.5 * 1000 + 500 = 1000.
TEST(ImageDataTest, PixelAndNormalisedPositionsConvertBothWays) {
    const ImageData data = SizedData(1000, 800);
    ExpectPair(data.PixelToNormalized({0, 0}), -0.5, -0.5);
    ExpectPair(data.PixelToNormalized({500, 400}), 0, 0);
    ExpectPair(data.NormalizedToPixel({0.5, 0.5}), 1000, 800);
    ExpectPair(data.NormalizedToPixel({-0.5, -0.5}), 0, 0);
}

// A zero width sends the whole pixel, y included, to the centre, while the inverse still scales y:
// 0.5 * 800 + 400 = 800. The derived model has no size at all, so every pixel lands on its ground
// centre (10, 20).
TEST(ImageDataTest, ZeroSizeNormalisesEveryPixelToTheCentre) {
    const ImageData data = SizedData(0, 800);
    ExpectPair(data.PixelToNormalized({123, 456}), 0, 0);
    ExpectPair(data.NormalizedToPixel({0.3, 0.5}), 0, 800);
    LinearImageData model{GeoCoordSys(1)};
    const Location centre = model.PixelToGround({999, 999});
    ExpectPair(centre, 10.0, 20.0);
}

// With no ground model, pixels reach ground (0, 0) and any ground point reaches the centre pixel
// (500, 400). Each resolution query returns the stored 0.25 whatever its arguments, and the
// elevation query fails with 21031 and leaves its output at 7.
TEST(ImageDataTest, BaseAnswersNeutralValues) {
    ImageData data = SizedData(1000, 800);
    data.SetResolution(0.25);
    ExpectPair(data.PixelToGround({10, 20}), 0, 0);
    ExpectPair(data.GroundToPixel(Location(5, 6)), 500, 400);
    EXPECT_EQ(data.GetBearing().Get(0, false), 0.0);
    ExpectPair(data.GetShotLocation(), 0, 0);
    EXPECT_EQ(data.GetResolution(0), 0.25);
    EXPECT_EQ(data.GetResolutionAt(10, Location(1, 1)), 0.25);
    EXPECT_EQ(data.GetResolutionAtRow(10, 3), 0.25);
    EXPECT_FALSE(data.IsBehindCamera(Location(1, 1)));
    EXPECT_FALSE(data.IsBoxPartlyBehindCamera(Location(1, 1), Location(2, 2)));
    EXPECT_FALSE(data.IsAboveHorizon({1, 1}));
    ExpectPair(data.PixelToGroundAtElevation({10, 20}, 100), 0, 0);
    ExpectPair(data.GroundToPixelAtElevation(Location(5, 6), 100), 500, 400);
    double elevation = 7.0;
    const ReturnStatusPoolPtr status = data.GetElevationAt(Location(1, 1), elevation);
    EXPECT_EQ(status.Code(), 21031);
    EXPECT_EQ(status.Message(), L"The method or function is not supported.");
    EXPECT_EQ(elevation, 7.0);
}

TEST(ImageDataTest, ConversionsGoThroughTheModel) {
    LinearImageData model{GeoCoordSys(1)};
    model.SetImageSize(XYPair<double>(1000, 800));
    ExpectPair(model.PixelToGround({0, 0}), 9.5, 20.5);
    ExpectPair(model.GroundToPixel(Location(10.5, 19.5)), 1000, 800);
}

// Vertices run upper left, upper right, lower right, lower left, and the fraction runs from vertex
// 0 towards vertex 2, so (2, 4) gives (2 - 1) / 2 = 0.5 and (5 - 4) / 4 = 0.25. When both vertices
// sit at x 1, the x fraction is 0 and y is still (5 - 3) / 4 = 0.5.
TEST(ImageDataTest, FootprintFractionRunsFromVertex0ToVertex2) {
    ImageData data = SizedData(10, 10);
    data.SetUpperLeftCorner(Location(1, 5));
    data.SetUpperRightCorner(Location(3, 5));
    data.SetLowerRightCorner(Location(3, 1));
    data.SetLowerLeftCorner(Location(1, 1));
    ExpectPair(data.GroundToFootprintFraction(Location(1, 5)), 0, 0);
    ExpectPair(data.GroundToFootprintFraction(Location(3, 1)), 1, 1);
    ExpectPair(data.GroundToFootprintFraction(Location(2, 4)), 0.5, 0.25);
    data.SetLowerRightCorner(Location(1, 1)); // vertices 0 and 2 share their x
    ExpectPair(data.GroundToFootprintFraction(Location(2, 3)), 0, 0.5);
}

// Changing the copy's width must leave the source at 640, and assigning into a model built on the
// default system takes over length unit 1 too.
TEST(ImageDataTest, CopiesAreIndependentValues) {
    ImageData data = SizedData(640, 480);
    data.SetResolution(0.5);
    data.SetTakeGeometryFromRecord(false);
    data.SetUpperRightCorner(Location(7, 8));
    ImageData copy(data);
    EXPECT_EQ(copy.GetImageSize(), XYPair<double>(640, 480));
    EXPECT_EQ(copy.GetStoredResolution(), 0.5);
    EXPECT_FALSE(copy.GetTakeGeometryFromRecord());
    EXPECT_EQ(copy.GetFootprint().GetVertexRef(1), Location(7, 8));
    EXPECT_EQ(copy.GetCoordSys().GetCode(), 1);
    copy.SetWidth(1);
    EXPECT_EQ(data.GetWidth(), 640);
    ImageData assigned{GeoCoordSys()};
    assigned = data;
    EXPECT_EQ(assigned.GetLengthUnit(), 1u);
    assigned = assigned;
    EXPECT_EQ(assigned.GetHeight(), 480);
}
