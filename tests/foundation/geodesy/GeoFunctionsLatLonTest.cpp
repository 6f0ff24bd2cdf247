// Reference values come from GeographicLib's exact geodesics on the same ellipsoid (GRS80).
#include "foundation/geodesy/GeoFunctionsLatLon.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Locations hold radians; these constants convert degrees and arc-seconds for setting up cases and
// tolerances.
constexpr double Pi = std::numbers::pi;
constexpr double Degree = Pi / 180.0;
constexpr double ArcSecond = Degree / 3600.0;
constexpr double Millimetre = 0.001;
// The circumference the spherical fallback divides by; the fallback tests rebuild their expected
// values from it.
constexpr double SphereCircumference = 40074155.89;

class GeoFunctionsLatLonTest : public ::testing::Test {
protected:
    // Takes longitude first, matching Location's x, and converts both degree values to radians.
    static Location Degrees(double longitude, double latitude) {
        return Location(longitude * Degree, latitude * Degree);
    }

    // The exact distance between two locations.
    double ReferenceDistance(const Location& p, const Location& q) const {
        double s12 = 0.0;
        // GeographicLib takes latitude before longitude, in degrees, so y and x are swapped and
        // converted.
        reference.Inverse(p.y / Degree, p.x / Degree, q.y / Degree, q.x / Degree, s12);
        return s12;
    }

    // The exact end of a line, as a location.
    Location ReferenceEnd(const Location& p, double azimuthDegrees, double length) const {
        double lat2 = 0.0, lon2 = 0.0;
        // Azimuth is in degrees clockwise from north; the end comes back in degrees and is turned
        // into a radian Location.
        reference.Direct(p.y / Degree, p.x / Degree, azimuthDegrees, length, lat2, lon2);
        return Degrees(lon2, lat2);
    }

    // The exact distance from p to the geodesic segment a-b: the nearest point of the segment
    // found by a golden-section search along the geodesic.
    double ReferenceDistanceToSegment(const Location& p, const Location& a,
                                      const Location& b) const {
        const GeographicLib::GeodesicLine line =
            reference.InverseLine(a.y / Degree, a.x / Degree, b.y / Degree, b.x / Degree);
        // Distance from p to the point s metres along the geodesic from a.
        auto distanceAt = [&](double s) {
            double lat = 0.0, lon = 0.0;
            line.Position(s, lat, lon);
            return ReferenceDistance(p, Degrees(lon, lat));
        };
        // The golden ratio's reciprocal, about 0.618: each step keeps that share of the bracket,
        // so 100 steps narrow it by a factor of about 1e-21. This assumes the distance has a
        // single minimum along the segment.
        const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
        double low = 0.0, high = line.Distance();
        for (int i = 0; i < 100; ++i) {
            const double left = high - ratio * (high - low);
            const double right = low + ratio * (high - low);
            // Both probes are re-evaluated each step rather than reused, which costs two Inverse
            // calls per iteration but keeps the loop simple.
            if (distanceAt(left) < distanceAt(right))
                high = right;
            else
                low = left;
        }
        return distanceAt((low + high) / 2.0);
    }

    // A point at the given distance to the left of the geodesic a-b, level with the given
    // fraction of its length.
    Location BesideSegment(const Location& a, const Location& b, double fraction,
                           double offset) const {
        const GeographicLib::GeodesicLine line =
            reference.InverseLine(a.y / Degree, a.x / Degree, b.y / Degree, b.x / Degree);
        double lat = 0.0, lon = 0.0, azimuth = 0.0;
        // Also reads the geodesic's forward azimuth at that point, so the offset can be taken
        // square to the line.
        line.Position(fraction * line.Distance(), lat, lon, azimuth);
        // Azimuth minus 90 degrees points left of the direction of travel. A negative offset makes
        // Direct run backwards along that azimuth, which puts the point to the right.
        return ReferenceEnd(Degrees(lon, lat), azimuth - 90.0, offset);
    }

    static bool IsNoLocation(const Location& location) {
        return std::isnan(location.x) && std::isnan(location.y);
    }

    // A latitude within the poles and a longitude in (-pi, pi].
    static bool IsOnTheGlobe(const Location& location) {
        // The longitude test excludes -pi, so a result written as -pi instead of pi fails.
        return std::fabs(location.y) <= Pi / 2 && location.x > -Pi && location.x <= Pi;
    }

