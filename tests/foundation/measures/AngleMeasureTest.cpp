/*
 * Checks AngleMeasure, which stores an angle in radians and converts through AngleUnitFactors by
 * unit index. It also covers the free NormalizeAngle and CompassDirectionText helpers and the
 * named direction constants. Each test feeds in known radians or unit values and compares the
 * stored or converted result within a tight tolerance.
 */
#include "foundation/measures/AngleMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Tolerance = 1e-12;

TEST(AngleMeasure, StoresAnglesFoldedIntoPlusMinusTwoPi) {
    struct Case {
        double in;
        double stored;
    } cases[] = {
        {3 * Pi, Pi},           {-3 * Pi, Pi},        {2 * Pi, 2 * Pi}, {-2 * Pi, 0.0},
        {-1.5 * Pi, -1.5 * Pi}, {5 * Pi / 2, Pi / 2}, {0.25, 0.25},
    };
    // Angles outside the range are reduced by whole turns, and a negative remainder moves up one
    // turn. For example, -3pi gives pi rather than -pi, -2pi gives 0, and 2pi stays as it is.
    for (const auto& c : cases)
        EXPECT_NEAR(AngleMeasure(c.in).Get(0, false), c.stored, Tolerance) << c.in;
    // Angles inside (-2pi, 2pi] are stored as they come.
    EXPECT_EQ(AngleMeasure(-1.5 * Pi).Get(0, false), -1.5 * Pi);
}

TEST(AngleMeasure, ConvertsThroughTheUnitTable) {
    struct Case {
        int unit;
        double value;
        double radians;
    } cases[] = {
        {0, 1.0, 1.0},
        {1, 180.0, Pi},
        {2, 50.0, Pi / 2},
        {3, 21600.0, Pi / 180},   // one degree / 21600
        {4, 1296000.0, Pi / 180}, // one degree / 1296000
    };
    for (const auto& c : cases) {
        AngleMeasure angle;
        angle.Set(c.unit, c.value);
        EXPECT_NEAR(angle.Get(0, false), c.radians, Tolerance) << c.unit;
        // Reading back in the same unit must return the value given, within a tolerance relative
        // to its size.
        EXPECT_NEAR(angle.Get(c.unit, false), c.value, std::fabs(c.value) * 1e-12) << c.unit;
    }
    EXPECT_DOUBLE_EQ(AngleUnitFactors[3], Pi / 3888000.0);
    EXPECT_DOUBLE_EQ(AngleUnitFactors[4], Pi / 233280000.0);
}

TEST(AngleMeasure, UnknownUnitsLeaveTheAngleAndReadAsNotANumber) {
    AngleMeasure angle(0.5);
    // Set with an unknown unit leaves the stored angle alone, and Get with one returns NaN.
    angle.Set(7, 1.0);
    angle.Set(-1, 1.0);
    EXPECT_EQ(angle.Get(0, false), 0.5);
    EXPECT_TRUE(std::isnan(angle.Get(5, false)));
    EXPECT_TRUE(std::isnan(angle.Get(-1, true)));
}

TEST(AngleMeasure, PositiveReadingAddsOneTurnToNegativeAngles) {
    // Only the positive reading adds a turn, so -pi/2 read in unit 1 gives 270 instead of -90.
    EXPECT_NEAR(AngleMeasure(-Pi / 2).Get(1, true), 270.0, 1e-9);
    EXPECT_NEAR(AngleMeasure(-Pi / 2).Get(1, false), -90.0, 1e-9);
}

TEST(AngleMeasure, OppositeAndPerpendicularStayInPlusMinusPi) {
    EXPECT_NEAR(AngleMeasure(0.0).Opposite().Get(0, false), Pi, Tolerance);
    // Opposite and Perpendicular keep results in (-pi, pi], so pi/2 turned half a turn reads -pi/2
    // rather than 3pi/2.
    EXPECT_NEAR(AngleMeasure(Pi / 2).Opposite().Get(0, false), -Pi / 2, Tolerance);
    EXPECT_NEAR(AngleMeasure(Pi).Perpendicular().Get(0, false), -Pi / 2, Tolerance);
}

