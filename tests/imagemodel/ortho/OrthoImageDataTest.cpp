/*
 * Checks how ortho images convert normalised image positions to ground locations and back. The
 * images are built three ways: from corner points with pixel sizes, from corner points alone, and
 * from a projected origin with pixel steps. The helpers build each kind in the same order (image
 * size, then vertices or projection, then the georeference) and compare every corner and a set of
 * sample points in both directions. Further tests cover the north-up check on the vertices,
 * resolution scaling, decoding a projection polygon, non-finite values that turn the conversions
 * into NaN pairs, copies, and elevation from a grid stretched over the image.
 */
#include "imagemodel/ortho/OrthoImageData.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

using QuorvantelInternalUseOnlyTypes::OrthoImageData;

namespace {

// Radians per degree; every angle and ground location in these tests is held in radians.
constexpr double Degree = std::numbers::pi / 180.0;
constexpr double Width = 1000.0;
constexpr double Height = 800.0;
// Ground size of the test images: 500 m across, 400 m high, so 0.5 m pixels.
constexpr double GroundWidth = 500.0;
constexpr double GroundHeight = 400.0;
// x is the longitude and y the latitude, as NorthUpCorners shows by taking x from the eastward
// move and y from the northward one.
const Location LowerLeft(-93.0 * Degree, 45.0 * Degree);
// About 6 cm on the ground, in radians: the geodesic moves and the linear pixel steps agree
// to well within that over half a kilometre.
constexpr double GroundTolerance = 1e-8;
// In fractions of the image: over the 1000 pixel width this is a millionth of a pixel.
constexpr double NormalizedTolerance = 1e-9;
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A function-local static, built once on first use and shared by every test; OrthoImageData is
// built from this reference.
const GeoCoordSys& Geographic() {
    static const GeoCoordSys system(1);
    return system;
}

// Bearings come in degrees and are turned into radians; bearing 0 moves north and 90 moves east,
// which is how NorthUpCorners uses them.
Location Move(const Location& from, double metres, double bearingDegrees) {
    return Geographic().MoveByDistanceAndBearing(from, LengthMeasure(LengthMetre, metres),
                                                 AngleMeasure(bearingDegrees * Degree));
}

// Vertices in the order upper left, upper right, lower right, lower left, the same order as
// NormalizedCorners.
struct Corners {
    Location c[4];
};

// An axis-aligned ground rectangle with its lower-left corner at LowerLeft.
Corners NorthUpCorners() {
    // The two moves give only the top latitude and the east longitude; the corners mix them, so
    // the rectangle is axis-aligned in longitude and latitude and its upper-right corner is not
    // reached along a geodesic.
    const Location top = Move(LowerLeft, GroundHeight, 0.0);
    const Location east = Move(LowerLeft, GroundWidth, 90.0);
    return {{Location(LowerLeft.x, top.y), Location(east.x, top.y), Location(east.x, LowerLeft.y),
             LowerLeft}};
}

// The ground rectangle turned so that the image's up direction has the bearing.
Corners RotatedCorners(double bearingDegrees) {
    // Corner 0 lies up the bearing from LowerLeft, corner 2 lies along bearing + 90 from
    // LowerLeft, and corner 1 is reached from corner 0 along bearing + 90.
    const Location top = Move(LowerLeft, GroundHeight, bearingDegrees);
    return {{top, Move(top, GroundWidth, bearingDegrees + 90.0),
             Move(LowerLeft, GroundWidth, bearingDegrees + 90.0), LowerLeft}};
}

// The georeference is updated only after the size, all four vertices and the pixel-size flag are
// set, so it sees all of them. A failed update is reported through EXPECT_TRUE, but the data is
// still returned.
OrthoImageData MakeOrtho(const Corners& corners, bool pixelSizesGiven) {
    OrthoImageData data{Geographic()};
    data.SetImageSize(XYPair<double>(Width, Height));
    for (int i = 0; i < 4; ++i)
        data.SetBoundingVertex(i, corners.c[i]);
    data.SetPixelSizesGiven(pixelSizesGiven);
    EXPECT_TRUE(data.UpdateGeoreference().IsSuccess());
    return data;
}

// The x step is positive and the y step negative, so rows run south from the origin: the bottom
// edge is OriginY − 1.2e-7 × 800 = OriginY − 9.6e-5.
constexpr double OriginX = -93.0 * Degree;
constexpr double OriginY = 45.0 * Degree;
constexpr double ProjectedPixelX = 1e-7;
constexpr double ProjectedPixelY = -1.2e-7;

OrthoImageData MakeProjectedOrtho() {
    OrthoImageData data{Geographic()};
    data.SetImageSize(XYPair<double>(Width, Height));
    int code = 0;
    // The coordinate system code is looked up by names and written into code; only then can the
    // projected system be built from it.
    EXPECT_TRUE(GetCoordSysCode(L"Transverse Mercator", L"Zone 15 North", L"Datum", L"Metres", code)
                    .IsSuccess());
    data.SetProjectedSystem(GeoCoordSys(code));
    GeometryObjects::ImagePolygonGeoObject footprint;
    for (int i = 0; i < 4; ++i) {
        ReturnStatusPoolPtr ignored;
        // The footprint vertices (i, −i) are only markers, so a test can check that the footprint
        // is kept as given, for example vertex 2 = (2, −2).
        footprint.SetVertex(ignored, i, Location(i, -i));
    }
    data.SetProjection(OriginX, OriginY, ProjectedPixelX, ProjectedPixelY, footprint);
    return data;
}

// The normalised corners in vertex order, and the centre.
const XYPair<double> NormalizedCorners[4] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
// The centre, the four corners and one interior point that lies off both axes.
const XYPair<double> Samples[] = {{0.0, 0.0},  {-0.5, -0.5}, {0.5, 0.5},
                                  {0.5, -0.5}, {-0.5, 0.5},  {0.2, -0.37}};

// The where text labels which corner or sample failed.
void ExpectNear(const XYPair<double>& actual, const XYPair<double>& expected, double tolerance,
                const std::string& where) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << where;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << where;
}

