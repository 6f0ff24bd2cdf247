/*
 * Checks the XYBox template over int and double pairs, and the BoundingBox and
 * QVTImaging::ImageRectangle types that share its corner layout. A box holds inclusive min and max
 * corners, and the tests pin the canonical empty box as min (1,1) over max (0,0). A box is empty
 * once min exceeds max on either axis, and Size counts both corners (max - min + 1). Growing,
 * union, intersection, containment and Normalize are each checked against these rules, including
 * what happens on empty and half-empty boxes.
 */
#include "foundation/geometry/XYBox.h"

#include <gtest/gtest.h>

namespace {

using IntPair = XYPair<int>;
using IntBox = XYBox<IntPair>;
using DoublePair = XYPair<double>;
using DoubleBox = XYBox<DoublePair>;

// Corners are passed as min x, min y, max x, max y and kept as given, so Box(9, 8, 1, 2) is an
// empty box, not a sorted one.
IntBox Box(int minX, int minY, int maxX, int maxY) {
    return IntBox(IntPair(minX, minY), IntPair(maxX, maxY));
}

// Checks each coordinate on its own so a failure names the one that differs.
void ExpectBox(const IntBox& box, int minX, int minY, int maxX, int maxY) {
    EXPECT_EQ(box.min.x, minX);
    EXPECT_EQ(box.min.y, minY);
    EXPECT_EQ(box.max.x, maxX);
    EXPECT_EQ(box.max.y, maxY);
}

TEST(XYBoxTest, DefaultBoxIsTheCanonicalEmptyBox) {
    ExpectBox(IntBox(), 1, 1, 0, 0);
    EXPECT_TRUE(IntBox().IsEmpty());
    const BoundingBox bounds;
    EXPECT_EQ(bounds.min, Location(1, 1));
    EXPECT_EQ(bounds.max, Location(0, 0));
    const QVTImaging::ImageRectangle rectangle;
    EXPECT_EQ(rectangle.min, DoublePair(1, 1));
    EXPECT_EQ(rectangle.max, DoublePair(0, 0));
}

TEST(XYBoxTest, EmptyBoxContainsNoPointAndHasNoSize) {
    const IntBox empty;
    EXPECT_FALSE(empty.ContainsPoint(IntPair(0, 0)));
    EXPECT_FALSE(empty.ContainsPoint(IntPair(1, 1)));
    // For the canonical empty box, max - min + 1 is 0 on each axis, so its size is zero for ints
    // and doubles alike.
    EXPECT_EQ(empty.Size(), IntPair(0, 0));
    EXPECT_EQ(DoubleBox().Size(), DoublePair(0, 0));
}

TEST(XYBoxTest, IsEmptyWhenMinExceedsMaxOnEitherAxis) {
    EXPECT_TRUE(Box(5, 0, 4, 9).IsEmpty());
    EXPECT_TRUE(Box(0, 5, 9, 4).IsEmpty());
    // A single-point box has min equal to max, which is not empty.
    EXPECT_FALSE(Box(3, 3, 3, 3).IsEmpty());
}

TEST(XYBoxTest, CornersAreTakenUnchanged) {
    // The constructor does not sort: min (9,8) stays above max (1,2), and the same holds for
    // BoundingBox.
    ExpectBox(Box(9, 8, 1, 2), 9, 8, 1, 2);
    const BoundingBox bounds(Location(0.5, 0.6), Location(0.1, 0.2));
    EXPECT_EQ(bounds.min, Location(0.5, 0.6));
    EXPECT_EQ(bounds.max, Location(0.1, 0.2));
}

TEST(XYBoxTest, IncludingAPointIntoTheEmptyBoxGivesThatPoint) {
    IntBox box;
    box.IncludePoint(IntPair(7, -3));
    ExpectBox(box, 7, -3, 7, -3);
    // One point counts both corners: 7 - 7 + 1 = 1 on each axis.
    EXPECT_EQ(box.Size(), IntPair(1, 1));
}

TEST(XYBoxTest, IncludePointMovesEachBoundOutward) {
    IntBox box = Box(0, 0, 10, 10);
    box.IncludePoint(IntPair(-5, 3));
    ExpectBox(box, -5, 0, 10, 10);
    box.IncludePoint(IntPair(4, 20));
    ExpectBox(box, -5, 0, 10, 20);
    // (2,2) lies inside (-5,0)-(10,20), so no bound moves.
    box.IncludePoint(IntPair(2, 2));
    ExpectBox(box, -5, 0, 10, 20);
}

// Only y is empty here (5 over 4), and each axis grows on its own by min and max: y becomes
// min(5,7)..max(4,7) = 5..7, not 7..7, while x 3 is already inside 0..10.
TEST(XYBoxTest, BoxEmptyAlongYAloneGrowsAxisByAxis) {
    IntBox box = Box(0, 5, 10, 4);
    box.IncludePoint(IntPair(3, 7));
    ExpectBox(box, 0, 5, 10, 7);
}

TEST(XYBoxTest, BoundingBoxGrowsOverLocations) {
    BoundingBox bounds;
    bounds.IncludePoint(Location(0.2, 0.9));
    bounds.IncludePoint(Location(-0.1, 1.1));
    EXPECT_EQ(bounds.min, Location(-0.1, 0.9));
    EXPECT_EQ(bounds.max, Location(0.2, 1.1));
}

TEST(XYBoxTest, IncludeBoxTakesBothCorners) {
    IntBox box = Box(5, 5, 6, 6);
    box.IncludeBox(Box(0, 7, 2, 9));
    ExpectBox(box, 0, 5, 6, 9);
    IntBox empty;
    empty.IncludeBox(Box(2, 3, 4, 5));
    ExpectBox(empty, 2, 3, 4, 5);
}

// A box that is empty on any axis is ignored as a whole, unlike IncludePoint above.
TEST(XYBoxTest, IncludingAnEmptyBoxLeavesTheTargetUnchanged) {
    IntBox box = Box(5, 5, 6, 6);
    box.IncludeBox(IntBox());
    ExpectBox(box, 5, 5, 6, 6);
    // Its x range 0..20 would widen the target, yet nothing changes because y is empty.
    box.IncludeBox(Box(0, 9, 20, 8)); // empty along y only
    ExpectBox(box, 5, 5, 6, 6);
}

TEST(XYBoxTest, UnionHoldsBothBoxesAndLeavesThisUnchanged) {
    const IntBox a = Box(0, 0, 4, 4);
    const IntBox b = Box(10, -2, 12, 3);
    ExpectBox(a.Union(b), 0, -2, 12, 4);
    ExpectBox(b.Union(a), 0, -2, 12, 4);
    ExpectBox(a, 0, 0, 4, 4);
}

TEST(XYBoxTest, UnionWithAnEmptyBoxIsTheOtherBox) {
    const IntBox a = Box(5, 5, 6, 6);
    ExpectBox(a.Union(IntBox()), 5, 5, 6, 6);
    ExpectBox(IntBox().Union(a), 5, 5, 6, 6);
    // Union only ignores empty operands, so two empties stay empty.
    EXPECT_TRUE(IntBox().Union(IntBox()).IsEmpty());
}

// Borders are inclusive, so boxes that meet at corner (9,9) share one pixel, while columns 9 and
// 10 side by side share none.
TEST(XYBoxTest, IntersectionOfIntBoxes) {
    struct Case {
        IntBox a, b;
        IntBox want;
        bool intersects;
    };
    const Case cases[] = {
        // Touching at a corner: one pixel.
        {Box(0, 0, 9, 9), Box(9, 9, 20, 20), Box(9, 9, 9, 9), true},
        // Side by side without a shared column.
        {Box(0, 0, 9, 9), Box(10, 0, 20, 9), IntBox(), false},
        {Box(0, 0, 9, 9), Box(3, -5, 5, 20), Box(3, 0, 5, 9), true},
        {Box(0, 0, 9, 9), Box(2, 2, 3, 3), Box(2, 2, 3, 3), true},
        {Box(0, 0, 9, 9), Box(0, 10, 9, 12), IntBox(), false},
        {Box(0, 0, 9, 9), IntBox(), IntBox(), false},
        {IntBox(), Box(-5, -5, 5, 5), IntBox(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.a.min.x << "," << c.a.min.y << ")-(" << c.a.max.x << ","
                     << c.a.max.y << ") with (" << c.b.min.x << "," << c.b.min.y << ")-("
                     << c.b.max.x << "," << c.b.max.y << ")");
        const IntBox got = c.a.Intersection(c.b);
        // Empty expectations check only emptiness; the exact corners of a disjoint result are
        // pinned by the next test.
        if (c.want.IsEmpty())
            EXPECT_TRUE(got.IsEmpty());
        else
            ExpectBox(got, c.want.min.x, c.want.min.y, c.want.max.x, c.want.max.y);
        // Intersects must agree with the table in both argument orders.
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
    }
}

// A disjoint intersection yields exactly the canonical (1,1)-(0,0), not just any min-over-max box.
TEST(XYBoxTest, DisjointIntersectionIsTheCanonicalEmptyBox) {
    ExpectBox(Box(0, 0, 9, 9).Intersection(Box(10, 0, 20, 9)), 1, 1, 0, 0);
}

TEST(XYBoxTest, ContainmentIncludesTheBorders) {
    const IntBox box = Box(0, 0, 9, 9);
    EXPECT_TRUE(box.ContainsPoint(IntPair(0, 0)));
    EXPECT_TRUE(box.ContainsPoint(IntPair(9, 9)));
    EXPECT_TRUE(box.ContainsPoint(IntPair(0, 9)));
    EXPECT_FALSE(box.ContainsPoint(IntPair(10, 5)));
    EXPECT_FALSE(box.ContainsPoint(IntPair(5, -1)));
    EXPECT_TRUE(box.ContainsBox(box));
    // ContainsBox needs both corners inside; sharing the right border at 9 still counts.
    EXPECT_TRUE(box.ContainsBox(Box(2, 3, 9, 4)));
    EXPECT_FALSE(box.ContainsBox(Box(2, 3, 10, 4)));
    EXPECT_FALSE(box.ContainsBox(Box(-1, 3, 5, 4)));
    EXPECT_FALSE(Box(2, 3, 10, 4).ContainsBox(box));
}

// Normalize swaps min and max only on the axes where min is greater: the canonical empty box
// becomes the 2x2 box (0,0)-(1,1), (5,0)-(1,9) swaps x alone, and a second call changes nothing.
TEST(XYBoxTest, NormalizeSwapsTheAxesWhereMinIsGreater) {
    IntBox empty;
    empty.Normalize();
    ExpectBox(empty, 0, 0, 1, 1);
    IntBox box = Box(5, 0, 1, 9);
    box.Normalize();
    ExpectBox(box, 1, 0, 5, 9);
    box.Normalize();
    ExpectBox(box, 1, 0, 5, 9);
}

TEST(XYBoxTest, SizeCountsBothCorners) {
    EXPECT_EQ(Box(0, 0, 9, 4).Size(), IntPair(10, 5));
    // Doubles also add one: 2 - 0.5 + 1 = 2.5 and 1 - 1 + 1 = 1.
    EXPECT_EQ(DoubleBox(DoublePair(0.5, 1), DoublePair(2, 1)).Size(), DoublePair(2.5, 1));
}

TEST(XYBoxTest, EqualityComparesBothCorners) {
    const DoubleBox a(DoublePair(0, 0), DoublePair(1, 2));
    EXPECT_TRUE(a == DoubleBox(DoublePair(0, 0), DoublePair(1, 2)));
    EXPECT_FALSE(a != DoubleBox(DoublePair(0, 0), DoublePair(1, 2)));
    EXPECT_FALSE(a == DoubleBox(DoublePair(0, 0), DoublePair(1, 3)));
    EXPECT_TRUE(a != DoubleBox(DoublePair(0, 1), DoublePair(1, 2)));
    DoubleBox copy;
    copy = a;
    EXPECT_TRUE(copy == a);
}

// IsValid is false for the default rectangle and for one empty along y (4 over 3); a single point
// is valid with size (1,1).
TEST(XYBoxTest, ImageRectangleValidity) {
    EXPECT_FALSE(QVTImaging::ImageRectangle().IsValid());
    const QVTImaging::ImageRectangle point(DoubleBox(DoublePair(3, 4), DoublePair(3, 4)));
    EXPECT_TRUE(point.IsValid());
    EXPECT_EQ(point.Size(), DoublePair(1, 1));
    const QVTImaging::ImageRectangle flat(DoubleBox(DoublePair(3, 4), DoublePair(5, 3)));
    EXPECT_FALSE(flat.IsValid());
}

} // namespace
