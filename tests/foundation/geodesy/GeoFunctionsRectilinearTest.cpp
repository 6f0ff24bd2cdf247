/*
 * Checks GeoFunctionsRectilinear, which treats a Location's x and y as flat plane coordinates,
 * against hand-worked values. Each test builds one instance from a length unit and a coordinate
 * scale. Lengths pass in and out as LengthMeasure values, converted through that unit and scale,
 * and bearings come out as AngleMeasure values measured counter-clockwise from +x and compared
 * against multiples of pi. The later tests cover precision on large projected coordinates, and the
 * all-NaN location that the move methods return for unknown or infinite inputs.
 */
#include "foundation/geodesy/GeoFunctionsRectilinear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Both coordinates are compared within 1e-12, which absorbs the rounding from scale divisions and
// trigonometry in the move tests.
void ExpectLocation(const Location& actual, double x, double y) {
    EXPECT_NEAR(actual.x, x, 1e-12);
    EXPECT_NEAR(actual.y, y, 1e-12);
}

TEST(GeoFunctionsRectilinear, DistanceIsPlaneLengthInItsUnit) {
    // With a scale of 0.0 the distance is the bare coordinate length: (0,0) to (3,4) gives 5,
    // reported in the instance's unit 0.
    const GeoFunctionsRectilinear plain(0, 0.0);
    const LengthMeasure distance = plain.Distance(Location(0, 0), Location(3, 4));
    EXPECT_EQ(distance.Get(0), 5.0);
    EXPECT_EQ(distance.GetUnit(), 0);
    EXPECT_EQ(plain.GetLengthUnit(), 0);

    // Two feet per coordinate unit.
    const GeoFunctionsRectilinear scaled(4, 2.0);
    // (1,1) to (4,5) spans 3 by 4, so 5 coordinate units; at 2.0 per unit that is 10 in unit 4,
    // and reading it in unit 1 converts it to 3.048.
    const LengthMeasure feet = scaled.Distance(Location(1, 1), Location(4, 5));
    EXPECT_EQ(feet.GetUnit(), 4);
    EXPECT_EQ(feet.Get(4), 10.0);
    EXPECT_NEAR(feet.Get(1), 3.048, 1e-12);
}

TEST(GeoFunctionsRectilinear, AnglesRunCounterClockwiseFromX) {
    const GeoFunctionsRectilinear plane(1, 0.0);
    // (1,0) lies along +x and gives 0, (0,1) gives pi/2, and (-1,-1) comes back as -3pi/4, so
    // points below the x axis get negative angles rather than angles past pi.
    EXPECT_EQ(plane.Bearing(Location(0, 0), Location(1, 0)).Get(0, false), 0.0);
    EXPECT_DOUBLE_EQ(plane.Bearing(Location(0, 0), Location(0, 1)).Get(0, false), Pi / 2);
    EXPECT_DOUBLE_EQ(plane.Bearing(Location(0, 0), Location(-1, -1)).Get(0, false), -3 * Pi / 4);

    LengthMeasure distance(2, 0.0); // a caller's length in kilometres
    AngleMeasure bearing;
    // The output distance keeps the unit it already held: 2000 in the plane's unit 1 is written as
    // 2.0 in unit 2, and straight up gives a bearing of pi/2.
    plane.DistanceAndBearing(Location(0, 0), Location(0, 2000), distance, bearing);
    EXPECT_EQ(distance.GetUnit(), 2);
    EXPECT_DOUBLE_EQ(distance.Get(2), 2.0);
    EXPECT_DOUBLE_EQ(bearing.Get(0, false), Pi / 2);
}

TEST(GeoFunctionsRectilinear, MovesReadLengthsInItsUnitAndScale) {
    const GeoFunctionsRectilinear scaled(1, 2.0); // two metres per coordinate unit
    // Lengths are divided by the scale: 4.0 in unit 1 is 2 coordinates, moving x from 1 to 3. By
    // the conversion above, 0.002 in unit 2 is 2.0 in unit 1, or 1 coordinate, moving y from 1 to
    // 2.
    ExpectLocation(
        scaled.MoveByOffsets(Location(1, 1), LengthMeasure(1, 4.0), LengthMeasure(2, 0.002)), 3.0,
        2.0);
    // Ten length units at 2.0 per coordinate are 5 coordinates along the bearing: pi/2 reaches
    // (0,5) and pi reaches (-5,0).
    ExpectLocation(scaled.MoveByDistanceAndBearing(Location(0, 0), LengthMeasure(1, 10.0),
                                                   AngleMeasure(Pi / 2)),
                   0.0, 5.0);
    ExpectLocation(
        scaled.MoveByDistanceAndBearing(Location(0, 0), LengthMeasure(1, 10.0), AngleMeasure(Pi)),
        -5.0, 0.0);
}

