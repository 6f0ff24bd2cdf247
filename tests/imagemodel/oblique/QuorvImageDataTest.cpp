/*
 * Exercises the oblique image model's camera kinds: kind 1 (single tilt), kind 2 (nadir) and kind
 * 3 (full model), built by the fixtures' MakeCamera and FullModel 1000 m above CameraLocation. The
 * tests cover the default state, conversions between pixel, normalised and ground coordinates and
 * their round trips, right mounting and the flag bits that hold the mount, and lens distortion.
 * They also cover tests for points behind the camera and rays above the horizon, resolution,
 * height measurement and cutting segments at the image plane. The rest check footprint and
 * bearing, stored versus given elevations, the fallbacks of degenerate models, and what copy and
 * assignment keep.
 */
#include "imagemodel/oblique/QuorvImageData.h"
#include "tests/imagemodel/oblique/CameraFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace camerafixtures;
using QuorvantelInternalUseOnlyTypes::QuorvImageData;

namespace {

const XYPair<double> CentrePixel(Width / 2, Height / 2);

// Folds bearings within 0.0001 degree below 360 into small negatives, so a due-north result such
// as 359.99999 compares as -0.00001 against 0.
double BearingDegrees(const QuorvImageData& data, const Location& from, const Location& to) {
    double degrees = data.GetCoordSys().Bearing(from, to).Get(AngleDegree, true);
    return degrees >= 359.9999 ? degrees - 360.0 : degrees;
}

void ExpectSameLocation(const QuorvImageData& data, const Location& a, const Location& b,
                        double metres) {
    EXPECT_LE(Metres(data, a, b), metres);
}

} // namespace

TEST(QuorvImageDataTest, NewModelHasKind1WithDistortionAndTheIdentityRotation) {
    const QuorvImageData data{GeoCoordSys(1)};
    // Flags 0x11 are the defaults: kind 1 with distortion, as the test's name puts it.
    EXPECT_EQ(data.GetFlags(), 0x11u);
    EXPECT_EQ(data.GetCameraModelKind(), QuorvantelInternalUseOnlyTypes::SingleTiltCamera);
    EXPECT_EQ(data.GetAltitude(), 0.0);
    EXPECT_EQ(data.GetElevation(), 0.0);
    EXPECT_EQ(data.GetFocalLength(), 0.0);
    EXPECT_FALSE(data.GetGroundPlane().HasPoints());
    const double* r = data.GetRotationMatrix().Data();
    // i % 4 == 0 picks indices 0, 4 and 8, the diagonal of a row-major 3 x 3 matrix.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r[i], i % 4 == 0 ? 1.0 : 0.0);
    const bool options[7] = {true, true, false, true, false, true, false};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(data.GetLegacyOption(i), options[i]);
    // Index 7 lies past the seven listed options and reads false.
    EXPECT_FALSE(data.GetLegacyOption(7));
    EXPECT_EQ(data.GetShotLocation(), Location(0, 0));
}

TEST(QuorvImageDataTest, UnknownKindsBehaveAsKind1) {
    const QuorvImageData kind1 = MakeCamera(1, 30, 40);
    // Kind 7 is not a known kind. It reports single tilt and converts exactly as kind 1 does.
    const QuorvImageData kind7 = MakeCamera(7, 30, 40);
    EXPECT_EQ(kind7.GetCameraModelKind(), QuorvantelInternalUseOnlyTypes::SingleTiltCamera);
    const XYPair<double> pixel(100, 200);
    EXPECT_EQ(kind7.PixelToGround(pixel), kind1.PixelToGround(pixel));
}

TEST(QuorvImageDataTest, SingleTiltCentreLiesAlongTheAxis) {
    const QuorvImageData data = MakeCamera(1, 0, 45);
    const Location centre = data.PixelToGround(CentrePixel);
    // A tilt of 45 from 1000 m puts the centre 1000 m out along bearing 0.
    EXPECT_NEAR(Metres(data, CameraLocation, centre), 1000.0, 1e-6);
    EXPECT_NEAR(BearingDegrees(data, CameraLocation, centre), 0.0, 1e-6);
    EXPECT_EQ(data.GetShotLocation(), CameraLocation);
}