TEST(AngleMeasure, DifferenceIsTheSmallerTurnBetweenDirections) {
    AngleMeasure a, b;
    a.Set(1, 350.0);
    b.Set(1, 10.0);
    // 350 and 10 in unit 1 are 20 apart in either order, going the short way across zero.
    EXPECT_NEAR(a.Difference(b).Get(1, false), 20.0, 1e-9);
    EXPECT_NEAR(b.Difference(a).Get(1, false), 20.0, 1e-9);
    EXPECT_NEAR(AngleMeasure(0.0).Difference(AngleMeasure(Pi)).Get(0, false), Pi, Tolerance);
    EXPECT_NEAR(AngleMeasure(-Pi / 2).Difference(AngleMeasure(Pi / 2)).Get(0, false), Pi,
                Tolerance);
}

TEST(AngleMeasure, NormalizeAngleFollowsRangeAndDeadBand) {
    // Magnitudes under the dead band become 0. With positive false the range is (-pi, pi], so -pi
    // becomes pi. With positive true the range reaches 2pi, which is kept, while -pi/2 moves to
    // 3pi/2 and 7pi to pi.
    EXPECT_EQ(NormalizeAngle(0.001, false, 0.01), 0.0);
    EXPECT_EQ(NormalizeAngle(-0.001, true, 0.01), 0.0);
    EXPECT_NEAR(NormalizeAngle(3 * Pi / 2, false, 0.0), -Pi / 2, Tolerance);
    EXPECT_NEAR(NormalizeAngle(-Pi, false, 0.0), Pi, Tolerance);
    EXPECT_NEAR(NormalizeAngle(-Pi / 2, true, 0.0), 3 * Pi / 2, Tolerance);
    EXPECT_EQ(NormalizeAngle(2 * Pi, true, 0.0), 2 * Pi);
    EXPECT_NEAR(NormalizeAngle(7 * Pi, true, 0.0), Pi, Tolerance);
    // NaN and infinity come back as NaN in either range.
    EXPECT_TRUE(std::isnan(NormalizeAngle(NAN, false, 0.0)));
    EXPECT_TRUE(std::isnan(NormalizeAngle(INFINITY, true, 0.0)));
}

TEST(AngleMeasure, ConstantsHoldTheirDirections) {
    EXPECT_EQ(NorthAngle.Get(0, false), 0.0);
    EXPECT_EQ(ZeroAngle.Get(0, false), 0.0);
    EXPECT_EQ(EastAngle.Get(0, false), Pi / 2);
    EXPECT_EQ(SouthAngle.Get(0, false), Pi);
    EXPECT_DOUBLE_EQ(WestAngle.Get(0, false), 4.71238898038469);
    EXPECT_TRUE(std::isnan(InvalidAngle.Get(0, false)));
    // North() and East() return the shared constants themselves, so the addresses match.
    EXPECT_EQ(&AngleMeasure::North(), &NorthAngle);
    EXPECT_EQ(&AngleMeasure::East(), &EastAngle);
    EXPECT_DOUBLE_EQ(QuarterPi, 0.7853981633974483);
    EXPECT_EQ(EighthPi, QuarterPi * 0.5);
}

TEST(AngleMeasure, CompassWordsByEighthOfATurn) {
    struct Case {
        double radians;
        const wchar_t* word;
    } cases[] = {
        {0.0, L"N "},
        {EighthPi, L"NE"}, // exactly on the boundary
        {EighthPi - 1e-9, L"N "},
        {Pi / 2, L"E "},
        {3 * Pi / 4, L"SE"},
        {Pi, L"S "},
        {-3 * Pi / 4, L"SW"},
        {-Pi / 2, L"W "},
        {-Pi / 4, L"NW"},
        {2 * Pi - 0.1, L"N "},
        {2 * Pi, L"N "},
        {-2 * Pi + 0.1, L"N "},
        {NAN, L"N "},
        {INFINITY, L"N "},
    };
    // Words are two characters, with one-letter words padded by a space. An angle exactly on an
    // eighth of pi belongs to the sector above it. Angles near a whole turn, NaN and infinity all
    // read as N.
    for (const auto& c : cases)
        EXPECT_EQ(CompassDirectionText(AngleMeasure(c.radians)), c.word) << c.radians;
}

} // namespace
