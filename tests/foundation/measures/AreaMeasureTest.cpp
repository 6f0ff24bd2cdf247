/*
 * Checks AreaMeasure against the square-metre factors returned by AreaUnitFactor, converting in
 * both directions for each known unit, including the acre at unit -1.
 */
#include "foundation/measures/AreaMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AreaMeasure, ConvertsThroughTheUnitTable) {
    struct Case {
        int unit;
        double squareMetresPerUnit;
    } cases[] = {
        {-1, 4046.8564224}, // acre: 43560 square feet
        {1, 1.0},           {2, 1000000.0},  {3, 0.0001},    {4, 0.09290304}, {5, 2589988.110336},
        {6, 0.00064516},    {7, 0.83612736}, {8, 3429904.0},
    };
    for (const auto& c : cases) {
        // Each tolerance is relative to its factor, because the factors span from under 0.001 to
        // over three million.
        EXPECT_NEAR(AreaUnitFactor(c.unit), c.squareMetresPerUnit, c.squareMetresPerUnit * 1e-15)
            << c.unit;
        AreaMeasure area;
        area.Set(1, 1000000.0);
        EXPECT_NEAR(area.Get(c.unit), 1000000.0 / c.squareMetresPerUnit,
                    1e-12 * 1000000.0 / c.squareMetresPerUnit)
            << c.unit;
        EXPECT_NEAR(AreaMeasure(c.unit, 3.0).Get(1), 3.0 * c.squareMetresPerUnit,
                    1e-12 * c.squareMetresPerUnit)
            << c.unit;
    }
}

TEST(AreaMeasure, AnAcreIsFortyThreeThousandFiveHundredSixtySquareFeet) {
    EXPECT_NEAR(AreaMeasure(-1, 1.0).Get(4), 43560.0, 1e-9);
}

TEST(AreaMeasure, FirstUnitIsKeptEvenTheAcre) {
    AreaMeasure area;
    area.Set(-1, 2.0);
    // The first Set fixes the unit, even the acre at -1. A later Set in unit 1 is converted into
    // acres, so 4046.8564224 reads back as 1.
    EXPECT_EQ(area.GetUnit(), -1);
    area.Set(1, 4046.8564224);
    EXPECT_EQ(area.GetUnit(), -1);
    EXPECT_NEAR(area.Get(-1), 1.0, 1e-12);
}

TEST(AreaMeasure, UnknownUnitReadsAsNotANumberBeforeAnyOtherTest) {
    AreaMeasure fresh;
    EXPECT_EQ(fresh.GetUnit(), 0);
    // Unknown units read as NaN even on a fresh measure, while a known unit reads the fresh value
    // of zero.
    EXPECT_TRUE(std::isnan(fresh.Get(9)));
    EXPECT_TRUE(std::isnan(fresh.Get(-2)));
    EXPECT_EQ(fresh.Get(5), 0.0);

    AreaMeasure area(1, 6.0);
    // Set with unknown unit 9 is ignored, so the value stays 6.
    area.Set(9, 1.0);
    EXPECT_EQ(area.Get(1), 6.0);
    EXPECT_EQ(area.Get(0), 6.0);
    EXPECT_TRUE(std::isnan(InvalidArea.Get(1)));
    EXPECT_EQ(InvalidArea.GetUnit(), 0);
}

} // namespace