// Ground tolerance in radians; normalised tolerance in fractions of the image.
void ExpectCornersBothWays(const OrthoImageData& data, const Corners& corners,
                           double groundTolerance, double normalizedTolerance) {
    // For each corner both directions are checked, each against its own tolerance: ground in
    // radians, normalised in fractions of the image.
    for (int i = 0; i < 4; ++i) {
        const std::string where = "corner " + std::to_string(i);
        ExpectNear(data.NormalizedToGround(NormalizedCorners[i]), corners.c[i], groundTolerance,
                   where);
        ExpectNear(data.GroundToNormalized(corners.c[i]), NormalizedCorners[i], normalizedTolerance,
                   where);
    }
}

// Each sample goes to ground and back, and the result must land on the sample again within the
// normalised tolerance.
void ExpectRoundTrips(const OrthoImageData& data, double tolerance) {
    for (const XYPair<double>& n : Samples) {
        const Location ground = data.NormalizedToGround(n);
        ExpectNear(data.GroundToNormalized(ground), n, tolerance,
                   std::to_string(n.x) + ", " + std::to_string(n.y));
    }
}

// The conversions report an impossible result as NaN in both components, so a NaN in only one
// component does not count.
bool IsImpossible(const XYPair<double>& value) {
    return std::isnan(value.x) && std::isnan(value.y);
}

} // namespace

// A fresh ortho has no corners or pixel sizes yet, and it still counts as north up.
TEST(OrthoImageDataTest, ConstructionIsNorthUpWithoutPixelSizes) {
    const OrthoImageData data{Geographic()};
    EXPECT_TRUE(data.IsNorthUp());
    EXPECT_FALSE(data.HasPixelSizes());
    EXPECT_FALSE(data.IsProjected());
    EXPECT_EQ(data.GetLegacyRecordOption(), 1);
    EXPECT_EQ(data.GetLengthUnit(), 1u);
}