    // The functions under test and the reference use the same GRS80 ellipsoid, so any disagreement
    // comes from the method, not the figure.
    const GeoFunctionsLatLon functions{GeoFunctionsLatLon::Grs80SemiMajorAxis,
                                       GeoFunctionsLatLon::Grs80Flattening};
    const GeographicLib::Geodesic reference{6378137.0, 1.0 / 298.257222101};
};

// Lines of 10 m to 100 km at latitudes up to 70 degrees in twelve azimuths and more.
TEST_F(GeoFunctionsLatLonTest, InverseAgreesWithExactGeodesicsToAMillimetre) {
    for (double length : {10.0, 100.0, 1000.0, 10000.0, 50000.0, 100000.0})
        for (double latitude = -70.0; latitude <= 70.0; latitude += 10.0)
            for (double azimuth = -180.0; azimuth < 180.0; azimuth += 25.0) {
                const Location p = Degrees(13.5, latitude);
                const Location q = ReferenceEnd(p, azimuth, length);
                LengthMeasure distance;
                AngleMeasure bearing;
                functions.DistanceAndBearing(p, q, distance, bearing);
                EXPECT_NEAR(distance.Get(1), length, Millimetre)
                    << length << " m at " << latitude << " deg, azimuth " << azimuth;
                // std::remainder wraps the difference into [-pi, pi], so -180 and 180 degrees
                // count as the same azimuth.
                const double azimuthError =
                    std::remainder(bearing.Get(0, false) - azimuth * Degree, 2 * Pi);
                EXPECT_NEAR(azimuthError, 0.0, 0.001 * ArcSecond)
                    << length << " m at " << latitude << " deg, azimuth " << azimuth;
                // The single-answer calls must agree exactly with the combined call.
                EXPECT_EQ(functions.Distance(p, q).Get(1), distance.Get(1));
                EXPECT_EQ(functions.Bearing(p, q).Get(0, false), bearing.Get(0, false));
            }
}

TEST_F(GeoFunctionsLatLonTest, DirectAgreesWithExactGeodesicsToAMillimetre) {
    for (double length : {10.0, 1000.0, 10000.0, 50000.0, 100000.0})
        for (double latitude = -70.0; latitude <= 70.0; latitude += 10.0)
            for (double azimuth = -180.0; azimuth < 180.0; azimuth += 25.0) {
                const Location p = Degrees(-71.25, latitude);
                const Location moved = functions.MoveByDistanceAndBearing(
                    p, LengthMeasure(1, length), AngleMeasure(azimuth * Degree));
                // The moved point is compared by its distance from the exact end, which gives one
                // metric tolerance at every latitude.
                EXPECT_LT(ReferenceDistance(moved, ReferenceEnd(p, azimuth, length)), Millimetre)
                    << length << " m at " << latitude << " deg, azimuth " << azimuth;
            }
}

TEST_F(GeoFunctionsLatLonTest, MoveAndMeasureBackReproduceTheLine) {
    const Location origin = Degrees(10.0, 20.0);
    const Location moved = functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, 300000.0),
                                                              AngleMeasure(20.0 * Degree));
    // Get(1, false) answers degrees here, so the bearing tolerance of 0.003/3600 is 0.003
    // arc-seconds.
    EXPECT_NEAR(functions.Distance(origin, moved).Get(1), 300000.0, 0.003);
    EXPECT_NEAR(functions.Bearing(origin, moved).Get(1, false), 20.0, 0.003 / 3600.0);
    // Over 300 km the series still lies within a centimetre of the exact geodesic.
    EXPECT_LT(ReferenceDistance(moved, ReferenceEnd(origin, 20.0, 300000.0)), 0.01);
}

TEST_F(GeoFunctionsLatLonTest, OffsetsMoveBackToTheSecondPoint) {
    const Location p = Degrees(10.0, 20.0);
    for (const Location& q : {Degrees(10.3, 20.2), Degrees(9.8, 19.9), Degrees(10.0, 20.5),
                              Degrees(10.6, 20.0), Degrees(9.95, 20.01)}) {
        LengthMeasure east, north;
        // The last argument false asks for signed offsets, east and north positive.
        functions.GetOffsets(p, q, east, north, false);
        EXPECT_LT(ReferenceDistance(functions.MoveByOffsets(p, east, north), q), Millimetre);
    }
}