TEST(QuorvImageDataTest, SingleTiltWithoutTiltCannotProjectTheGround) {
    // Tilt 0 leaves a single-tilt camera looking level, so ground points have no image and the
    // conversion answers (0, 0).
    const QuorvImageData data = MakeCamera(1, 0, 0);
    const Location north = data.GetCoordSys().MoveByOffsets(
        CameraLocation, LengthMeasure(LengthMetre, 0), LengthMeasure(LengthMetre, 500));
    EXPECT_EQ(data.GroundToNormalized(north), XYPair<double>(0, 0));
}

TEST(QuorvImageDataTest, NadirCentreIsTheCameraLocation) {
    const QuorvImageData data = MakeCamera(2, 0, 0);
    ExpectSameLocation(data, data.PixelToGround(CentrePixel), CameraLocation, 1e-6);
    const QuorvImageData tilted = MakeCamera(2, 90, 30);
    const Location centre = tilted.PixelToGround(CentrePixel);
    // Kind 2 tilt counts from the vertical: 30 degrees from 1000 m reaches 1000 tan 30 = 577.35 m,
    // along bearing 90.
    EXPECT_NEAR(Metres(tilted, CameraLocation, centre), 1000.0 * std::tan(30 * Degree), 1e-6);
    EXPECT_NEAR(BearingDegrees(tilted, CameraLocation, centre), 90.0, 1e-6);
}

// Kinds 1 and 2 move along and then across forward, but measure backward from the camera
// (kind 2) or from the foot of the axis (kind 1), where meridians converge: exact on the axis
// of a nadir camera and of a single-tilt camera looking along its meridian, off by up to
// about half a pixel elsewhere.
TEST(QuorvImageDataTest, ClosedFormulaRoundTripsAreExactOnTheAxisAndCloseAtTheCorners) {
    for (std::uint32_t kind : {1u, 2u}) {
        for (double bearing : {0.0, 90.0, 180.0, 270.0, 33.0}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " bearing " << bearing);
            const double tilt = kind == 1 ? 30.0 : 40.0;
            const QuorvImageData straight = MakeCamera(kind, bearing, tilt);
            // Kind 2 always counts as along the meridian, as does kind 1 facing 0 or 180. Those
            // cases are held to 1e-6 on the axis; other kind 1 bearings are held to a pixel.
            const bool alongMeridian = kind == 2 || bearing == 0.0 || bearing == 180.0;
            for (double row : {0.0, 0.3, 0.5, 0.9}) {
                // Takes the centre column at rows 0, 0.3, 0.5 and 0.9 of the height.
                const XYPair<double> axis(Width / 2, Height * row);
                EXPECT_LE(PixelDistance(straight.GroundToPixel(straight.PixelToGround(axis)), axis),
                          alongMeridian ? 1e-6 : 1.0);
            }
            // The rolled variant ORs 0x10 into the kind and adds a roll of 3, distortion and an
            // off-centre principal point. Its worst round trip over the image must stay within a
            // pixel.
            QuorvImageData rolled = MakeCamera(kind | 0x10, bearing, tilt, 3);
            rolled.SetDistortion(2e-9, 0, 0);
            rolled.SetPrincipalPoint({0.01, -0.01});
            EXPECT_LE(WorstRoundTrip(rolled), 1.0);
        }
    }
}

TEST(QuorvImageDataTest, CamerasLookingNorthEastSouthWestSeeTheirCentreThatWay) {
    for (double bearing : {0.0, 90.0, 180.0, 270.0}) {
        SCOPED_TRACE(bearing);
        const QuorvImageData kind1 = MakeCamera(1, bearing, 45);
        const Location centre1 = kind1.PixelToGround(CentrePixel);
        EXPECT_NEAR(BearingDegrees(kind1, CameraLocation, centre1), bearing, 1e-6);
        // Up on the ground is the bearing, turned by the meridians' convergence over 1.7 km.
        EXPECT_NEAR(kind1.GetBearing().Get(AngleDegree, true), bearing, 0.01);
        // Kind 3 tilts are negative: -45 looks 45 degrees down, giving the same 1000 m centre
        // distance as kind 1 at 45.
        QuorvImageData kind3 = MakeCamera(3, bearing, -45);
        const Location centre3 = kind3.PixelToGround(CentrePixel);
        EXPECT_NEAR(Metres(kind3, CameraLocation, centre3), 1000.0, 1e-3);
        // Ground offsets are taken along the chord's mid-point azimuth.
        EXPECT_NEAR(BearingDegrees(kind3, CameraLocation, centre3), bearing, 0.005);
    }
}