TEST(OrthoImageDataTest, NorthUpCornersInterpolateTheCentre) {
    OrthoImageData data{Geographic()};
    data.SetImageSize(XYPair<double>(Width, Height));
    // The upper-left and lower-right corners fill the other two vertices: vertex 1 = (1.2, 0.6)
    // and vertex 3 = (1.0, 0.4).
    data.SetBoundingCorners(Location(1.0, 0.6), Location(1.2, 0.4));
    EXPECT_EQ(data.GetBoundingPolygon().GetVertexRef(1), Location(1.2, 0.6));
    EXPECT_EQ(data.GetBoundingPolygon().GetVertexRef(3), Location(1.0, 0.4));
    // Without pixel sizes the centre is the plain midpoint of the corners, ((1.0 + 1.2) / 2, (0.6
    // + 0.4) / 2) = (1.1, 0.5), to within rounding.
    ExpectNear(data.NormalizedToGround({0.0, 0.0}), Location(1.1, 0.5), 1e-15, "centre");
    ExpectNear(data.GroundToNormalized(Location(1.1, 0.5)), {0.0, 0.0}, 1e-12, "centre");
    ExpectCornersBothWays(data, {{{1.0, 0.6}, {1.2, 0.6}, {1.2, 0.4}, {1.0, 0.4}}}, 1e-15, 1e-12);
}

TEST(OrthoImageDataTest, GeographicOrthoWithPixelSizesConvertsCentreAndCornersBothWays) {
    const Corners corners = NorthUpCorners();
    const OrthoImageData data = MakeOrtho(corners, true);
    EXPECT_TRUE(data.IsNorthUp());
    // The pixel height is 400 m over 800 rows = 0.5 m.
    EXPECT_NEAR(data.GetGroundPixelHeight(), GroundHeight / Height, 1e-9);
    EXPECT_NEAR(data.GetGroundPixelWidth(), GroundWidth / Width,
                1e-4); // a parallel, not a geodesic
    EXPECT_NE(data.GetPixelStepX(), 0.0);
    EXPECT_NE(data.GetPixelStepY(), 0.0);
    ExpectCornersBothWays(data, corners, GroundTolerance, 2e-5); // 2e-5: 0.02 pixels
    // The centre is the midpoint in longitude and latitude of corners 0 and 2.
    const Location centre((corners.c[0].x + corners.c[2].x) / 2,
                          (corners.c[0].y + corners.c[2].y) / 2);
    ExpectNear(data.GetShotLocation(), centre, GroundTolerance, "centre");
    ExpectRoundTrips(data, NormalizedTolerance);
    // A north-up ortho reports a bearing of exactly zero.
    EXPECT_EQ(data.GetBearing().Get(AngleRadian, false), 0.0);
}

TEST(OrthoImageDataTest, RotatedOrthoConvertsCentreAndCornersBothWays) {
    const Corners corners = RotatedCorners(30.0);
    const OrthoImageData data = MakeOrtho(corners, true);
    EXPECT_FALSE(data.IsNorthUp());
    // The bearing is read in degrees here, and must come back as the 30 used to turn the corners.
    EXPECT_NEAR(data.GetBearing().Get(AngleDegree, true), 30.0, 1e-9);
    EXPECT_NEAR(data.GetGroundPixelHeight(), GroundHeight / Height, 1e-9);
    EXPECT_NEAR(data.GetGroundPixelWidth(), GroundWidth / Width, 1e-9);
    // Corners 0, 2 and 3 lie on geodesics from the lower-left corner; corner 1 was built by two
    // moves, so it agrees to a few centimetres only.
    ExpectCornersBothWays(data, corners, 3 * GroundTolerance, 6e-5);
    // The lower-left corner matches to 1e-15, far tighter than the other corners, so this corner
    // is met exactly.
    ExpectNear(data.NormalizedToGround({-0.5, 0.5}), corners.c[3], 1e-15, "lower left");
    ExpectRoundTrips(data, NormalizedTolerance);
    const Location centre = data.GetShotLocation();
    // The expected centre is half the width along 30 + 90 = 120 degrees from LowerLeft, then half
    // the height up the 30 degree bearing.
    ExpectNear(centre, Move(Move(LowerLeft, GroundWidth / 2, 120.0), GroundHeight / 2, 30.0),
               GroundTolerance, "centre");
}

