#include "control/tools/framework/ToolPointer.h"

#include <gtest/gtest.h>

using UITypes::LimitPointerToClient;

namespace {

const RECT Client{0, 0, 400, 300};

TEST(ToolPointerTest, PointsInsideTheClientStay) {
    for (const XYPair<int>& p : {XYPair<int>(0, 0), XYPair<int>(399, 299), XYPair<int>(10, 250)})
        EXPECT_EQ(LimitPointerToClient(p, XYPair<int>(200, 150), Client), p);
}

// Outside points come back along the line to the anchor, onto the last pixel inside.
TEST(ToolPointerTest, PointsOutsideComeBackTowardsTheAnchor) {
    struct Row {
        XYPair<int> point;
        XYPair<int> anchor;
        XYPair<int> expected;
    };
    const Row rows[] = {
        {{500, 150}, {200, 150}, {399, 150}},  // straight right
        {{200, -100}, {200, 150}, {200, 0}},   // straight up
        {{600, 350}, {200, 150}, {399, 249}},  // the right edge comes first
        {{-200, -50}, {200, 150}, {0, 50}},    // up and left, left edge first
        {{400, 300}, {0, 0}, {398, 299}},      // the bottom edge first
        {{1000, 160}, {100, 100}, {399, 119}}, // truncated towards the anchor
    };
    for (const Row& row : rows) {
        const XYPair<int> limited = LimitPointerToClient(row.point, row.anchor, Client);
        EXPECT_EQ(limited, row.expected) << row.point.x << "," << row.point.y;
    }
}

TEST(ToolPointerTest, AnchorOutsideHoldsEachCoordinate) {
    EXPECT_EQ(LimitPointerToClient({-30, 500}, {-100, 100}, Client), XYPair<int>(0, 299));
}

TEST(ToolPointerTest, EmptyClientLeavesThePoint) {
    EXPECT_EQ(LimitPointerToClient({-30, 500}, {0, 0}, RECT{0, 0, 0, 0}), XYPair<int>(-30, 500));
}

} // namespace
