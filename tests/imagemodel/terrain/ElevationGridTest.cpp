/*
 * Tests ElevationGrid lookups on normalised points, which run from −0.5 to 0.5 across the grid
 * with x picking the column and y the row, comparing bilinear and nearest modes. They also cover
 * holes, the edge and non-finite range checks, sizes that Set rejects, unusable one-row or
 * one-column grids, and copies.
 */
#include "imagemodel/terrain/ElevationGrid.h"

#include <gtest/gtest.h>

#include <limits>

using namespace QuorvantelInternalUseOnlyTypes;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The hole value: failed lookups write it to the output, and lookups skip it as data.
constexpr double Hole = -9999.0;

// Row-major, so a and b are row 0 and c and d row 1; (−0.5, −0.5) is a and (0.5, 0.5) is d.
ElevationGrid Grid2x2(double a, double b, double c, double d) {
    const double values[4] = {a, b, c, d};
    ElevationGrid grid;
    EXPECT_TRUE(grid.Set(2, 2, values).IsSuccess());
    return grid;
}

} // namespace

TEST(ElevationGridTest, BilinearAndNearestLookUps) {
    const ElevationGrid grid = Grid2x2(0, 10, 20, 30);
    double value = 0.0;
    ASSERT_TRUE(grid.GetElevation({0.0, 0.0}, BilinearElevation, value).IsSuccess());
    // At the centre all four cells weigh a quarter: (0 + 10 + 20 + 30) / 4 = 15.
    EXPECT_DOUBLE_EQ(value, 15.0);
    ASSERT_TRUE(grid.GetElevation({0.4, 0.4}, NearestElevation, value).IsSuccess());
    EXPECT_EQ(value, 30.0);
    ASSERT_TRUE(grid.GetElevation({-0.5, 0.5}, 7, value).IsSuccess()); // any mode but 1: nearest
    EXPECT_EQ(value, 20.0);
    ASSERT_TRUE(grid.GetElevation({0.5, 0.5}, BilinearElevation, value).IsSuccess());
    EXPECT_DOUBLE_EQ(value, 30.0);
}

TEST(ElevationGridTest, HolesAreLeftOutOfTheBlend) {
    const ElevationGrid grid = Grid2x2(0, Hole, 20, 30);
    double value = 0.0;
    ASSERT_TRUE(grid.GetElevation({0.0, 0.0}, BilinearElevation, value).IsSuccess());
    // Each corner weighs a quarter at the centre: 0.25 × (0 + 20 + 30) = 12.5, so the hole adds
    // nothing and the other weights are not rescaled.
    EXPECT_DOUBLE_EQ(value, 12.5);
    // (0.4, −0.4) is nearest to row 0, column 1, which holds the hole: code 21030, and the hole
    // value is written out.
    EXPECT_EQ(grid.GetElevation({0.4, -0.4}, NearestElevation, value).Code(), 21030);
    EXPECT_EQ(value, Hole);
}

TEST(ElevationGridTest, GridOfHolesHasNoData) {
    ElevationGrid grid;
    // Set without values fills the 3 × 2 grid with holes; a single non-hole cell is enough for
    // HasData.
    ASSERT_TRUE(grid.Set(3, 2).IsSuccess());
    EXPECT_FALSE(grid.HasData());
    double value = 1.0;
    EXPECT_EQ(grid.GetElevation({0.1, 0.1}, BilinearElevation, value).Code(), 21030);
    EXPECT_EQ(value, Hole);
    EXPECT_TRUE(Grid2x2(Hole, Hole, Hole, 1.0).HasData());
}

TEST(ElevationGridTest, EdgeIsInsideAndBeyondIsOutOfRange) {
    const ElevationGrid grid = Grid2x2(0, 10, 20, 30);
    double value = 0.0;
    EXPECT_TRUE(grid.GetElevation({0.5, -0.5}, BilinearElevation, value).IsSuccess());
    // The edge at ±0.5 is inside, but the smallest step past it fails with 21001 and writes the
    // hole value.
    EXPECT_EQ(grid.GetElevation({0.5000001, 0.0}, BilinearElevation, value).Code(), 21001);
    EXPECT_EQ(value, Hole);
    EXPECT_EQ(grid.GetElevation({0.0, -0.5000001}, NearestElevation, value).Code(), 21001);
}