TEST(GeoFunctionsRectilinear, RotatedOffsetsTurnCounterClockwise) {
    const GeoFunctionsRectilinear plane(0, 0.0);
    // From (10,10) at angle 0, the 3 lifts y to 13 and the 4 moves x to 14. After the quarter
    // turn, the 3 points to -x, giving x = 7, and the 4 points to +y, giving y = 14.
    const LengthMeasure first(0, 3.0), second(0, 4.0);
    // At angle 0 the first offset goes toward +y and the second toward +x.
    ExpectLocation(plane.MoveByRotatedOffsets(Location(10, 10), ZeroAngle, first, second), 14.0,
                   13.0);
    // A quarter turn counter-clockwise: +x becomes +y, +y becomes -x.
    ExpectLocation(plane.MoveByRotatedOffsets(Location(10, 10), EastAngle, first, second), 7.0,
                   14.0);
}

TEST(GeoFunctionsRectilinear, OffsetsAreSignedOrAbsolute) {
    const GeoFunctionsRectilinear scaled(1, 0.5);
    LengthMeasure dx, dy;
    // Offsets run from the first location to the second and are multiplied by the scale: -2 by 6
    // coordinates become -1 and 3 at 0.5 per unit.
    scaled.GetOffsets(Location(4, 4), Location(2, 10), dx, dy, false);
    EXPECT_EQ(dx.Get(1), -1.0);
    EXPECT_EQ(dy.Get(1), 3.0);
    LengthMeasure absoluteX, absoluteY;
    // With the last argument true the signs are dropped: -2 by -3 coordinates give 1 and 1.5.
    scaled.GetOffsets(Location(4, 4), Location(2, 1), absoluteX, absoluteY, true);
    EXPECT_EQ(absoluteX.Get(1), 1.0);
    EXPECT_EQ(absoluteY.Get(1), 1.5);
}

TEST(GeoFunctionsRectilinear, VertexAngleBetweenArms) {
    // The 7.0 scale cannot change an angle, so the expected values are those of the bare
    // coordinates.
    const GeoFunctionsRectilinear plane(0, 7.0);
    const Location p(1, 1);
    // The angle is taken at the first location, between the arms to the other two: +x against +y
    // is pi/2, and +x against -x is pi.
    EXPECT_DOUBLE_EQ(plane.VertexAngle(p, Location(3, 1), Location(1, 5)).Get(0, false), Pi / 2);
    EXPECT_DOUBLE_EQ(plane.VertexAngle(p, Location(3, 1), Location(-1, 1)).Get(0, false), Pi);
    // Parallel arms give exactly 0, never a rounding past the cosine's range.
    EXPECT_EQ(plane.VertexAngle(p, Location(1.1, 1.3), Location(1.7, 3.1)).Get(0, false), 0.0);
    // An arm of zero length, here the vertex itself, has no direction and yields NaN.
    EXPECT_TRUE(std::isnan(plane.VertexAngle(p, p, Location(2, 2)).Get(0, false)));
}

TEST(GeoFunctionsRectilinear, InterpolatesAlongTheLine) {
    const GeoFunctionsRectilinear plane(0, 0.0);
    // A fraction of 0.25 lands a quarter of the way from the first location to the second, at
    // (2.5,-1); a fraction of 0 returns the start.
    ExpectLocation(plane.Interpolate(Location(0, 0), Location(10, -4), 0.25), 2.5, -1.0);
    ExpectLocation(plane.Interpolate(Location(0, 0), Location(10, -4), 0.0), 0.0, 0.0);
}

TEST(GeoFunctionsRectilinear, ClosestPointOnSegment) {
    const GeoFunctionsRectilinear plane(0, 0.0);
    const Location a(0, 0), b(4, 4);
    // The foot of the perpendicular, on or beyond the segment.
    ExpectLocation(plane.ClosestPointOnSegment(Location(0, 2), a, b, false), 1.0, 1.0);
    // Without clamping, (6,8) projects onto y = x at (7,7), past b. With clamping it is pulled
    // back to b, and (-3,-1), whose foot (-2,-2) lies before a, goes to a.
    ExpectLocation(plane.ClosestPointOnSegment(Location(6, 8), a, b, false), 7.0, 7.0);
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(6, 8), a, b, true), b);
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(-3, -1), a, b, true), a);
    // The same with the segment's ends swapped, and a falling segment.
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(6, 8), b, a, true), b);
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(-3, -1), b, a, true), a);
    const Location c(0, 4), d(4, 0);
    // On x + y = 4 the projection parameter of (-2,7) is -20/32 and that of (7,-1) is 48/32, so
    // clamping picks c and d. (3,3) sits at 16/32 and projects to the midpoint (2,2).
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(-2, 7), c, d, true), c);
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(7, -1), c, d, true), d);
    ExpectLocation(plane.ClosestPointOnSegment(Location(3, 3), c, d, true), 2.0, 2.0);

    // Vertical and horizontal segments keep p's coordinate along them, limited to the ends.
    const Location low(2, 1), high(2, 5);
    // These use exact equality, so axis-aligned segments must reproduce the coordinates with no
    // rounding.
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(7, 3), low, high, true), Location(2, 3));
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(7, 9), low, high, true), Location(2, 5));
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(7, 9), low, high, false), Location(2, 9));
    const Location left(1, 2), right(5, 2);
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(-4, 0), left, right, true), Location(1, 2));
    EXPECT_EQ(plane.ClosestPointOnSegment(Location(3, 0), left, right, true), Location(3, 2));
}