TEST_F(GeoFunctionsLatLonTest, OffsetsAreSignedEastAndNorthOrAbsolute) {
    const Location p = Degrees(10.0, 20.0);
    const Location southWest = Degrees(9.9, 19.9);
    LengthMeasure east, north;
    // Both components point south-west, so each is well below zero (the points are about 0.1
    // degree apart).
    functions.GetOffsets(p, southWest, east, north, false);
    EXPECT_LT(east.Get(1), -10000.0);
    EXPECT_LT(north.Get(1), -10000.0);
    LengthMeasure absoluteEast, absoluteNorth;
    functions.GetOffsets(p, southWest, absoluteEast, absoluteNorth, true);
    // With absolute set, each offset is the magnitude of the signed one; here both are negative,
    // so the absolute values are their negations.
    EXPECT_EQ(absoluteEast.Get(1), -east.Get(1));
    EXPECT_EQ(absoluteNorth.Get(1), -north.Get(1));
    // The chord's components make up its length.
    EXPECT_NEAR(std::hypot(east.Get(1), north.Get(1)), functions.Distance(p, southWest).Get(1),
                1e-6);
}

TEST_F(GeoFunctionsLatLonTest, IdenticalPointsGiveZeroes) {
    const Location p = Degrees(-3.0, 51.0);
    LengthMeasure distance, east, north;
    // Preset to 1.0 so the test sees the bearing written as 0 and not left alone.
    AngleMeasure bearing(1.0);
    functions.DistanceAndBearing(p, p, distance, bearing);
    functions.GetOffsets(p, p, east, north, false);
    EXPECT_EQ(distance.Get(1), 0.0);
    EXPECT_EQ(bearing.Get(0, false), 0.0);
    EXPECT_EQ(east.Get(1), 0.0);
    EXPECT_EQ(north.Get(1), 0.0);
}

// Bearings are radians clockwise from north: +y is 0, +x is pi/2, -y is pi, -x is -pi/2. West
// answers a negative value, not 3pi/2.
TEST_F(GeoFunctionsLatLonTest, BearingsRunClockwiseFromNorth) {
    const Location origin(0.0, 0.0);
    EXPECT_NEAR(functions.Bearing(origin, Location(0.0, 0.01)).Get(0, false), 0.0, 1e-15);
    EXPECT_NEAR(functions.Bearing(origin, Location(0.01, 0.0)).Get(0, false), Pi / 2, 1e-15);
    EXPECT_NEAR(functions.Bearing(origin, Location(0.0, -0.01)).Get(0, false), Pi, 1e-15);
    EXPECT_NEAR(functions.Bearing(origin, Location(-0.01, 0.0)).Get(0, false), -Pi / 2, 1e-15);
}

TEST_F(GeoFunctionsLatLonTest, LinesAcrossTheAntimeridianAreMeasuredTheShortWay) {
    // The two points are 0.02 degrees of longitude apart across the 180th meridian, not 359.98
    // degrees apart the long way.
    const Location west = Degrees(179.99, 40.0);
    const Location east = Degrees(-179.99, 40.0);
    EXPECT_NEAR(functions.Distance(west, east).Get(1), ReferenceDistance(west, east), Millimetre);
    EXPECT_NEAR(functions.Distance(west, east).Get(1), 1707.877, 0.001);
    EXPECT_NEAR(functions.Bearing(west, east).Get(1, false), 90.0, 0.01);
    EXPECT_NEAR(functions.Bearing(east, west).Get(1, false), -90.0, 0.01);
    // Longitudes a whole turn apart name the same meridian.
    EXPECT_NEAR(functions.Distance(Degrees(10.0, 40.0), Degrees(370.001, 40.0)).Get(1),
                ReferenceDistance(Degrees(10.0, 40.0), Degrees(10.001, 40.0)), Millimetre);

    // The east offset equals the full short-way distance, since both points share a latitude.
    LengthMeasure eastOffset, northOffset;
    functions.GetOffsets(west, east, eastOffset, northOffset, false);
    EXPECT_NEAR(eastOffset.Get(1), 1707.877, 0.001);
    const Location moved = functions.MoveByOffsets(west, eastOffset, northOffset);
    EXPECT_LT(ReferenceDistance(moved, east), Millimetre);
}

