#include "foundation/geodesy/GeoFunctions.h"

#include <algorithm>
#include <cmath>

GeoFunctions::~GeoFunctions() = default;

Location GeoFunctions::Interpolate(const Location& p, const Location& q, double t) const {
    return Location(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t);
}

namespace {

double LimitToRange(double value, double end1, double end2) {
    return std::clamp(value, std::min(end1, end2), std::max(end1, end2));
}

} // namespace

Location GeoFunctions::FootOfPerpendicular(const Location& p, const Location& a, const Location& b,
                                           double xScale) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    if (dx == 0.0)
        return Location(a.x, p.y);
    if (dy == 0.0)
        return Location(p.x, a.y);
    // t = (p - a) . (b - a) / |b - a|^2, x distances weighted.
    const double sx = dx * xScale;
    const double squaredLength = sx * sx + dy * dy;
    if (squaredLength == 0.0)
        return a;
    const double t = ((p.x - a.x) * xScale * sx + (p.y - a.y) * dy) / squaredLength;
    return Location(a.x + t * dx, a.y + t * dy);
}

Location GeoFunctions::FiniteOrNoLocation(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return NoLocation;
    return Location(x, y);
}

Location GeoFunctions::ClampToSegment(Location foot, const Location& a, const Location& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double ay = foot.y - a.y;
    const double by = b.y - foot.y;
    const double ax = foot.x - a.x;
    const double bx = b.x - foot.x;
    // On a horizontal segment (or level with an end) only x can leave the segment.
    if (ay == 0.0 || by == 0.0) {
        foot.x = LimitToRange(foot.x, a.x, b.x);
        return foot;
    }
    // On a vertical segment (or in line with an end) only y can leave it.
    if (ax == 0.0 || bx == 0.0) {
        foot.y = LimitToRange(foot.y, a.y, b.y);
        return foot;
    }
    // Above or below both ends: the end with the larger or smaller y.
    if (ay > 0.0 && by < 0.0)
        foot = dy > 0.0 ? b : a;
    else if (ay < 0.0 && by > 0.0)
        foot = dy > 0.0 ? a : b;
    // Beyond both ends in x, judged by the unclamped foot: the end with the larger or smaller x.
    if (ax > 0.0 && bx < 0.0)
        foot = dx > 0.0 ? b : a;
    else if (ax < 0.0 && bx > 0.0)
        foot = dx > 0.0 ? a : b;
    return foot;
}