TEST(OrthoImageDataTest, RotatedCornersWithoutPixelSizesInterpolateBilinearly) {
    const Corners corners = RotatedCorners(-20.0);
    // With pixel sizes off, the conversions work from the four vertices alone.
    const OrthoImageData data = MakeOrtho(corners, false);
    EXPECT_FALSE(data.IsNorthUp());
    for (int i = 0; i < 4; ++i)
        ExpectNear(data.NormalizedToGround(NormalizedCorners[i]), corners.c[i], 1e-15,
                   "corner " + std::to_string(i));
    ExpectNear(data.GroundToNormalized(corners.c[0]), NormalizedCorners[0], 1e-12, "corner 0");
    // The inverse projects onto the edges from corner 0: close, not exact.
    ExpectNear(data.GroundToNormalized(corners.c[2]), NormalizedCorners[2], 1e-4, "corner 2");
    // 1e-4 of the width is a tenth of a pixel.
    ExpectRoundTrips(data, 1e-4);
}

TEST(OrthoImageDataTest, ProjectedOrthoConvertsCentreAndCornersBothWays) {
    const OrthoImageData data = MakeProjectedOrtho();
    EXPECT_TRUE(data.IsProjected());
    EXPECT_TRUE(data.IsNorthUp());
    // right = OriginX + 1e-7 × 1000 = OriginX + 1e-4; bottom = OriginY − 1.2e-7 × 800 = OriginY −
    // 9.6e-5.
    const double right = OriginX + ProjectedPixelX * Width;
    const double bottom = OriginY + ProjectedPixelY * Height;
    const Corners corners{
        {{OriginX, OriginY}, {right, OriginY}, {right, bottom}, {OriginX, bottom}}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(data.GetBoundingPolygon().GetVertexRef(i), corners.c[i]) << i;
    EXPECT_EQ(data.GetFootprint().GetVertexRef(2), Location(2, -2));
    ExpectCornersBothWays(data, corners, 1e-15, 1e-9);
    ExpectNear(data.GetShotLocation(), Location((OriginX + right) / 2, (OriginY + bottom) / 2),
               1e-15, "centre");
    ExpectRoundTrips(data, 1e-9);
}

TEST(OrthoImageDataTest, ProjectedResolutionIsTheMeanPixelSize) {
    OrthoImageData data = MakeProjectedOrtho();
    // The y step is negative, so subtracting it averages the two sizes: (1e-7 + 1.2e-7) / 2 =
    // 1.1e-7.
    const double mean = (ProjectedPixelX - ProjectedPixelY) / 2;
    EXPECT_DOUBLE_EQ(data.GetStoredResolution(), mean);
    // The resolution scales by stored width over the width given: 1000 / 2000 halves it, and
    // GetResolutionAtRow with 500 doubles it.
    EXPECT_DOUBLE_EQ(data.GetResolution(2 * Width), mean / 2);
    EXPECT_DOUBLE_EQ(data.GetResolutionAtRow(Width / 2, 10), mean * 2);
}

TEST(OrthoImageDataTest, ResolutionForTwiceTheWidthIsHalfTheStoredOne) {
    OrthoImageData data = MakeOrtho(NorthUpCorners(), true);
    const double pixel = data.GetGroundPixelWidth();
    EXPECT_DOUBLE_EQ(data.GetResolution(2 * Width), pixel / 2);
    EXPECT_DOUBLE_EQ(data.GetStoredResolution(), pixel);
    // With width 0 the stored pixel width comes back unscaled.
    EXPECT_DOUBLE_EQ(data.GetResolutionAt(0, LowerLeft), pixel);
}

TEST(OrthoImageDataTest, ResolutionWithoutPixelSizesSpansTheMiddleRow) {
    OrthoImageData data = MakeOrtho(NorthUpCorners(), false);
    // Without pixel sizes the resolution is about 500 m over 1000 pixels, measured along the
    // middle row.
    EXPECT_NEAR(data.GetResolution(0), GroundWidth / Width, 1e-3);
    EXPECT_NEAR(data.GetStoredResolution(), GroundWidth / Width, 1e-3);
    OrthoImageData empty{Geographic()};
    // An ortho without corners or size answers 0.
    EXPECT_EQ(empty.GetResolution(0), 0.0);
}

TEST(OrthoImageDataTest, ProjectionPolygonIsDecodedOnlyWithItsMarker) {
    OrthoImageData target{Geographic()};
    target.SetUpperLeftCorner(Location(1, 2));
    target.SetLowerRightCorner(Location(3, 4));
    GeometryObjects::ImagePolygonGeoObject polygon;
    const Location vertices[4] = {
        {OriginX, OriginY}, {100.0, 0.0}, {ProjectedPixelX, ProjectedPixelY}, {1e-300, 2e-300}};
    for (int i = 0; i < 4; ++i) {
        ReturnStatusPoolPtr ignored;
        polygon.SetVertex(ignored, i, vertices[i]);
    }
    OrthoImageData::DecodeProjectionPolygon(polygon, target);
    EXPECT_TRUE(target.IsProjected());
    EXPECT_TRUE(target.IsNorthUp());
    EXPECT_TRUE(target.HasPixelSizes());
    EXPECT_EQ(target.GetOriginX(), OriginX);
    EXPECT_EQ(target.GetOriginY(), OriginY);
    EXPECT_EQ(target.GetProjectedPixelX(), ProjectedPixelX);
    EXPECT_EQ(target.GetProjectedPixelY(), ProjectedPixelY);
    // The corners set before decoding stay as vertices 0 and 2, and the coordinate system stays
    // code 1.
    EXPECT_EQ(target.GetBoundingPolygon().GetVertexRef(0), Location(1, 2));
    EXPECT_EQ(target.GetBoundingPolygon().GetVertexRef(2), Location(3, 4));
    EXPECT_EQ(target.GetCoordSys().GetCode(), 1);

    OrthoImageData untouched{Geographic()};
    ReturnStatusPoolPtr ignored;
    // Moving the marker's y by only 1e-12 is enough to stop decoding, so the target stays
    // geographic and without pixel sizes.
    polygon.SetVertex(ignored, 1, Location(100.0, 1e-12));
    OrthoImageData::DecodeProjectionPolygon(polygon, untouched);
    EXPECT_FALSE(untouched.IsProjected());
    EXPECT_FALSE(untouched.HasPixelSizes());
}

TEST(OrthoImageDataTest, NorthUpNeedsAllFourEqualities) {
    const Location c0(1.0, 0.6), c2(1.2, 0.4);
    // North up needs vertex 1 = (x of vertex 2, y of vertex 0) and vertex 3 = (x of vertex 0, y of
    // vertex 2).
    const Location rectangle[4] = {c0, {1.2, 0.6}, c2, {1.0, 0.4}};
    EXPECT_TRUE(
        MakeOrtho({{rectangle[0], rectangle[1], rectangle[2], rectangle[3]}}, false).IsNorthUp());
    // Break one equality at a time: vertex 1's y, vertex 1's x, vertex 3's y, vertex 3's x.
    for (int broken = 0; broken < 4; ++broken) {
        // Each pass starts from a fresh copy of the rectangle, so exactly one equality is broken
        // at a time.
        Corners corners{{rectangle[0], rectangle[1], rectangle[2], rectangle[3]}};
        Location& vertex = corners.c[broken < 2 ? 1 : 3];
        (broken % 2 == 0 ? vertex.y : vertex.x) += 0.01;
        EXPECT_FALSE(MakeOrtho(corners, false).IsNorthUp()) << broken;
    }
}

TEST(OrthoImageDataTest, ZeroCoordinateInVertex1Or3MakesTheRectangleOfVertices0And2) {
    for (int vertex : {1, 3}) {
        // Vertices 1 and 3 are skewed on purpose, so the test only passes if they are replaced.
        Corners corners{{{1.0, 0.6}, {1.3, 0.7}, {1.2, 0.4}, {0.9, 0.3}}};
        // A zero x in vertex 1 or 3 makes the georeference rebuild both from vertices 0 and 2:
        // (1.2, 0.6) and (1.0, 0.4).
        corners.c[vertex].x = 0.0;
        const OrthoImageData data = MakeOrtho(corners, false);
        EXPECT_TRUE(data.IsNorthUp()) << vertex;
        EXPECT_EQ(data.GetBoundingPolygon().GetVertexRef(1), Location(1.2, 0.6)) << vertex;
        EXPECT_EQ(data.GetBoundingPolygon().GetVertexRef(3), Location(1.0, 0.4)) << vertex;
    }
}

TEST(OrthoImageDataTest, NorthUpBearingIsZeroWhateverIsStored) {
    OrthoImageData data = MakeOrtho(NorthUpCorners(), true);
    // The stored bearing stays 0.7 (GetStoredBearing reads it), but GetBearing reports zero while
    // the image is north up.
    data.SetBearing(AngleMeasure(0.7));
    EXPECT_EQ(data.GetBearing().Get(AngleRadian, false), 0.0);
}

TEST(OrthoImageDataTest, ZeroImageSizeAnswersTheCentre) {
    OrthoImageData data = MakeOrtho(NorthUpCorners(), true);
    data.SetImageSize(XYPair<double>(0.0, Height));
    // LowerLeft would normally map to (−0.5, 0.5); with zero width the answer is the centre
    // exactly, with zero tolerance.
    ExpectNear(data.GroundToNormalized(LowerLeft), {0.0, 0.0}, 0.0, "zero width");
}

TEST(OrthoImageDataTest, ValueThatIsNotFiniteMakesTheConversionsImpossible) {
    struct Case {
        const char* name;
        std::function<OrthoImageData()> make;
    };
    const auto northUp = [] { return MakeOrtho(NorthUpCorners(), true); };
    const auto rotated = [] { return MakeOrtho(RotatedCorners(30.0), true); };
    const auto cornersOnly = [] { return MakeOrtho(NorthUpCorners(), false); };
    // Takes the data by value, so only the copy gets the changed vertex; the georeference is not
    // updated afterwards.
    const auto withCorner = [](OrthoImageData data, int index, double x, double y) {
        data.SetBoundingVertex(index, Location(x, y));
        return data;
    };
    // Each case breaks exactly one value of a valid ortho of each kind, and every conversion, the
    // shot location included, must then give a NaN pair.
    const Case cases[] = {
        {"pixel width NaN",
         [&] {
             auto d = northUp();
             d.SetGroundPixelWidth(NaN);
             return d;
         }},
        {"pixel height infinite",
         [&] {
             auto d = rotated();
             d.SetGroundPixelHeight(Inf);
             return d;
         }},
        {"bearing NaN",
         [&] {
             auto d = rotated();
             d.SetBearing(AngleMeasure(NaN));
             return d;
         }},
        {"bearing infinite",
         [&] {
             auto d = rotated();
             d.SetBearing(AngleMeasure(Inf));
             return d;
         }},
        {"corner 3 NaN", [&] { return withCorner(northUp(), 3, NaN, LowerLeft.y); }},
        {"corner 1 infinite", [&] { return withCorner(rotated(), 1, 0.1, Inf); }},
        {"corner 2 infinite, corners only", [&] { return withCorner(cornersOnly(), 2, Inf, 0.7); }},
        {"corner 0 NaN, corners only", [&] { return withCorner(cornersOnly(), 0, 0.1, NaN); }},
        {"origin infinite",
         [&] {
             auto d = MakeProjectedOrtho();
             // The footprint is passed back in unchanged, so only the origin differs from
             // MakeProjectedOrtho.
             d.SetProjection(-Inf, OriginY, ProjectedPixelX, ProjectedPixelY, d.GetFootprint());
             return d;
         }},
        {"projected pixel NaN",
         [&] {
             auto d = MakeProjectedOrtho();
             d.SetProjection(OriginX, OriginY, ProjectedPixelX, NaN, d.GetFootprint());
             return d;
         }},
    };
    for (const Case& c : cases) {
        const OrthoImageData data = c.make();
        EXPECT_TRUE(IsImpossible(data.NormalizedToGround({0.0, 0.0}))) << c.name;
        EXPECT_TRUE(IsImpossible(data.NormalizedToGround({-0.5, 0.5}))) << c.name;
        EXPECT_TRUE(IsImpossible(data.GetShotLocation())) << c.name;
        EXPECT_TRUE(IsImpossible(data.GroundToNormalized(LowerLeft))) << c.name;
        EXPECT_TRUE(IsImpossible(data.GroundToPixel(LowerLeft))) << c.name;
        EXPECT_TRUE(IsImpossible(data.PixelToGround({10.0, 20.0}))) << c.name;
    }
}

TEST(OrthoImageDataTest, GroundPointThatIsNotFiniteIsImpossible) {
    const OrthoImageData data = MakeOrtho(NorthUpCorners(), false);
    // One non-finite component of the input is enough for a NaN pair.
    EXPECT_TRUE(IsImpossible(data.GroundToNormalized(Location(NaN, LowerLeft.y))));
    EXPECT_TRUE(IsImpossible(data.NormalizedToGround({Inf, 0.0})));
}

TEST(OrthoImageDataTest, CopyConvertsLikeTheOriginal) {
    const OrthoImageData original = MakeOrtho(RotatedCorners(30.0), true);
    const OrthoImageData copy(original);
    // The target starts from its own coordinate system object, not the shared one, before the
    // assignment.
    OrthoImageData assigned{GeoCoordSys(1)};
    assigned = original;
    for (const XYPair<double>& n : Samples) {
        // EXPECT_EQ demands bit-for-bit equal results, not merely close ones.
        EXPECT_EQ(copy.NormalizedToGround(n), original.NormalizedToGround(n));
        EXPECT_EQ(assigned.NormalizedToGround(n), original.NormalizedToGround(n));
    }
    EXPECT_EQ(copy.GetStoredBearing().Get(AngleRadian, false),
              original.GetStoredBearing().Get(AngleRadian, false));
    EXPECT_EQ(assigned.GetImageSize(), original.GetImageSize());
}

TEST(OrthoImageDataTest, ElevationComesFromTheGridOverTheImage) {
    OrthoImageData data{Geographic()};
    data.SetImageSize(XYPair<double>(Width, Height));
    data.SetBoundingCorners(Location(1.0, 0.6), Location(1.2, 0.4));
    double elevation = 0.0;
    // Before a grid is set the lookup fails with 21003.
    EXPECT_EQ(data.GetElevationAt(Location(1.1, 0.5), elevation).Code(), 21003);

    // Left column 100 m, right column 200 m: the centre lies half-way.
    const double values[] = {100.0, 200.0, 100.0, 200.0};
    ASSERT_TRUE(data.GetElevationGrid().Set(2, 2, values).IsSuccess());
    ASSERT_TRUE(data.GetElevationAt(Location(1.1, 0.5), elevation).IsSuccess());
    EXPECT_NEAR(elevation, 150.0, 1e-9);
    // x 2.0 lies past the image's right edge at 1.2, so the lookup gives 21001.
    EXPECT_EQ(data.GetElevationAt(Location(2.0, 0.5), elevation).Code(), 21001); // off the image

    OrthoImageData copy(data);
    // The copy keeps the grid: x 1.0 is the left edge, giving the left column's 100.
    ASSERT_TRUE(copy.GetElevationAt(Location(1.0, 0.5), elevation).IsSuccess());
    EXPECT_NEAR(elevation, 100.0, 1e-9);
}