// A 5000 km line at 45 degrees azimuth falls back to a sphere. Latitude advances by north × 2π /
// C: with north = east ≈ 3535534 m that is about 0.554 rad. Longitude advances by east × 2π /
// (cos(lat) × C) ≈ 0.784 rad, and since the origin longitude is 0, x is that advance alone.
TEST_F(GeoFunctionsLatLonTest, LongLineThatDoesNotConvergeTakesTheSphericalEstimate) {
    const Location origin = Degrees(0.0, 45.0);
    const double length = 5000000.0;
    const Location moved = functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, length),
                                                              AngleMeasure(45.0 * Degree));
    const double north = length * std::cos(45.0 * Degree);
    const double east = length * std::sin(45.0 * Degree);
    // Exact equality (to a few ulps) pins down the formula itself, including that it uses the
    // origin's latitude for the cosine.
    EXPECT_DOUBLE_EQ(moved.y, origin.y + north * 2 * Pi / SphereCircumference);
    EXPECT_DOUBLE_EQ(moved.x, east * 2 * Pi / (std::cos(origin.y) * SphereCircumference));

    // The same offsets given directly do not converge either.
    const Location byOffsets =
        functions.MoveByOffsets(origin, LengthMeasure(1, east), LengthMeasure(1, north));
    EXPECT_DOUBLE_EQ(byOffsets.y, moved.y);
    EXPECT_DOUBLE_EQ(byOffsets.x, moved.x);
}

TEST_F(GeoFunctionsLatLonTest, LongLineDueNorthConverges) {
    const Location origin = Degrees(0.0, 45.0);
    // The same 5000 km due north does converge. Because the line stays on its meridian, the
    // longitude stays exactly 0.
    const Location moved =
        functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, 5000000.0), NorthAngle);
    EXPECT_EQ(moved.x, 0.0);
    // Within 100 m of the exact end, where the sphere would be 60 km off.
    EXPECT_LT(ReferenceDistance(moved, ReferenceEnd(origin, 0.0, 5000000.0)), 100.0);
}

TEST_F(GeoFunctionsLatLonTest, ZeroDistanceStaysAndUnknownDistanceIsNoLocation) {
    const Location origin = Degrees(7.0, -33.0);
    const Location same =
        functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, 0.0), AngleMeasure(1.0));
    // A zero distance answers the origin exactly, whatever the bearing.
    EXPECT_EQ(same, origin);
    EXPECT_EQ(functions.MoveByOffsets(origin, LengthMeasure(1, 0.0), LengthMeasure(1, 0.0)),
              origin);
    const Location nowhere =
        functions.MoveByDistanceAndBearing(origin, InvalidLength, AngleMeasure(1.0));
    EXPECT_TRUE(std::isnan(nowhere.x) && std::isnan(nowhere.y));
    const Location noBearing =
        functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, 10.0), InvalidAngle);
    EXPECT_TRUE(std::isnan(noBearing.x) && std::isnan(noBearing.y));
}

TEST_F(GeoFunctionsLatLonTest, LengthsAreReadAndWrittenInTheCallersUnits) {
    const Location p = Degrees(2.0, 48.0);
    const Location q = ReferenceEnd(p, 30.0, 1000.0);
    // The caller's unit 4 is kept on output: 1000 m is written as 1000/0.3048 of that unit.
    LengthMeasure feet(4, 0.0);
    AngleMeasure bearing;
    functions.DistanceAndBearing(p, q, feet, bearing);
    EXPECT_EQ(feet.GetUnit(), 4);
    EXPECT_NEAR(feet.Get(4), 1000.0 / 0.3048, 1e-5);
    const Location moved =
        functions.MoveByDistanceAndBearing(p, LengthMeasure(2, 1.0), AngleMeasure(30.0 * Degree));
    EXPECT_LT(ReferenceDistance(moved, q), Millimetre);
    EXPECT_EQ(functions.GetLengthUnit(), 1);
}

// The first offset runs along the angle and the second 90 degrees to its right. The expected point
// is built the same way from two exact moves: 800 m along, then 300 m at angle + 90.
TEST_F(GeoFunctionsLatLonTest, RotatedOffsetsRunAlongTheAngleThenToItsRight) {
    const Location origin = Degrees(10.0, 50.0);
    const LengthMeasure along(1, 800.0);
    const LengthMeasure across(1, 300.0);
    for (double angle : {0.0, 30.0, 90.0, -135.0}) {
        const AngleMeasure bearing(angle * Degree);
        const Location moved = functions.MoveByRotatedOffsets(origin, bearing, along, across);
        const Location expected =
            ReferenceEnd(ReferenceEnd(origin, angle, 800.0), angle + 90.0, 300.0);
        EXPECT_LT(ReferenceDistance(moved, expected), Millimetre) << angle;
    }
    // At angle 0 the first offset goes north and the second east.
    const Location moved = functions.MoveByRotatedOffsets(origin, NorthAngle, along, across);
    EXPECT_GT(moved.y, origin.y);
    EXPECT_GT(moved.x, origin.x);
}

