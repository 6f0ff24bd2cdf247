// Trace compaction and thinning on view points given directly: a Location's x and y are its
// view pixel.
#include "control/tools/distance/TracePath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace UITypes;

namespace {

// Floors both coordinates to the containing pixel, so (1.1, 1.1) and (1.5, 1.9) share pixel (1,
// 1).
XYPair<int> Pixel(const Location& p) {
    return XYPair<int>(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

std::vector<Location> Path(const std::vector<std::pair<double, double>>& xy) {
    std::vector<Location> points;
    for (const auto& [x, y] : xy)
        points.emplace_back(x, y);
    return points;
}

// In these rows, points in one pixel keep the later one, and vertical or horizontal runs keep only
// their ends. The diagonal keeps every point, and a single point or an empty path passes
// unchanged.
TEST(TracePathTest, CompactionCollapsesPixelsAndStraightRuns) {
    struct Row {
        const char* name;
        std::vector<std::pair<double, double>> path;
        std::vector<std::pair<double, double>> kept;
    };
    const Row rows[] = {
        {"SamePixel", {{1.1, 1.1}, {1.5, 1.9}, {4, 4}}, {{1.5, 1.9}, {4, 4}}},
        {"ColumnRun", {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {5, 6}}, {{2, 0}, {2, 3}, {5, 6}}},
        {"RowRun", {{0, 7}, {1, 7}, {2, 7}, {3, 9}}, {{0, 7}, {2, 7}, {3, 9}}},
        {"Diagonal", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 1}, {2, 2}}},
        {"OnePoint", {{3, 3}}, {{3, 3}}},
        {"Empty", {}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CompactTrace(Path(row.path), Pixel), Path(row.kept)) << row.name;
}

// Each point steps by (3, 2), so all of them lie on one line through the origin.
std::vector<Location> StraightLine(std::size_t count) {
    std::vector<Location> points;
    for (std::size_t i = 0; i < count; ++i)
        points.emplace_back(3.0 * static_cast<double>(i), 2.0 * static_cast<double>(i));
    return points;
}

TEST(TracePathTest, NineteenPointsAreLeftAlone) {
    const std::vector<Location> line = StraightLine(19);
    // Below twenty points, thinning leaves the path as it is.
    EXPECT_EQ(ThinPathPoints(line, Pixel), line);
}

TEST(TracePathTest, ALineOfTwentyKeepsItsEnds) {
    const std::vector<Location> line = StraightLine(20);
    const std::vector<Location> thinned = ThinPathPoints(line, Pixel);
    ASSERT_GE(thinned.size(), 2u);
    EXPECT_LT(thinned.size(), line.size());
    EXPECT_EQ(thinned.front(), line.front());
    EXPECT_EQ(thinned.back(), line.back());
}

// Twelve points run east to (44, 0), then twelve run north. Thinning drops points but keeps that
// corner and the last point.
TEST(TracePathTest, ACornerSurvivesThinning) {
    std::vector<Location> path;
    for (int i = 0; i < 12; ++i)
        path.emplace_back(4.0 * i, 0.0);
    for (int i = 1; i <= 12; ++i)
        path.emplace_back(44.0, 4.0 * i);
    const std::vector<Location> thinned = ThinPathPoints(path, Pixel);
    EXPECT_LT(thinned.size(), path.size());
    EXPECT_NE(std::find(thinned.begin(), thinned.end(), Location(44.0, 0.0)), thinned.end());
    EXPECT_EQ(thinned.back(), path.back());
}

} // namespace
