/*
 * Checks how DirectionIndexFromAzimuth maps a shot azimuth in radians to one of four side indices
 * that DirectionLetters names. Cases cover exact side boundaries, a value just short of a full
 * turn, and huge or non-finite input. The file also checks how WarehouseHitData starts out and how
 * Assign copies it. FilledHit gives every field a non-default value, so each copy check can tell
 * source from target.
 */
#include "search/hits/WarehouseHitData.h"

#include "foundation/measures/DirectionLetters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr double Pi = std::numbers::pi;
// Radians per degree, so case angles can be written in degrees.
constexpr double Degree = Pi / 180.0;

// Following the note on the -4.0 case, the index comes from the azimuth in degrees plus 225,
// wrapped into [0, 360) and divided by 90. For 0 radians, 225/90 = 2.5 gives 2 (S). For pi, 405
// wraps to 45 and gives 0 (N). 224.9 degrees gives 89.9, still N, while 225 gives exactly 90 and
// so E: each side includes its lower boundary.
TEST(DirectionIndex, NamesTheSideFromWhichTheCameraLooks) {
    const struct {
        double radians;
        int index;
        const wchar_t* letter;
    } cases[] = {
        {0.0, 2, L"S"},           {Pi, 0, L"N"},
        {Pi / 2, 3, L"W"},        {3 * Pi / 2, 1, L"E"},
        {-Pi / 2, 1, L"E"},       {-4.0, 3, L"W"}, // -229.18 degrees: g = -4.18 becomes 355.82
        {135 * Degree, 0, L"N"},  {224.9 * Degree, 0, L"N"},
        {225 * Degree, 1, L"E"},  {315 * Degree, 2, L"S"},
        {44.9 * Degree, 2, L"S"}, {45 * Degree, 3, L"W"},
        {7 * Pi, 0, L"N"},        {-7 * Pi, 0, L"N"},
    };
    for (const auto& c : cases) {
        // The loop gives no other way to tell failing rows apart, so the trace prints the radians
        // of the case.
        SCOPED_TRACE(c.radians);
        const int index = DirectionIndexFromAzimuth(c.radians);
        EXPECT_EQ(index, c.index);
        // The index also picks the letter, so the table must run N, E, S, W.
        EXPECT_STREQ(DirectionLetters()[index].c_str(), c.letter);
    }
    // The letter table holds a fifth entry after the four sides, and no azimuth in these tests
    // produces its index.
    EXPECT_STREQ(DirectionLetters()[4].c_str(), L"O");
}

// The shifted value sits one step below 360, so a wrap that rounds up would give 4 or 0; it must
// stay 3.
TEST(DirectionIndex, AzimuthJustBelowTheEndOfTheCircleStaysWest) {
    // Shifted by 225 degrees it is the last double below 360.
    const double radians = (std::nextafter(360.0, 0.0) - 225.0) * 0.017453292519943295;
    EXPECT_EQ(DirectionIndexFromAzimuth(radians), 3);
    // A tiny negative azimuth shifts to just under 225, which is still S (2), so the sign alone
    // does not move it across a side.
    EXPECT_EQ(DirectionIndexFromAzimuth(-std::numeric_limits<double>::denorm_min()), 2);
}

// A reduction that steps by whole turns would not come back from these.
TEST(DirectionIndex, HugeAndNonFiniteAzimuthsGiveAnIndex) {
    // 1e308 radians is finite but overflows to infinity once converted to degrees, which is why it
    // joins inf and nan in the first loop.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Not finite in radians or in degrees: counted as 0 (south).
    for (double radians : {inf, -inf, nan, 1e308, -1e308})
        EXPECT_EQ(DirectionIndexFromAzimuth(radians), 2) << radians;
    // These stay finite in degrees but are so large that only the range of the index is checked.
    for (double radians : {1e300, -1e300, 1e20, 123456789.0}) {
        const int index = DirectionIndexFromAzimuth(radians);
        EXPECT_GE(index, 0) << radians;
        EXPECT_LE(index, 3) << radians;
    }
}

