/*
 * Tests ElevationSource, which maps a ground location inside a north-west to south-east outline
 * onto grid cells and looks up elevations there. Covered are nearest and bilinear lookups, the
 * status written on success and failure, the fallback that answers for holes, points outside the
 * outline or not finite, grids that are missing, too small or refused, and copies.
 */
#include "imagemodel/terrain/ElevationSource.h"

#include <gtest/gtest.h>

#include <limits>

using namespace QuorvantelInternalUseOnlyTypes;

namespace {

constexpr double Hole = -9999.0;

// A 3 x 3 grid over a box from (10, 22) in the north-west to (12, 20) in the south-east; the
// value of row r, column c is 100 r + c.
ElevationSource Source(double centre = 111.0) {
    // Source defaults to a centre of 111; passing the hole value puts a hole in the middle cell.
    ElevationSource source{GeoCoordSys(1)};
    source.SetOutline(Location(10.0, 22.0), Location(12.0, 20.0));
    const double values[9] = {0, 1, 2, 100, centre, 102, 200, 201, 202};
    EXPECT_TRUE(source.SetGrid(3, 3, values).IsSuccess());
    return source;
}

} // namespace

TEST(ElevationSourceTest, GroundToGridRunsEastAndSouthFromTheNorthWestCorner) {
    const ElevationSource source = Source();
    EXPECT_EQ(source.GroundToGrid(Location(10.0, 22.0)), XYPair<double>(0, 0));
    EXPECT_EQ(source.GroundToGrid(Location(12.0, 20.0)), XYPair<double>(2, 2));
    // column = (11.5 − 10) / 2 × 2 = 1.5, row = (22 − 21.5) / 2 × 2 = 0.5.
    EXPECT_EQ(source.GroundToGrid(Location(11.5, 21.5)), XYPair<double>(1.5, 0.5));
    ElevationSource flipped = Source();
    flipped.SetOutline(Location(12.0, 22.0), Location(10.0, 20.0));
    // With the west x above the east x, (11, 21) comes out as (0, 0) rather than the middle cell
    // (1, 1).
    EXPECT_EQ(flipped.GroundToGrid(Location(11.0, 21.0)), XYPair<double>(0, 0));
}

TEST(ElevationSourceTest, NearestAndBilinearLookUps) {
    const ElevationSource source = Source();
    // The status starts as a failure, and a successful lookup resets it to success.
    ReturnStatusPoolPtr status = MakeStatus(1, L"stale");
    double value = 0.0;
    ASSERT_TRUE(source.GetElevation(&status, Location(11.0, 21.0), value, NearestElevation));
    EXPECT_TRUE(status.IsSuccess());
    EXPECT_EQ(value, 111.0);
    ASSERT_TRUE(source.GetElevation(&status, Location(11.5, 21.5), value, BilinearElevation));
    EXPECT_DOUBLE_EQ(value, 54.0); // rows (1, 2) and (111, 102), halfway
    // A null status pointer is accepted; the far corner gives the last value, 202.
    ASSERT_TRUE(source.GetElevation(nullptr, Location(12.0, 20.0), value, BilinearElevation));
    EXPECT_EQ(value, 202.0);
}

TEST(ElevationSourceTest, HoleFailsWith21030UnlessTheFallbackIsSet) {
    ElevationSource source = Source(Hole);
    ReturnStatusPoolPtr status;
    double value = 0.0;
    EXPECT_FALSE(source.GetElevation(&status, Location(11.0, 21.0), value, NearestElevation));
    EXPECT_EQ(status.Code(), 21030);
    // Once the fallback is switched on, it answers for the hole, and the status becomes success.
    source.SetFallback(42.0, true);
    EXPECT_TRUE(source.GetElevation(&status, Location(11.0, 21.0), value, NearestElevation));
    EXPECT_TRUE(status.IsSuccess());
    EXPECT_EQ(value, 42.0);
}

TEST(ElevationSourceTest, BilinearOverFourHolesTakesTheFallback) {
    ElevationSource source{GeoCoordSys(1)};
    source.SetOutline(Location(0, 1), Location(1, 0));
    const double holes[4] = {Hole, Hole, Hole, Hole};
    ASSERT_TRUE(source.SetGrid(2, 2, holes).IsSuccess());
    ReturnStatusPoolPtr status;
    double value = 5.0;
    EXPECT_FALSE(source.GetElevation(&status, Location(0.5, 0.5), value, BilinearElevation));
    EXPECT_EQ(status.Code(), 21030);
    // Unlike ElevationGrid, which writes the hole value, a failed lookup here leaves the caller's
    // value alone.
    EXPECT_EQ(value, 5.0);
    source.SetFallback(-3.0, true);
    EXPECT_TRUE(source.GetElevation(&status, Location(0.5, 0.5), value, BilinearElevation));
    EXPECT_EQ(value, -3.0);
}

TEST(ElevationSourceTest, PointsOutsideTheOutlineOrOffTheGridAreNotLookedUp) {
    const ElevationSource source = Source();
    ReturnStatusPoolPtr status;
    double value = 7.0;
    // x 13 lies east of the outline's edge at 12, so the lookup gives 21001.
    EXPECT_FALSE(source.GetElevation(&status, Location(13.0, 21.0), value, NearestElevation));
    EXPECT_EQ(status.Code(), 21001);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(source.GetElevation(&status, Location(nan, 21.0), value, BilinearElevation));
    EXPECT_FALSE(status.IsSuccess());
    EXPECT_EQ(value, 7.0);
}

TEST(ElevationSourceTest, UnusableGridAnswers21003) {
    ElevationSource source{GeoCoordSys(1)};
    source.SetOutline(Location(0, 1), Location(1, 0));
    ReturnStatusPoolPtr status;
    double value = 0.0;
    // A source with an outline but no grid answers 21003.
    EXPECT_FALSE(source.GetElevation(&status, Location(0.5, 0.5), value, NearestElevation));
    EXPECT_EQ(status.Code(), 21003);
    const double row[3] = {1, 2, 3};
    ASSERT_TRUE(source.SetGrid(1, 3, row).IsSuccess());
    // SetGrid accepts one row of three, but HasGrid stays false and lookups keep answering 21003.
    EXPECT_FALSE(source.HasGrid());
    EXPECT_FALSE(source.GetElevation(&status, Location(0.5, 0.5), value, NearestElevation));
    EXPECT_EQ(status.Code(), 21003);
    EXPECT_EQ(source.SetGrid(0, 3, row).Code(), 21001);
    // Zero counts, a null values pointer and 2^30 × 2^30 cells are all refused with 21001.
    EXPECT_EQ(source.SetGrid(3, 3, nullptr).Code(), 21001);
    EXPECT_EQ(source.SetGrid(0x40000000u, 0x40000000u, row).Code(), 21001);
}

TEST(ElevationSourceTest, CopiesKeepEveryMember) {
    ElevationSource source = Source();
    source.SetFallback(9.0, true);
    // Covers the grid, its size, the fallback value and flag, and the coordinate system.
    const ElevationSource copy(source);
    EXPECT_EQ(copy.GetRows(), 3u);
    EXPECT_EQ(copy.GetCols(), 3u);
    EXPECT_EQ(copy.GetFallbackElevation(), 9.0);
    EXPECT_TRUE(copy.UsesFallback());
    EXPECT_EQ(copy.GetCoordSys().GetCode(), 1);
    double value = 0.0;
    ASSERT_TRUE(copy.GetElevation(nullptr, Location(11.0, 21.0), value, NearestElevation));
    EXPECT_EQ(value, 111.0);
}