// Nearly horizontal segments in projected coordinates: the rise is far below what rounding a
// slope carries. The distance to the clamped foot must be the exact distance from p to the
// segment, |cross product| / length in long double.
TEST(GeoFunctionsRectilinear, ClosestPointOnNearlyHorizontalSegmentsLiesOnTheSegment) {
    // Unit 1 with scale 0.0 returns bare coordinate lengths, so Get(1) compares directly with the
    // cross-product distance.
    const GeoFunctionsRectilinear plane(1, 0.0);
    struct Case {
        double run, rise, fraction, offset;
    };
    // Each case gives the segment's run and rise from a, the fraction at which p's foot lies, and
    // p's signed distance off the line. Rises of 1e-9 to 1e-5 over runs of 50 to 5000 give slopes
    // as small as 1e-12.
    const Case cases[] = {
        {300.0, 1e-7, 0.5, 0.83},  {300.0, -1e-7, 0.37, -0.83}, {-300.0, 4e-6, 0.81, 2.5},
        {1000.0, 1e-9, 0.2, 12.0}, {50.0, 3e-8, 0.66, 0.05},    {5000.0, 1e-5, 0.45, -3.0},
    };
    const Location a(500123.25, 4000456.5);
    for (const Case& c : cases) {
        const Location b(a.x + c.run, a.y + c.rise);
        const long double length = std::hypot((long double)c.run, (long double)c.rise);
        // The point at the fraction along the segment, moved along its left normal.
        const Location p(a.x + c.run * c.fraction - c.rise / length * c.offset,
                         a.y + c.rise * c.fraction + c.run / length * c.offset);
        // The cross product of b - a with p - a, divided by the segment length, is p's
        // perpendicular distance from the line. Long double limits the cancellation that the large
        // coordinates cause.
        const long double cross = (long double)c.run * ((long double)p.y - a.y) -
                                  (long double)c.rise * ((long double)p.x - a.x);
        const double expected = static_cast<double>(std::fabs(cross) / length);
        // Every fraction lies between 0 and 1, so the foot is inside the segment and clamping must
        // not move it; both settings are checked against the same distance.
        for (bool clamp : {true, false}) {
            const Location foot = plane.ClosestPointOnSegment(p, a, b, clamp);
            EXPECT_NEAR(plane.Distance(p, foot).Get(1), expected, 1e-6)
                << c.run << " by " << c.rise << " at " << c.fraction << ", clamp " << clamp;
        }
    }
}

TEST(GeoFunctionsRectilinear, UnknownOrInfiniteInputsAnswerNoLocation) {
    const GeoFunctionsRectilinear plane(0, 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A failed move is recognised by NaN in both coordinates, not just one.
    auto isNoLocation = [](const Location& l) { return std::isnan(l.x) && std::isnan(l.y); };
    const LengthMeasure one(0, 1.0);
    const AngleMeasure angle(0.5);
    // A NaN or infinite value in either coordinate of the origin is enough to make each of the
    // three move methods answer no location.
    for (const Location& origin : {Location(nan, 1.0), Location(1.0, inf)}) {
        EXPECT_TRUE(isNoLocation(plane.MoveByOffsets(origin, one, one)));
        EXPECT_TRUE(isNoLocation(plane.MoveByDistanceAndBearing(origin, one, angle)));
        EXPECT_TRUE(isNoLocation(plane.MoveByRotatedOffsets(origin, angle, one, one)));
    }
    // The same must hold when the bad value is in a length or in the angle rather than in the
    // origin.
    for (double bad : {nan, inf}) {
        const Location origin(1.0, 2.0);
        EXPECT_TRUE(isNoLocation(plane.MoveByOffsets(origin, LengthMeasure(0, bad), one)));
        EXPECT_TRUE(isNoLocation(plane.MoveByOffsets(origin, one, LengthMeasure(0, bad))));
        EXPECT_TRUE(
            isNoLocation(plane.MoveByDistanceAndBearing(origin, LengthMeasure(0, bad), angle)));
        EXPECT_TRUE(isNoLocation(plane.MoveByDistanceAndBearing(origin, one, AngleMeasure(bad))));
        EXPECT_TRUE(isNoLocation(plane.MoveByRotatedOffsets(origin, AngleMeasure(bad), one, one)));
    }
}

} // namespace