// Offsets of 4000 and 3000 km make a 5000 km hypotenuse (3-4-5). The fallback moves that single
// distance r along atan2(3000, 4000) + 10 degrees on the sphere.
TEST_F(GeoFunctionsLatLonTest, RotatedOffsetsThatDoNotConvergeTakeTheSphericalEstimate) {
    const Location origin = Degrees(0.0, 45.0);
    const double first = 4000000.0, second = 3000000.0;
    const double angle = 10.0 * Degree;
    const Location moved = functions.MoveByRotatedOffsets(
        origin, AngleMeasure(angle), LengthMeasure(1, first), LengthMeasure(1, second));
    const double theta = std::atan2(second, first) + angle;
    const double r = 5000000.0;
    EXPECT_DOUBLE_EQ(moved.y, origin.y + r * std::cos(theta) * 2 * Pi / SphereCircumference);
    EXPECT_DOUBLE_EQ(moved.x,
                     r * std::sin(theta) * 2 * Pi / (std::cos(origin.y) * SphereCircumference));
}

// The answer is the unsigned turn between the arms, never more than 180 degrees. From east to
// south-west is 225 degrees clockwise but answers 135.
TEST_F(GeoFunctionsLatLonTest, VertexAngleIsTheTurnBetweenTheArms) {
    const Location vertex = Degrees(0.0, 45.0);
    const Location north = ReferenceEnd(vertex, 0.0, 500.0);
    const Location east = ReferenceEnd(vertex, 90.0, 500.0);
    const Location southWest = ReferenceEnd(vertex, -135.0, 500.0);
    EXPECT_NEAR(functions.VertexAngle(vertex, north, east).Get(1, false), 90.0, 1e-6);
    EXPECT_NEAR(functions.VertexAngle(vertex, east, southWest).Get(1, false), 135.0, 1e-6);
    EXPECT_NEAR(functions.VertexAngle(vertex, north, southWest).Get(1, false), 135.0, 1e-6);
    // An arm of zero length has no direction, so the angle is NaN.
    EXPECT_TRUE(std::isnan(functions.VertexAngle(vertex, vertex, east).Get(0, false)));
    EXPECT_TRUE(std::isnan(functions.VertexAngle(vertex, north, vertex).Get(0, false)));
}

// Interpolation is linear in longitude and latitude: halfway between (0.1, 0.2) and (0.3, -0.4) is
// (0.2, -0.1).
TEST_F(GeoFunctionsLatLonTest, InterpolatesOnLongitudeAndLatitude) {
    const Location p(0.1, 0.2), q(0.3, -0.4);
    EXPECT_EQ(functions.Interpolate(p, q, 0.0), p);
    const Location end = functions.Interpolate(p, q, 1.0);
    EXPECT_DOUBLE_EQ(end.x, q.x);
    EXPECT_DOUBLE_EQ(end.y, q.y);
    const Location mid = functions.Interpolate(p, q, 0.5);
    EXPECT_DOUBLE_EQ(mid.x, 0.2);
    EXPECT_DOUBLE_EQ(mid.y, -0.1);
}

TEST_F(GeoFunctionsLatLonTest, ClosestPointScalesLongitudesByTheLatitude) {
    // At 60 degrees a degree of longitude is half a degree of latitude.
    const Location a = Degrees(0.0, 60.0);
    const Location b = Degrees(2.0, 61.0); // a 45-degree line in scaled terms
    const Location p = Degrees(2.0, 60.0);
    const Location foot = functions.ClosestPointOnSegment(p, a, b, false);
    // Longitude differences are scaled by cos of p's latitude. At 60 degrees k = 0.5, so b's 2
    // degrees east and 1 degree north make a 45-degree line.
    const double k = std::cos(p.y);
    // The foot lies on the line and the arm to p is perpendicular to it in scaled terms.
    EXPECT_NEAR((foot.y - a.y) * (b.x - a.x), (foot.x - a.x) * (b.y - a.y), 1e-15);
    EXPECT_NEAR((p.x - foot.x) * k * (b.x - a.x) * k + (p.y - foot.y) * (b.y - a.y), 0.0, 1e-15);

    // Beyond either end, clamping answers that end.
    EXPECT_EQ(functions.ClosestPointOnSegment(Degrees(4.0, 62.0), a, b, true), b);
    EXPECT_EQ(functions.ClosestPointOnSegment(Degrees(-2.0, 59.0), a, b, true), a);
    // A meridian segment answers its longitude at p's latitude, limited to the segment.
    const Location south = Degrees(1.0, 10.0), north = Degrees(1.0, 11.0);
    // The segment lies on one meridian, so the foot is at p's latitude on that meridian; p's
    // longitude plays no part.
    EXPECT_EQ(functions.ClosestPointOnSegment(Degrees(3.0, 10.5), south, north, true),
              Degrees(1.0, 10.5));
    EXPECT_EQ(functions.ClosestPointOnSegment(Degrees(3.0, 12.0), south, north, true), north);
}

