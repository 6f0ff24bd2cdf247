/*
 * Checks LengthMeasure, which keeps the unit of its first Set and converts later values into that
 * unit, using the metres-per-unit factors listed in the table cases.
 */
#include "foundation/measures/LengthMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LengthMeasure, FirstUnitIsKeptAndLaterValuesAreConverted) {
    LengthMeasure length;
    length.Set(4, 10.0);
    EXPECT_EQ(length.GetUnit(), 4);
    EXPECT_EQ(length.Get(4), 10.0);
    EXPECT_NEAR(length.Get(1), 3.048, 1e-12);
    // A value given in metres is converted into unit 4, so 1 metre reads as 1/0.3048 in that unit.
    length.Set(1, 1.0);
    EXPECT_EQ(length.GetUnit(), 4);
    EXPECT_NEAR(length.Get(4), 1.0 / 0.3048, 1e-12);
    length.SetMetres(0.3048);
    EXPECT_NEAR(length.Get(4), 1.0, 1e-12);
}

TEST(LengthMeasure, ConvertsThroughTheUnitTable) {
    struct Case {
        int unit;
        double metresPerUnit;
    } cases[] = {
        {1, 1.0},      {2, 1000.0}, {3, 0.01},   {4, 0.3048},
        {5, 1609.344}, {6, 0.0254}, {7, 0.9144}, {8, 1852.0},
    };
    for (const auto& c : cases) {
        LengthMeasure length;
        length.SetMetres(1000.0);
        EXPECT_NEAR(length.Get(c.unit), 1000.0 / c.metresPerUnit, 1e-12 * 1000.0 / c.metresPerUnit)
            << c.unit;
        LengthMeasure other(c.unit, 2.0);
        EXPECT_NEAR(other.Get(1), 2.0 * c.metresPerUnit, 1e-12) << c.unit;
    }
}

TEST(LengthMeasure, UnitZeroPassesValuesUnconverted) {
    LengthMeasure length;
    // Unit 0 stores the value unconverted and reads it back unchanged in any unit, even an unknown
    // one.
    length.Set(0, 5.0);
    EXPECT_EQ(length.GetUnit(), 0);
    EXPECT_EQ(length.Get(2), 5.0);
    // Without a unit of its own even an unknown unit reads the value.
    EXPECT_EQ(length.Get(9), 5.0);

    LengthMeasure metres(1, 7.0);
    // Set with unit 0 on a measure that has a unit of its own stores the number as it is, so 3
    // reads back as 3 metres.
    metres.Set(0, 3.0);
    EXPECT_EQ(metres.Get(1), 3.0);
    EXPECT_EQ(metres.Get(0), 3.0);
}

TEST(LengthMeasure, UnknownUnitsAreIgnoredOrNotANumber) {
    LengthMeasure length(1, 2.0);
    // Unknown units are ignored on Set and give NaN on Get.
    length.Set(9, 100.0);
    length.Set(-1, 100.0);
    EXPECT_EQ(length.Get(1), 2.0);
    EXPECT_TRUE(std::isnan(length.Get(9)));
    EXPECT_TRUE(std::isnan(length.Get(-1)));
    EXPECT_TRUE(std::isnan(InvalidLength.Get(1)));
    EXPECT_EQ(InvalidLength.GetUnit(), 0);
}

TEST(LengthMeasure, CompareReadsTheOtherInItsOwnUnit) {
    const LengthMeasure kilometre(2, 1.0);
    EXPECT_EQ(LengthMeasure(1, 1000.0).Compare(kilometre, 0.0), 0);
    // The other measure is read in this one's unit, and a difference below the tolerance counts as
    // equal. Here 1 metre apart is equal with tolerance 2 but not with tolerance 1.
    EXPECT_EQ(LengthMeasure(1, 999.0).Compare(kilometre, 2.0), 0);
    EXPECT_EQ(LengthMeasure(1, 999.0).Compare(kilometre, 0.0), -1);
    EXPECT_EQ(LengthMeasure(1, 1001.0).Compare(kilometre, 0.0), 1);
    EXPECT_EQ(LengthMeasure(1, 999.0).Compare(kilometre, 1.0), -1);
    // An invalid length compares as greater in both directions, whatever the tolerance.
    EXPECT_EQ(InvalidLength.Compare(kilometre, 0.0), 1);
    EXPECT_EQ(kilometre.Compare(InvalidLength, 10.0), 1);
}

} // namespace
