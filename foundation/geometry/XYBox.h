// Axis-parallel boxes over coordinate pairs: XYBox, BoundingBox and QVTImaging::ImageRectangle.
//
// Both corners are inclusive. A box is empty when min exceeds max on either axis; the
// canonical empty box is (1, 1)-(0, 0), and every constructor that builds an empty box builds
// exactly that one. Corners are compared through the pairs' own comparisons, which hold only
// when they hold on both coordinates.
#pragma once

#include "foundation/geometry/XYPair.h"

template <typename P> class XYBox {
public:
    P min;
    P max;

    // The canonical empty box.
    constexpr XYBox() : min(1, 1), max(0, 0) {}
    // The corners are taken as given, not normalised.
    constexpr XYBox(const P& minCorner, const P& maxCorner) : min(minCorner), max(maxCorner) {}
    constexpr XYBox(const XYBox&) = default;
    constexpr XYBox& operator=(const XYBox&) = default;

    // Grows the box to include the other box's corners; an empty box leaves this one as it is.
    void IncludeBox(const XYBox& b) {
        if (b.IsEmpty())
            return;
        IncludePoint(b.min);
        IncludePoint(b.max);
    }

    // A box empty along x becomes the point; otherwise each bound moves outward as needed.
    void IncludePoint(const P& p) {
        if (max.x < min.x) {
            min = p;
            max = p;
            return;
        }
        if (p.x < min.x)
            min.x = p.x;
        if (p.y < min.y)
            min.y = p.y;
        if (p.x > max.x)
            max.x = p.x;
        if (p.y > max.y)
            max.y = p.y;
    }

    // Swaps min and max on each axis where min is the greater.
    void Normalize() {
        if (min.x > max.x)
            Swap(min.x, max.x);
        if (min.y > max.y)
            Swap(min.y, max.y);
    }

    // The smallest box holding both boxes; empty boxes contribute nothing.
    XYBox Union(const XYBox& b) const {
        if (b.IsEmpty())
            return *this;
        XYBox result(b);
        result.IncludeBox(*this);
        return result;
    }

    // The common part of the two boxes (touching edges overlap), or the canonical empty box.
    XYBox Intersection(const XYBox& b) const {
        if (!(b.max.x >= min.x && b.max.y >= min.y && b.min.x <= max.x && b.min.y <= max.y))
            return XYBox();
        XYBox result(*this);
        result.min.x = Larger(min.x, b.min.x);
        result.min.y = Larger(min.y, b.min.y);
        result.max.x = Smaller(max.x, b.max.x);
        result.max.y = Smaller(max.y, b.max.y);
        return result;
    }

    bool ContainsBox(const XYBox& b) const {
        return b.min >= min && b.min <= max && b.max >= min && b.max <= max;
    }
    bool ContainsPoint(const P& p) const { return p >= min && p <= max; }
    bool Intersects(const XYBox& b) const { return !Intersection(b).IsEmpty(); }
    bool IsEmpty() const { return min.x > max.x || min.y > max.y; }

    // Width and height with both corners counted: (max - min + 1) on each axis.
    P Size() const {
        P size(max);
        size.x = max.x - min.x + 1;
        size.y = max.y - min.y + 1;
        return size;
    }

    bool operator==(const XYBox& b) const { return min == b.min && max == b.max; }
    bool operator!=(const XYBox& b) const { return min != b.min || max != b.max; }

private:
    template <typename V> static void Swap(V& a, V& b) {
        V t = a;
        a = b;
        b = t;
    }
    template <typename V> static V Larger(V a, V b) { return a > b ? a : b; }
    template <typename V> static V Smaller(V a, V b) { return a < b ? a : b; }
};

// A box of locations.
class BoundingBox : public XYBox<Location> {
public:
    BoundingBox() = default;
    BoundingBox(const Location& minCorner, const Location& maxCorner)
        : XYBox<Location>(minCorner, maxCorner) {}
};

namespace QVTImaging {

// A rectangle in image pixel coordinates, maximum corner inclusive.
class ImageRectangle : public XYBox<XYPair<double>> {
public:
    ImageRectangle() = default;
    ImageRectangle(const XYBox<XYPair<double>>& box) : XYBox<XYPair<double>>(box) {}

    bool IsValid() const { return max.x >= min.x && max.y >= min.y; }
};

} // namespace QVTImaging