TEST(QuorvImageDataTest, FullModelRoundTripsWithinAThousandthOfAPixel) {
    for (double bearing : {0.0, 90.0, 180.0, 270.0, 123.0}) {
        SCOPED_TRACE(bearing);
        // Each bearing is tried with the fixture's default and with 70 as the second argument.
        EXPECT_LE(WorstRoundTrip(FullModel(bearing)), 1e-3);
        EXPECT_LE(WorstRoundTrip(FullModel(bearing, 70.0)), 1e-3);
    }
}

TEST(QuorvImageDataTest, RightMountedCameraSeesTheImageMirroredThroughItsCentre) {
    QuorvImageData right = FullModel(90);
    right.SetCameraMount(0x200);
    const QuorvImageData left = FullModel(90);
    EXPECT_TRUE(right.IsRightMounted());
    EXPECT_FALSE(left.IsRightMounted());
    // Mirroring through the centre: right-mounted (0.25, 0.1) lands where left-mounted (-0.25,
    // -0.1) does. The same normalised point on the two cameras lies more than 100 m apart.
    ExpectSameLocation(right, right.NormalizedToGround({0.25, 0.1}),
                       left.NormalizedToGround({-0.25, -0.1}), 1e-6);
    EXPECT_GT(
        Metres(right, right.NormalizedToGround({0.25, 0.1}), left.NormalizedToGround({0.25, 0.1})),
        100.0);
    EXPECT_LE(WorstRoundTrip(right), 1e-3);
}

TEST(QuorvImageDataTest, CameraMountLivesInBits8To11OrWithBit15In20To23) {
    QuorvImageData data = MakeCamera(3, 0, -45);
    // Only the mount bits are kept: 0x2FF stores 0x200, and the flags read kind 3 plus 0x200 =
    // 0x203.
    data.SetCameraMount(0x2FF);
    EXPECT_EQ(data.GetCameraMount(), 0x200u);
    EXPECT_EQ(data.GetFlags(), 0x203u);
    EXPECT_TRUE(data.IsRightMounted());
    // With bit 15 set (0x8003), the mount moves up. Mount 2 is stored as 2 << 20 = 0x200000,
    // giving flags 0x208003, and mount 2 is not right-mounted.
    data.SetFlags(0x8003);
    data.SetCameraMount(0x202);
    EXPECT_EQ(data.GetCameraMount(), 2u);
    EXPECT_EQ(data.GetFlags(), 0x208003u);
    EXPECT_FALSE(data.IsRightMounted());
    data.SetFlags(0x201); // kind 1 is never mirrored
    EXPECT_FALSE(data.IsRightMounted());
}

TEST(QuorvImageDataTest, DistortionAppliesWithinOneNormalisedUnitOnly) {
    QuorvImageData data = FullModel(0);
    data.SetPrincipalPoint({0, 0});
    const XYPair<double> inside = data.NormalizedToImagePlaneUnmirrored({0.6, 0.0});
    // Distortion pulls 0.6 inward from 0.6 x 36 = 21.6 mm on the 36 mm width, and the inverse
    // recovers 0.6.
    EXPECT_LT(inside.x, 0.6 * 36.0 - 1e-3);
    EXPECT_NEAR(data.ImagePlaneToNormalizedUnmirrored(inside).x, 0.6, 1e-6);
    // At 1.5, beyond one normalised unit, the mapping stays linear: 1.5 x 36 = 54 mm.
    EXPECT_EQ(data.NormalizedToImagePlaneUnmirrored({1.5, 0.0}).x, 1.5 * 36.0);
    // Flags 3 leave out 0x10, so no distortion applies. 0.6 maps to exactly 21.6 mm, and the
    // inverse divides 18 mm by 36 and -6 mm by 24 to give (0.5, -0.25).
    data.SetFlags(3);
    EXPECT_EQ(data.NormalizedToImagePlaneUnmirrored({0.6, 0.0}).x, 0.6 * 36.0);
    EXPECT_EQ(data.ImagePlaneToNormalizedUnmirrored({18.0, -6.0}), XYPair<double>(0.5, -0.25));
}