// Nearly east-west edges: the latitude changes by less than the rounding of a slope would
// carry. The foot must lie on the segment, at the exact distance from GeographicLib (within the
// 2 cm by which a straight edge in longitude and latitude leaves the geodesic over 300 m).
TEST_F(GeoFunctionsLatLonTest, ClosestPointOnNearlyEastWestSegmentsLiesOnTheSegment) {
    // Each case builds b from a by a longitude span in degrees and a latitude rise directly in
    // radians. Rises of 1e-12 to 4e-8 rad are too small to write as a degree latitude without
    // rounding.
    struct Case {
        double latitude; // degrees, at a
        double span;     // degrees of longitude from a to b
        double rise;     // radians of latitude from a to b
        double fraction; // where p stands along the segment
        double offset;   // metres to the left of the segment (negative: right)
    };
    const Case cases[] = {
        {45.0, 0.004, 1e-9, 0.5, 0.83},    {45.0, 0.004, 1e-10, 0.37, -0.83},
        {45.0, 0.004, -3e-10, 0.81, 2.5},  {45.0, -0.004, 2e-9, 0.25, 12.0},
        {40.1, 0.005, 1e-10, 0.4, 0.83},   {0.0, 0.003, 1e-10, 0.6, 1.0},
        {-33.9, 0.004, 5e-10, 0.15, -4.0}, {-60.0, -0.006, -1e-10, 0.55, 0.3},
        {70.0, 0.01, 7e-10, 0.9, 25.0},    {80.0, 0.008, -2e-9, 0.33, 0.83},
        {12.5, 0.002, 1e-12, 0.5, 0.05},   {51.5, 0.005, 4e-8, 0.45, 3.0},
    };
    for (const Case& c : cases) {
        const Location a = Degrees(143.25, c.latitude);
        const Location b(a.x + c.span * Degree, a.y + c.rise);
        // p stands at a known fraction along the exact geodesic, offset square to it, so the exact
        // nearest distance is the offset itself to within the search.
        const Location p = BesideSegment(a, b, c.fraction, c.offset);
        const double expected = ReferenceDistanceToSegment(p, a, b);
        // Each p falls within the segment (fractions between 0.15 and 0.9), so clamping must not
        // change the answer.
        for (bool clamp : {true, false}) {
            const Location foot = functions.ClosestPointOnSegment(p, a, b, clamp);
            EXPECT_NEAR(functions.Distance(p, foot).Get(1), expected, 0.02)
                << "at " << c.latitude << " deg, rise " << c.rise << ", fraction " << c.fraction
                << ", clamp " << clamp;
        }
    }
}

TEST_F(GeoFunctionsLatLonTest, InterpolationAcrossTheAntimeridianTakesTheShortWay) {
    const Location west = Degrees(179.99, 40.0);
    const Location east = Degrees(-179.99, 40.0);
    // About 1708 m, the short way across the 180th meridian.
    const double length = ReferenceDistance(west, east);
    const Location mid = functions.Interpolate(west, east, 0.5);
    EXPECT_TRUE(IsOnTheGlobe(mid));
    EXPECT_NEAR(ReferenceDistance(west, mid), length / 2, Millimetre);
    EXPECT_NEAR(ReferenceDistance(mid, east), length / 2, Millimetre);

    // From east (-179.99) toward west the short way runs 0.02 degrees further west; a quarter of
    // that is 0.005, giving -179.995.
    const Location quarter = functions.Interpolate(east, west, 0.25);
    EXPECT_NEAR(quarter.x, -179.995 * Degree, 1e-12);
    EXPECT_NEAR(quarter.y, 40.0 * Degree, 1e-15);
    // Beyond the end the answer is still a longitude in (-pi, pi].
    const Location beyond = functions.Interpolate(east, west, 2.0);
    EXPECT_NEAR(beyond.x, 179.97 * Degree, 1e-12);
    EXPECT_TRUE(IsOnTheGlobe(beyond));
}

