/*
 * Checks XYPair as a partial order in which <, <=, > and >= hold only when both coordinates
 * compare that way, so many pairs are unordered. It also covers NaN, signedness of int and
 * unsigned pairs, default construction, conversion from unsigned to double pairs and addition.
 * Location and LocationZ are checked to compare as plain pairs, and XYZTriplet to compare on x and
 * y alone.
 */
#include "foundation/geometry/XYPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The six operator results for one comparison, so that one table row can state them all.
struct Comparison {
    bool equal, notEqual, less, lessEqual, greater, greaterEqual;
};

// Evaluates every operator on the same two pairs for a side-by-side check against a row.
template <typename T> Comparison Compare(const XYPair<T>& a, const XYPair<T>& b) {
    return {a == b, a != b, a<b, a <= b, a> b, a >= b};
}

void ExpectComparison(const Comparison& got, const Comparison& want) {
    EXPECT_EQ(got.equal, want.equal);
    EXPECT_EQ(got.notEqual, want.notEqual);
    EXPECT_EQ(got.less, want.less);
    EXPECT_EQ(got.lessEqual, want.lessEqual);
    EXPECT_EQ(got.greater, want.greater);
    EXPECT_EQ(got.greaterEqual, want.greaterEqual);
}

TEST(XYPairTest, ComparisonsHoldOnlyWhenBothCoordinatesAgree) {
    struct Case {
        XYPair<double> a, b;
        Comparison want;
    };
    const Case cases[] = {
        // Neither smaller nor greater: each coordinate points the other way.
        {{1, 2}, {2, 1}, {false, true, false, false, false, false}},
        {{2, 1}, {1, 2}, {false, true, false, false, false, false}},
        {{1, 1}, {2, 2}, {false, true, true, true, false, false}},
        {{2, 2}, {1, 1}, {false, true, false, false, true, true}},
        // Equal on one axis: only the non-strict comparison holds.
        {{1, 1}, {1, 2}, {false, true, false, true, false, false}},
        {{3, 4}, {3, 4}, {true, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.a.x << ", " << c.a.y << ") vs (" << c.b.x << ", " << c.b.y << ")");
        ExpectComparison(Compare(c.a, c.b), c.want);
    }
}

// A NaN in either coordinate makes every comparison false except !=, even of a pair with itself.
TEST(XYPairTest, NotANumberEqualsNothingNotEvenItself) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const XYPair<double> a(nan, 1.0);
    ExpectComparison(Compare(a, a), {false, true, false, false, false, false});
    ExpectComparison(Compare(a, XYPair<double>(0.0, 0.0)),
                     {false, true, false, false, false, false});
    const XYPair<double> b(1.0, nan);
    ExpectComparison(Compare(XYPair<double>(1.0, 1.0), b),
                     {false, true, false, false, false, false});
}

// Each type compares in its own signedness: -1 is below 0 for int, while 0xFFFFFFFF is above 0 for
// unsigned.
TEST(XYPairTest, IntAndUnsignedCompareInTheirOwnSignedness) {
    ExpectComparison(Compare(XYPair<int>(-1, -1), XYPair<int>(0, 0)),
                     {false, true, true, true, false, false});
    // As unsigned values, 0xFFFFFFFF is the largest.
    ExpectComparison(
        Compare(XYPair<unsigned int>(0xFFFFFFFFu, 0xFFFFFFFFu), XYPair<unsigned int>(0, 0)),
        {false, true, false, false, true, true});
    ExpectComparison(Compare(XYPair<int>(1, 5), XYPair<int>(5, 1)),
                     {false, true, false, false, false, false});
}

TEST(XYPairTest, DefaultsToOrigin) {
    EXPECT_EQ(XYPair<double>(), XYPair<double>(0, 0));
    EXPECT_EQ(XYPair<int>(), XYPair<int>(0, 0));
    EXPECT_EQ(XYPair<unsigned int>(), XYPair<unsigned int>(0, 0));
    EXPECT_EQ(Location(), Location(0, 0));
}

// 4000000000 is beyond the int range, yet the double pair keeps it exactly.
TEST(XYPairTest, DoublePairFromUnsignedConvertsEachCoordinate) {
    const XYPair<unsigned int> size(4000000000u, 7u);
    const XYPair<double> converted = size;
    EXPECT_EQ(converted.x, 4000000000.0);
    EXPECT_EQ(converted.y, 7.0);
}

TEST(XYPairTest, PlusAddsComponentWise) {
    const XYPair<double> sum = XYPair<double>(1.5, -2.0) + XYPair<double>(0.25, 3.0);
    EXPECT_EQ(sum, XYPair<double>(1.75, 1.0));
}

TEST(XYPairTest, LocationComparesAsItsPair) {
    const Location a(0.1, 0.2);
    EXPECT_TRUE(a == Location(0.1, 0.2));
    // (0.1,0.2) against (0.2,0.1) is unordered, as for any pair.
    EXPECT_FALSE(a < Location(0.2, 0.1));
    EXPECT_FALSE(a > Location(0.2, 0.1));
    EXPECT_TRUE(a < Location(0.2, 0.3));
    const LocationZ z(0.1, 0.2);
    // LocationZ compares equal to a Location with the same x and y.
    EXPECT_TRUE(z == a);
}

// z plays no part: (1,2,3) equals (1,2,9), and (1,2,3) is below (2,3,-100) though its z is
// greater.
TEST(XYPairTest, TripletComparisonsIgnoreZ) {
    const XYZTriplet<double> a(1, 2, 3);
    const XYZTriplet<double> b(1, 2, 9);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a <= b);
    EXPECT_TRUE(a >= b);
    EXPECT_TRUE(a < XYZTriplet<double>(2, 3, -100));
    const XYZTriplet<double> origin;
    EXPECT_EQ(origin.x, 0.0);
    EXPECT_EQ(origin.y, 0.0);
    EXPECT_EQ(origin.z, 0.0);
}

} // namespace