TEST(QuorvImageDataTest, PointsBehindTheFullModelCamera) {
    QuorvImageData data = MakeCamera(3, 0, -45);
    const GeoCoordSys& system = data.GetCoordSys();
    // 1500 m south lies more than 90 degrees from the axis, which points 45 degrees down north.
    const Location south = system.MoveByOffsets(CameraLocation, LengthMeasure(LengthMetre, 0),
                                                LengthMeasure(LengthMetre, -1500));
    const Location north = system.MoveByOffsets(CameraLocation, LengthMeasure(LengthMetre, 0),
                                                LengthMeasure(LengthMetre, 800));
    EXPECT_TRUE(data.IsBehindCamera(south));
    EXPECT_FALSE(data.IsBehindCamera(north));
    // The box cornered at the visible north point and the hidden south point straddles the cut, so
    // it is partly behind.
    EXPECT_TRUE(data.IsBoxPartlyBehindCamera(north, south));
    bool notVisible = false;
    // A hidden point converts to (0, 0) and sets notVisible; the visible north point must then
    // clear it.
    EXPECT_EQ(data.GroundToNormalizedFull(south, 0.0, false, &notVisible), XYPair<double>(0, 0));
    EXPECT_TRUE(notVisible);
    data.GroundToNormalizedFull(north, 0.0, false, &notVisible);
    EXPECT_FALSE(notVisible);
    // Not without a height.
    data.SetAltitude(LengthMeasure(LengthMetre, 0.0));
    EXPECT_FALSE(data.IsBehindCamera(south));
}

TEST(QuorvImageDataTest, PointsBehindTheClosedFormCamerasAreHiddenToo) {
    const QuorvImageData reference = MakeCamera(1, 0, 45);
    const GeoCoordSys& system = reference.GetCoordSys();
    auto at = [&](double east, double north) {
        return system.MoveByOffsets(CameraLocation, LengthMeasure(LengthMetre, east),
                                    LengthMeasure(LengthMetre, north));
    };
    struct Case {
        std::uint32_t kind;
        double tilt;
        double roll;
        Location point;
        bool behind;
    };
    // 1000 m up, looking north 45 degrees down: the image plane meets the ground 1000 m south.
    const Case cases[] = {
        {1, 45, 0, at(0, -1500), true},   {1, 45, 0, at(0, -900), false},
        {1, 45, 0, at(3000, 800), false}, {2, 45, 0, at(0, -1500), true},
        {2, 45, 0, at(0, -900), false},   {2, 0, 30, at(2000, 0), true}, // across the roll
        {2, 0, 30, at(1500, 0), false},   {2, 0, 30, at(-5000, 0), false},
    };
    // For the roll cases, tilt 0 with roll 30 leans the image plane 30 degrees, so it meets the
    // ground about 1000 / tan 30 = 1732 m east. That puts 2000 m behind the camera and leaves 1500
    // m and -5000 m in front.
    for (const Case& c : cases) {
        const QuorvImageData camera = MakeCamera(c.kind, 0, c.tilt, c.roll);
        EXPECT_EQ(camera.IsBehindCamera(c.point), c.behind) << c.kind << " " << c.tilt;
        // Seeded with the opposite of the expected answer, so passing needs the call to write
        // notVisible either way.
        bool notVisible = !c.behind;
        const XYPair<double> normalized =
            camera.GroundToNormalizedFull(c.point, 0.0, false, &notVisible);
        EXPECT_EQ(notVisible, c.behind);
        if (c.behind) {
            EXPECT_EQ(normalized, XYPair<double>(0, 0));
        }
    }
}