TEST_F(GeoFunctionsLatLonTest, ClosestPointAcrossTheAntimeridianTakesTheShortWay) {
    const Location a = Degrees(179.998, -35.0);
    // b is 0.004 degrees east of a across the 180th meridian with a tiny rise, a nearly east-west
    // edge.
    const Location b(-179.998 * Degree, a.y + 1e-8);
    for (double fraction : {0.1, 0.3, 0.5, 0.9}) {
        const Location p = BesideSegment(a, b, fraction, 5.0);
        const Location foot = functions.ClosestPointOnSegment(p, a, b, true);
        EXPECT_TRUE(IsOnTheGlobe(foot)) << fraction;
        EXPECT_NEAR(functions.Distance(p, foot).Get(1), ReferenceDistanceToSegment(p, a, b), 0.02)
            << fraction;
    }
    // Beyond the eastern end the clamped foot is that end.
    const Location foot = functions.ClosestPointOnSegment(Degrees(-179.99, -35.0), a, b, true);
    EXPECT_LT(ReferenceDistance(foot, b), Millimetre);
    EXPECT_TRUE(IsOnTheGlobe(foot));
}

// Along a meridian a line that passes a pole comes down on the other side, its longitude
// turned by 180 degrees: within a millimetre of GeographicLib's end up to 50 km, within 1 km
// over 20,000 km.
TEST_F(GeoFunctionsLatLonTest, MovesAlongAMeridianOverAPoleComeDownTheOtherSide) {
    struct Case {
        double latitude, longitude, azimuth, length, tolerance;
    };
    // The first three start near a pole and pass over it within 50 km; the fourth runs 20,000 km
    // from 45 degrees north, far enough to cross the pole, with a 1 km tolerance.
    const Case cases[] = {
        {89.99, 10.0, 0.0, 10000.0, Millimetre},
        {-89.99, 10.0, 180.0, 10000.0, Millimetre},
        {89.9, -175.0, 0.0, 50000.0, Millimetre},
        {45.0, 10.0, 0.0, 20000000.0, 1000.0},
    };
    for (const Case& c : cases) {
        const Location origin = Degrees(c.longitude, c.latitude);
        const Location expected = ReferenceEnd(origin, c.azimuth, c.length);
        const Location moved = functions.MoveByDistanceAndBearing(
            origin, LengthMeasure(1, c.length), AngleMeasure(c.azimuth * Degree));
        EXPECT_TRUE(IsOnTheGlobe(moved)) << c.latitude << " deg, " << c.length << " m";
        EXPECT_LT(ReferenceDistance(moved, expected), c.tolerance)
            << c.latitude << " deg, " << c.length << " m";
        // A north or south line as offsets: azimuth 0 gives a positive north offset and azimuth
        // 180 a negative one, with no east offset.
        const double north = c.azimuth == 0.0 ? c.length : -c.length;
        const Location byOffsets =
            functions.MoveByOffsets(origin, LengthMeasure(1, 0.0), LengthMeasure(1, north));
        EXPECT_TRUE(IsOnTheGlobe(byOffsets)) << c.latitude << " deg, " << c.length << " m";
        EXPECT_LT(ReferenceDistance(byOffsets, expected), c.tolerance)
            << c.latitude << " deg, " << c.length << " m";
    }
}

// Neither the series nor the sphere's estimate can follow a slanting line over a pole.
TEST_F(GeoFunctionsLatLonTest, SlantingMovesOverAPoleAnswerNoLocation) {
    const Location origin = Degrees(10.0, 89.99);
    // From 0.01 degrees off the pole, 10 km at any of these slanting azimuths crosses near the
    // pole. Both the series and the fallback give up there.
    for (double azimuth : {-60.0, -15.0, 30.0, 75.0}) {
        const Location moved = functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, 10000.0),
                                                                  AngleMeasure(azimuth * Degree));
        EXPECT_TRUE(IsNoLocation(moved)) << azimuth;
    }
    const Location byOffsets =
        functions.MoveByOffsets(origin, LengthMeasure(1, 5000.0), LengthMeasure(1, 20000.0));
    EXPECT_TRUE(IsNoLocation(byOffsets));
    const Location rotated =
        functions.MoveByRotatedOffsets(Degrees(10.0, 45.0), AngleMeasure(10.0 * Degree),
                                       LengthMeasure(1, 12000000.0), LengthMeasure(1, 3000000.0));
    EXPECT_TRUE(IsNoLocation(rotated));
}

