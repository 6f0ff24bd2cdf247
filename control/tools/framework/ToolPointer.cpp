/*
 * Keeps a dragged pointer inside the client rectangle. When the anchor is inside, the segment from
 * the anchor to the point is cut at the smallest per-axis fraction that stays in, then clamped;
 * otherwise each coordinate is simply clamped.
 */
#include "control/tools/framework/ToolPointer.h"
#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <cmath>

namespace UITypes {

namespace {

bool Inside(const XYPair<int>& p, const RECT& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

XYPair<int> HeldToRect(const XYPair<int>& p, const RECT& r) {
    return XYPair<int>(std::clamp(p.x, static_cast<int>(r.left), static_cast<int>(r.right) - 1),
                       std::clamp(p.y, static_cast<int>(r.top), static_cast<int>(r.bottom) - 1));
}

// The largest fraction of the way from a towards b (along one axis) that stays in [low, high].
double FractionWithin(double a, double b, double low, double high) {
    const double d = b - a;
    // Only the bound the move heads toward is tested. A move that ends within range on this axis,
    // or does not move along it, answers 1, so the other axis decides.
    if (d > 0.0 && b > high)
        return (high - a) / d;
    if (d < 0.0 && b < low)
        return (low - a) / d;
    return 1.0;
}

} // namespace

XYPair<int> LimitPointerToClient(const XYPair<int>& point, const XYPair<int>& anchor,
                                 const RECT& client) {
    if (client.right <= client.left || client.bottom <= client.top || Inside(point, client))
        return point;
    if (!Inside(anchor, client))
        return HeldToRect(point, client);
    // For example, with anchor (10, 20), point (150, 90) and client 0..100, x gives 89/140 ≈ 0.636
    // and y gives 1, so y becomes 20 + trunc(44.5) = 64.
    const double t = std::min(FractionWithin(anchor.x, point.x, client.left, client.right - 1.0),
                              FractionWithin(anchor.y, point.y, client.top, client.bottom - 1.0));
    // Truncation moves toward the anchor, which lies inside.
    const XYPair<int> limited(
        anchor.x + SaturatingCast<int>((static_cast<double>(point.x) - anchor.x) * t),
        anchor.y + SaturatingCast<int>((static_cast<double>(point.y) - anchor.y) * t));
    return HeldToRect(limited, client);
}

} // namespace UITypes