TEST(QuorvImageDataTest, WithoutAGivenElevationEveryKindStandsOnTheStoredOne) {
    for (std::uint32_t kind : {1u, 2u, 3u}) {
        QuorvImageData camera = MakeCamera(kind, 30, kind == 3 ? -50 : 40);
        camera.SetAltitude(LengthMeasure(LengthMetre, 1300.0));
        // Altitude 1300 over a stored elevation of 300 keeps the camera 1000 m above its ground.
        camera.SetElevation(300.0);
        const Location ground = camera.PixelToGround(CentrePixel);
        bool notVisible = true;
        const XYPair<double> checked = camera.NormalizedToPixel(
            camera.GroundToNormalizedFull(ground, 0.0, false, &notVisible));
        EXPECT_FALSE(notVisible);
        EXPECT_LT(PixelDistance(checked, CentrePixel), 1e-3) << kind;
        EXPECT_LT(Metres(camera, camera.NormalizedToGroundFull({0, 0}, 0.0, false), ground), 1e-6);
        // A given elevation still applies.
        EXPECT_GT(Metres(camera, camera.NormalizedToGroundFull({0, 0}, 0.0, true), ground), 100.0);
    }
}

TEST(QuorvImageDataTest, RaysLevelUpwardOrMeetingTheGroundFarAwayAreAboveTheHorizon) {
    // Axis 10 degrees down; image x runs forward and up, so the right edge looks up.
    const QuorvImageData data = MakeCamera(3, 0, -80);
    EXPECT_FALSE(data.IsAboveHorizon(CentrePixel));
    EXPECT_FALSE(data.IsAboveHorizon({Width * 0.95, Height / 2}));
    EXPECT_TRUE(data.IsAboveHorizon({Width, Height / 2}));
    // The axis 1e-7 rad below the horizontal meets the ground 10^10 m away.
    QuorvImageData grazing = MakeCamera(3, 0, 0);
    const AngleMeasure tilt(-(std::numbers::pi / 2 - 1e-7));
    grazing.SetAngles(nullptr, &tilt, nullptr);
    EXPECT_TRUE(grazing.IsAboveHorizon(CentrePixel));
    // The top row of a single-tilt camera looking 1 degree down looks up.
    EXPECT_TRUE(MakeCamera(1, 0, 1).IsAboveHorizon({Width / 2, 0}));
}