// Lines of 1 m to 20,000 km from latitudes up to 89.99 degrees, starting just west of the
// 180th meridian: every move answers a latitude within the poles and a longitude in
// (-pi, pi], or no location at all.
TEST_F(GeoFunctionsLatLonTest, EveryMoveAnswersAPlaceOnTheGlobeOrNoLocation) {
    // 7 lengths × 7 latitudes × 24 azimuths (-180 to 165 in steps of 15), with three moves each.
    // The origin at 179.9 degrees makes most eastward lines cross the 180th meridian.
    for (double length : {1.0, 100.0, 10000.0, 100000.0, 1000000.0, 5000000.0, 20000000.0})
        for (double latitude : {-89.99, -60.0, 0.0, 45.0, 80.0, 89.0, 89.99})
            for (double azimuth = -180.0; azimuth < 180.0; azimuth += 15.0) {
                const Location origin = Degrees(179.9, latitude);
                const AngleMeasure bearing(azimuth * Degree);
                // The same line as east and north components, so the offset move sees the same
                // case as the distance-and-bearing move.
                const double east = length * std::sin(azimuth * Degree);
                const double north = length * std::cos(azimuth * Degree);
                const Location moves[] = {
                    functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, length), bearing),
                    functions.MoveByOffsets(origin, LengthMeasure(1, east),
                                            LengthMeasure(1, north)),
                    functions.MoveByRotatedOffsets(origin, bearing, LengthMeasure(1, 0.8 * length),
                                                   LengthMeasure(1, 0.6 * length)),
                };
                for (const Location& moved : moves)
                    EXPECT_TRUE(IsNoLocation(moved) || IsOnTheGlobe(moved))
                        << length << " m from " << latitude << " deg at " << azimuth << ": ("
                        << moved.x << ", " << moved.y << ")";
            }
}

TEST_F(GeoFunctionsLatLonTest, MoveAcrossTheAntimeridianAnswersANormalLongitude) {
    // 1000 m at azimuth 80 from 179.999 degrees crosses the 180th meridian, so the longitude must
    // wrap to a negative value.
    const Location origin = Degrees(179.999, -20.0);
    const Location moved = functions.MoveByDistanceAndBearing(origin, LengthMeasure(1, 1000.0),
                                                              AngleMeasure(80.0 * Degree));
    EXPECT_TRUE(IsOnTheGlobe(moved));
    EXPECT_LT(moved.x, 0.0);
    EXPECT_LT(ReferenceDistance(moved, ReferenceEnd(origin, 80.0, 1000.0)), Millimetre);
}

TEST_F(GeoFunctionsLatLonTest, UnknownOrInfiniteInputsAnswerNoLocation) {
    // A NaN or infinity in either coordinate of the origin, or in any length or angle, must make
    // every move answer no location.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Location good = Degrees(10.0, 45.0);
    const LengthMeasure metres(1, 100.0);
    const AngleMeasure bearing(0.5);
    for (const Location& origin :
         {Location(nan, 0.5), Location(0.1, nan), Location(inf, 0.5), Location(0.1, -inf)}) {
        EXPECT_TRUE(IsNoLocation(functions.MoveByDistanceAndBearing(origin, metres, bearing)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByOffsets(origin, metres, metres)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByRotatedOffsets(origin, bearing, metres, metres)));
    }
    for (double bad : {nan, inf, -inf}) {
        const LengthMeasure length(1, bad);
        const AngleMeasure angle(bad);
        EXPECT_TRUE(IsNoLocation(functions.MoveByDistanceAndBearing(good, length, bearing)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByDistanceAndBearing(good, metres, angle)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByOffsets(good, length, metres)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByOffsets(good, metres, length)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByRotatedOffsets(good, angle, metres, metres)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByRotatedOffsets(good, bearing, length, metres)));
        EXPECT_TRUE(IsNoLocation(functions.MoveByRotatedOffsets(good, bearing, metres, length)));
    }
}

} // namespace