TEST(ElevationGridTest, NonFinitePointsAreOutOfRange) {
    const ElevationGrid grid = Grid2x2(0, 10, 20, 30);
    const double infinity = std::numeric_limits<double>::infinity();
    for (const XYPair<double>& n : {XYPair<double>(NaN, 0), XYPair<double>(0, NaN),
                                    XYPair<double>(infinity, 0), XYPair<double>(0, -infinity)}) {
        double value = 0.0;
        EXPECT_EQ(grid.GetElevation(n, BilinearElevation, value).Code(), 21001);
        EXPECT_EQ(grid.GetElevation(n, NearestElevation, value).Code(), 21001);
        EXPECT_EQ(value, Hole);
    }
}

TEST(ElevationGridTest, SetRefusesZeroAndHugeCountsAndEmptiesTheGrid) {
    ElevationGrid grid = Grid2x2(0, 10, 20, 30);
    // The failing Set also drops the grid that was there before.
    EXPECT_EQ(grid.Set(0, 4).Code(), 21001);
    EXPECT_EQ(grid.GetRows(), 0u);
    EXPECT_EQ(grid.GetData(), nullptr);
    EXPECT_FALSE(grid.HasData());
    EXPECT_EQ(grid.Set(4, 0).Code(), 21001);
    // 2^30 × 2^30 cells is refused like a zero count.
    EXPECT_EQ(grid.Set(0x40000000u, 0x40000000u).Code(), 21001);
    EXPECT_EQ(grid.GetData(), nullptr);
    double value = 0.0;
    EXPECT_EQ(grid.GetElevation({0, 0}, BilinearElevation, value).Code(), 21003);
}

TEST(ElevationGridTest, GridWithOneRowOrColumnIsUnusable) {
    const double values[3] = {1, 2, 3};
    for (const auto& [rows, cols] : {std::pair{1u, 3u}, std::pair{3u, 1u}}) {
        ElevationGrid grid;
        // Set accepts a single row or column, but the grid has no cell to interpolate in.
        ASSERT_TRUE(grid.Set(rows, cols, values).IsSuccess());
        EXPECT_FALSE(grid.HasData());
        double value = 0.0;
        EXPECT_EQ(grid.GetElevation({0, 0}, BilinearElevation, value).Code(), 21003);
        EXPECT_EQ(grid.NormalizedToCell({0.5, 0.5}), XYPair<double>(0, 0));
    }
}

TEST(ElevationGridTest, NormalizedToCellSpansTheGrid) {
    ElevationGrid grid;
    ASSERT_TRUE(grid.Set(5, 3).IsSuccess());
    EXPECT_EQ(grid.NormalizedToCell({-0.5, -0.5}), XYPair<double>(0, 0));
    // (n + 0.5) × (count − 1): with 3 columns and 5 rows, (0.5, 0.5) goes to (2, 4).
    EXPECT_EQ(grid.NormalizedToCell({0.5, 0.5}), XYPair<double>(2, 4));
    EXPECT_EQ(ElevationGrid().NormalizedToCell({0.5, 0.5}), XYPair<double>(0, 0));
}

TEST(ElevationGridTest, CopiesAreIndependent) {
    ElevationGrid grid = Grid2x2(0, 10, 20, 30);
    ElevationGrid copy(grid);
    // Assigning a grid to itself must leave it usable; Set then refills the original with holes.
    grid.Assign(grid);
    ASSERT_TRUE(grid.Set(2, 2).IsSuccess());
    double value = 0.0;
    // The copy keeps its own values, so the centre is still 15.
    ASSERT_TRUE(copy.GetElevation({0, 0}, BilinearElevation, value).IsSuccess());
    EXPECT_DOUBLE_EQ(value, 15.0);
    copy = ElevationGrid();
    EXPECT_EQ(copy.GetRows(), 0u);
}