// The closed formulas of kinds 1 and 2 answer a ground point behind the camera for a ray that
// does not go down in front of it; the horizon test says so. A camera 5 degrees down sees the
// level ray at row 1200 - 100 tan(5 degrees) x 100 = 325.1; at row 340 the ground lies 675 km
// away, at row 327 5070 km away (beyond the horizon distance).
TEST(QuorvImageDataTest, EveryKindTellsRaysThatMissTheGroundInFront) {
    struct Case {
        const char* name;
        QuorvImageData camera;
        XYPair<double> pixel;
        bool above;
    };
    // Kind 1 at tilt 5 and kind 2 at tilt 85 both look 5 degrees down, so both use the rows worked
    // out above. The rolled cases turn the same test sideways, with column 0 on the far side.
    const Case cases[] = {
        {"single tilt, centre", MakeCamera(1, 0, 5), CentrePixel, false},
        {"single tilt, below the horizon", MakeCamera(1, 0, 5), {Width / 2, 340}, false},
        {"single tilt, too far", MakeCamera(1, 0, 5), {Width / 2, 327}, true},
        {"single tilt, level ray", MakeCamera(1, 0, 5), {Width / 2, 325.1}, true},
        {"single tilt, top", MakeCamera(1, 30, 5), {0, 0}, true},
        {"single tilt rolled, far side", MakeCamera(1, 0, 5, 90), {0, Height / 2}, true},
        {"single tilt rolled, near side", MakeCamera(1, 0, 5, 90), {Width, Height / 2}, false},
        {"nadir, centre", MakeCamera(2, 0, 85), CentrePixel, false},
        {"nadir, below the horizon", MakeCamera(2, 0, 85), {Width / 2, 340}, false},
        {"nadir, too far", MakeCamera(2, 0, 85), {Width / 2, 327}, true},
        {"nadir, top", MakeCamera(2, 0, 85), {Width / 2, 0}, true},
        {"nadir rolled, far side", MakeCamera(2, 0, 0, 85), {0, Height / 2}, true},
        {"nadir rolled, near side", MakeCamera(2, 0, 0, 85), {Width, Height / 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every ray found below the horizon must give a ground point that is not behind the
        // camera.
        EXPECT_EQ(c.camera.IsAboveHorizon(c.pixel), c.above);
        if (!c.above) {
            EXPECT_FALSE(c.camera.IsBehindCamera(c.camera.PixelToGround(c.pixel)));
        }
    }
}

TEST(QuorvImageDataTest, ResolutionsOfANadirFullModelCamera) {
    QuorvImageData data = MakeCamera(3, 0, 0);
    // 1000 m x 36 mm / 100 mm = 360 m over 3600 pixels.
    EXPECT_NEAR(data.GetResolution(0), 0.1, 1e-6);
    EXPECT_NEAR(data.GetStoredResolution(), 0.1, 1e-6);
    // Asking with 1800 returns 0.2 but leaves the stored 0.1 unchanged.
    EXPECT_NEAR(data.GetResolution(1800), 0.2, 1e-6);
    EXPECT_NEAR(data.GetStoredResolution(), 0.1, 1e-6);
    EXPECT_NEAR(data.GetResolutionAtRow(0, 600), 0.1, 1e-6);
    EXPECT_NEAR(data.GetResolutionAt(0, data.PixelToGround({100, 100})), 0.1, 1e-6);
    // With no image size the computed resolution is 0, and the value given to SetResolution is
    // what stays stored.
    data.SetImageSize({0, 0});
    data.SetResolution(7.0);
    EXPECT_EQ(data.GetResolution(0), 0.0);
    EXPECT_EQ(data.GetStoredResolution(), 7.0);
}

TEST(QuorvImageDataTest, ObliqueResolutionGrowsWithDistanceAndHiddenPointsUseRowOne) {
    QuorvImageData kind1 = MakeCamera(1, 0, 30);
    // Row 0, at the top, looks furthest away, so its ground resolution is coarser than the bottom
    // row's.
    EXPECT_GT(kind1.GetResolutionAtRow(0, 0), kind1.GetResolutionAtRow(0, Height));
    QuorvImageData kind3 = MakeCamera(3, 0, -45);
    const Location behind = kind3.GetCoordSys().MoveByOffsets(
        CameraLocation, LengthMeasure(LengthMetre, 0), LengthMeasure(LengthMetre, -1500));
    // A point behind the camera gets the resolution of row 1.5 x Height rather than that of a
    // projected row.
    EXPECT_DOUBLE_EQ(kind3.GetResolutionAt(0, behind), kind3.GetResolutionAtRow(0, 1.5 * Height));
}

// A 50 m pole standing at distance dA on the view line: its top's ray meets the ground at
// dB = dA H / (H - 50).
TEST(QuorvImageDataTest, HeightOfAKnownVerticalForEachKind) {
    struct Case {
        const char* name;
        QuorvImageData data;
        double baseDistance;
    };
    // The nadir base, 1000 tan 40 = about 839.1 m, is the ground distance of its centre ray; the
    // off-axis full model uses 1200 m.
    const Case cases[] = {
        {"single tilt", MakeCamera(1, 0, 45), 1000.0},
        {"nadir", MakeCamera(2, 0, 40), 1000.0 * std::tan(40 * Degree)},
        {"full model", MakeCamera(3, 0, -45), 1000.0},
        {"full model off axis", FullModel(0), 1200.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GeoCoordSys& system = c.data.GetCoordSys();
        // dB = dA x 1000 / 950 by the formula above with H = 1000 m; for dA = 1000 m the top lies
        // at about 1052.6 m.
        const double topDistance = c.baseDistance * 1000.0 / 950.0;
        const Location base = system.MoveByDistanceAndBearing(
            CameraLocation, LengthMeasure(LengthMetre, c.baseDistance), AngleMeasure(0.0));
        const Location top = system.MoveByDistanceAndBearing(
            CameraLocation, LengthMeasure(LengthMetre, topDistance), AngleMeasure(0.0));
        EXPECT_NEAR(c.data.MeasureHeight(base, top, 0.0), 50.0, 1e-3);
    }
}

TEST(QuorvImageDataTest, FullModelHeightIsZeroWhenTheTopIsUnderTheCamera) {
    const QuorvImageData data = MakeCamera(3, 0, -45);
    const Location base = data.PixelToGround(CentrePixel);
    // A top straight under the camera gives a height of exactly 0.
    EXPECT_EQ(data.MeasureHeight(base, CameraLocation, 0.0), 0.0);
}

TEST(QuorvImageDataTest, SegmentsGoingBehindAreCutAFocalLengthBeforeTheImagePlane) {
    // Every kind looks north 45 degrees down from 1000 m: the image plane meets the ground
    // 1000 m south of the camera, and the cut lies 0.1 m (the 100 mm focal length) in front
    // of it, 0.1 / sin 45 m along the ground.
    const QuorvImageData reference = MakeCamera(1, 0, 45);
    const GeoCoordSys& system = reference.GetCoordSys();
    auto at = [&](double east, double north) {
        return system.MoveByOffsets(CameraLocation, LengthMeasure(LengthMetre, east),
                                    LengthMeasure(LengthMetre, north));
    };
    const Location ahead = at(0, 800);
    const Location behind = at(0, -1500);
    for (const auto& [kind, tilt] : {std::pair{1u, 45.0}, {2u, 45.0}, {3u, -45.0}}) {
        const QuorvImageData camera = MakeCamera(kind, 0, tilt);
        Location out;
        ASSERT_TRUE(camera.IntersectHorizonLine(ahead, behind, out)) << kind;
        LengthMeasure east, north;
        system.GetOffsets(CameraLocation, out, east, north, false);
        EXPECT_NEAR(east.Get(LengthMetre), 0.0, 1e-6) << kind;
        // -1000 + 0.1 / sin 45 gives -999.859 m north.
        EXPECT_NEAR(north.Get(LengthMetre), -1000.0 + 0.1 / std::sin(45 * Degree), 1e-3) << kind;
        EXPECT_FALSE(camera.IsBehindCamera(out));
        // Nothing to cut between two visible points.
        EXPECT_FALSE(camera.IntersectHorizonLine(ahead, at(50, 300), out));
    }
    // A slanting segment is cut on its own line.
    const QuorvImageData camera = MakeCamera(3, 0, -45);
    Location out;
    // From (-400, 800) to (2000, -1600), the segment runs 2400 m east while running 2400 m south.
    // Along it, east = -400 - (north - 800).
    ASSERT_TRUE(camera.IntersectHorizonLine(at(-400, 800), at(2000, -1600), out));
    LengthMeasure east, north;
    system.GetOffsets(CameraLocation, out, east, north, false);
    EXPECT_NEAR(east.Get(LengthMetre), -400.0 - (north.Get(LengthMetre) - 800.0), 1e-3);
    QuorvImageData grounded = camera;
    grounded.SetAltitude(LengthMeasure(LengthMetre, 0));
    // With no altitude nothing is behind the camera, so there is nothing to cut.
    EXPECT_FALSE(grounded.IntersectHorizonLine(ahead, behind, out));
}

TEST(QuorvImageDataTest, FootprintAndBearingFollowTheModel) {
    const QuorvImageData data = FullModel(200);
    const auto& footprint = data.GetFootprint();
    // Vertex 0 is the (-0.5, -0.5) corner and vertex 2 the opposite (0.5, 0.5) corner.
    EXPECT_EQ(footprint.GetVertexRef(0), data.NormalizedToGround({-0.5, -0.5}));
    EXPECT_EQ(footprint.GetVertexRef(2), data.NormalizedToGround({0.5, 0.5}));
    // The bearing runs from the ground centre to the ground point of the normalised edge midpoint
    // (0, -0.5).
    const double expected =
        data.GetCoordSys()
            .Bearing(data.NormalizedToGround({0, 0}), data.NormalizedToGround({0, -0.5}))
            .Get(AngleRadian, false);
    EXPECT_EQ(data.GetBearing().Get(AngleRadian, false), expected);
}

TEST(QuorvImageDataTest, ConversionsAtAGivenElevation) {
    const QuorvImageData full = FullModel(45);
    const XYPair<double> pixel(500, 700);
    const Location raised = full.PixelToGroundAtElevation(pixel, 200.0);
    EXPECT_LE(PixelDistance(full.GroundToPixelAtElevation(raised, 200.0), pixel), 1e-3);
    // Ground raised to 200 m stops the ray nearer the camera.
    EXPECT_LT(Metres(full, CameraLocation, raised),
              Metres(full, CameraLocation, full.PixelToGround(pixel)));
    // Kinds 1 and 2 take the elevation passed only when it is given.
    const QuorvImageData kind1 = MakeCamera(1, 45, 30);
    EXPECT_EQ(kind1.NormalizedToGroundFull({0.1, 0.2}, 200.0, false),
              kind1.NormalizedToGround({0.1, 0.2}));
    QuorvImageData lowered = kind1;
    lowered.SetElevation(200.0);
    // Passing 200 here matches a copy that stores 200 as its elevation.
    EXPECT_EQ(kind1.PixelToGroundAtElevation(pixel, 200.0), lowered.PixelToGround(pixel));
    // With flag 0x40 the altitude is the height above ground.
    QuorvImageData aboveGround = full;
    aboveGround.SetFlags(full.GetFlags() | QuorvImageData::AltitudeAboveGroundFlag);
    // With the altitude counted above ground, the camera rises with the 200 m ground. The geometry
    // is therefore unchanged and equals the default conversion.
    EXPECT_EQ(aboveGround.PixelToGroundAtElevation(pixel, 200.0), full.PixelToGround(pixel));
}

TEST(QuorvImageDataTest, DegenerateModelsAnswerTheirFallbacks) {
    QuorvImageData data = FullModel(0);
    // A focal plane of zero width gives no scale, and the conversion answers (0, 0).
    data.SetFocalPlaneSize({0, 24});
    EXPECT_EQ(data.GroundToNormalized(CameraLocation), XYPair<double>(0, 0));
    QuorvImageData nadir = MakeCamera(2, 0, 10);
    // With zero focal length, every normalised point answers the camera location.
    nadir.SetFocalLength(0.0);
    EXPECT_EQ(nadir.NormalizedToGround({0.2, 0.3}), CameraLocation);
    QuorvImageData flat = MakeCamera(1, 0, 45);
    flat.SetAltitude(LengthMeasure(LengthMetre, 0.0));
    EXPECT_EQ(flat.GroundToNormalized(CameraLocation), XYPair<double>(0, 0));
}

TEST(QuorvImageDataTest, CopyKeepsTheModelButNotTheAngleConventionBit) {
    QuorvImageData source = FullModel(77);
    source.SetFlags(source.GetFlags() | QuorvImageData::AngleConventionFlag);
    source.SetLegacyOption(6, true);
    // Copy construction drops AngleConventionFlag but keeps legacy option 6 and identical
    // conversions.
    const QuorvImageData copy(source);
    EXPECT_EQ(copy.GetFlags(), source.GetFlags() & ~QuorvImageData::AngleConventionFlag);
    EXPECT_TRUE(copy.GetLegacyOption(6));
    EXPECT_EQ(copy.PixelToGround({10, 20}), source.PixelToGround({10, 20}));
    QuorvImageData target = MakeCamera(1 | QuorvImageData::AngleConventionFlag, 0, 30);
    // Assignment keeps the target's own AngleConventionFlag while taking the source's model,
    // including its distortion coefficients.
    target = copy;
    EXPECT_EQ(target.GetFlags() & QuorvImageData::AngleConventionFlag,
              QuorvImageData::AngleConventionFlag);
    EXPECT_EQ(target.GroundToPixel(CameraLocation), source.GroundToPixel(CameraLocation));
    double k1 = 0, k2 = 0, k3 = 0;
    target.GetDistortion(k1, k2, k3);
    // 1e-9, 5e-17 and 0 are FullModel's coefficients, carried over from the source.
    EXPECT_EQ(k1, 1e-9);
    EXPECT_EQ(k2, 5e-17);
    EXPECT_EQ(k3, 0.0);
}