WarehouseHitData FilledHit() {
    WarehouseHitData hit;
    hit.Length.Set(LengthFoot, 10.0);
    hit.ImageSize = {4000.0, 3000.0};
    hit.Name = L"name.kvq";
    hit.Folder = L"C:\\images\\";
    hit.Key = L"@name.kvq";
    hit.Level = L"Neighborhood";
    hit.Type = L"Oblique";
    hit.ShotDate = L"20040817";
    hit.Resolution = 0.15;
    // An azimuth of pi with index 0 agrees with the direction table above.
    hit.ShotAzimuth = Pi;
    hit.DirectionIndex = 0;
    hit.Crosshair = {0.25, 0.75};
    hit.HitScore = 1107.5;
    hit.Enabled = true;
    hit.IsNetwork = true;
    hit.WarehouseIndex = 3;
    return hit;
}

// A default hit has no length unit, zero size and crosshair, and empty strings.
TEST(WarehouseHitData, StartsEmpty) {
    const WarehouseHitData hit;
    EXPECT_EQ(hit.Length.GetUnit(), LengthNone);
    EXPECT_EQ(hit.Length.Get(LengthNone), 0.0);
    EXPECT_EQ(hit.ImageSize, XYPair<double>(0.0, 0.0));
    EXPECT_EQ(hit.Crosshair, XYPair<double>(0.0, 0.0));
    EXPECT_TRUE(hit.Name.empty() && hit.Folder.empty() && hit.Key.empty() && hit.Level.empty() &&
                hit.Type.empty() && hit.ShotDate.empty());
}

TEST(WarehouseHitData, AssignCopiesEveryField) {
    const WarehouseHitData source = FilledHit();
    WarehouseHitData target;
    // Assign returns the target itself.
    EXPECT_EQ(&target.Assign(source), &target);
    EXPECT_EQ(target.Length.GetUnit(), LengthFoot);
    EXPECT_EQ(target.Length.Get(LengthFoot), 10.0);
    EXPECT_EQ(target.ImageSize, source.ImageSize);
    EXPECT_EQ(target.Name, source.Name);
    EXPECT_EQ(target.Folder, source.Folder);
    EXPECT_EQ(target.Key, source.Key);
    EXPECT_EQ(target.Level, source.Level);
    EXPECT_EQ(target.Type, source.Type);
    EXPECT_EQ(target.ShotDate, source.ShotDate);
    EXPECT_EQ(target.Resolution, source.Resolution);
    EXPECT_EQ(target.ShotAzimuth, source.ShotAzimuth);
    EXPECT_EQ(target.DirectionIndex, source.DirectionIndex);
    EXPECT_EQ(target.Crosshair, source.Crosshair);
    EXPECT_EQ(target.HitScore, source.HitScore);
    EXPECT_EQ(target.Enabled, source.Enabled);
    EXPECT_EQ(target.IsNetwork, source.IsNetwork);
    EXPECT_EQ(target.WarehouseIndex, source.WarehouseIndex);
    // Assigning a hit to itself must return it and keep its strings.
    EXPECT_EQ(&target.Assign(target), &target);
    EXPECT_EQ(target.Name, source.Name);
}

// Assign converts the source length into the target's unit. With no unit on either side, the
// target stays LengthNone. Ten feet arriving in a metre target become 10 × 0.3048 = 3.048 metres.
TEST(WarehouseHitData, AssignedLengthKeepsTheTargetsUnit) {
    WarehouseHitData noUnit;
    WarehouseHitData target;
    target.Assign(noUnit);
    EXPECT_EQ(target.Length.GetUnit(), LengthNone);

    target.Length.Set(LengthMetre, 1.0);
    target.Assign(FilledHit()); // 10 feet
    EXPECT_EQ(target.Length.GetUnit(), LengthMetre);
    EXPECT_NEAR(target.Length.Get(LengthMetre), 3.048, 1e-12);
}

} // namespace
