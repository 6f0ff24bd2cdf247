/*
 * Shortens a traced path using the view pixels its points fall on. CompactTrace keeps one point
 * per pixel step and only the ends of straight horizontal or vertical runs. ThinPathPoints walks
 * its own copy of the path and, from each kept point, lets SlopeRun find how far the following
 * points stay near the slope towards the next point, keeping only that run's last point. SlopeRun
 * overwrites off-slope points with later neighbours as it scans, so later steps see the altered
 * path.
 */
#include "control/tools/distance/TracePath.h"

#include <cmath>

namespace UITypes {

namespace {

// Gathering accepts slopes within 0.5 of the first step's slope to form a mean; confirming then
// accepts only slopes within 0.05 of that mean.
constexpr double GatherTolerance = 0.5;
constexpr double ConfirmTolerance = 0.05;
// Neighbours tried in turn as a substitute for a point off the slope.
constexpr std::size_t SubstituteCandidates = 2;

// Finds how far a run of nearly constant view slope from the anchor reaches, from the point at
// index first on; its last point is written into last. Answers the run's end index less first,
// and that end index in runEnd.
class SlopeRun {
public:
    SlopeRun(std::vector<Location>& points, const ViewPointFunction& viewPointOf,
             const XYPair<int>& anchor)
        : points(points), viewPointOf(viewPointOf), anchor(anchor) {}

    std::size_t Scan(double dx, double dy, std::size_t first, Location& last, std::size_t& runEnd) {
        // The first step's slope, for example 4 / 2 = 2 for a step from pixel (10,10) to (12,14);
        // a vertical step takes 1.
        const double reference = dx != 0.0 ? dy / dx : 1.0;
        const double mean = GatherMean(first, reference);
        runEnd = first;
        std::size_t k = first;
        while (k < points.size()) {
            if (Fits(k, mean, ConfirmTolerance)) {
                last = points[k];
                runEnd = k;
                ++k;
                continue;
            }
            // An off-slope last point has no neighbour to stand in for it, so the run ends before
            // it.
            if (k == points.size() - 1)
                break;
            const std::size_t m = Substitute(k, mean, ConfirmTolerance);
            if (m == 0)
                break;
            // Point k now holds the coordinates of point k + m, and the walk resumes after that
            // substitute.
            last = points[k];
            runEnd = k + m;
            k += m;
        }
        return runEnd - first;
    }

private:
    double Slope(const Location& point) const {
        const XYPair<int> v = viewPointOf(point);
        const double x = static_cast<double>(v.x) - anchor.x;
        // A point in the anchor's column divides by 1, so its slope is its vertical offset. With
        // anchor (10,10), pixel (13,17) gives 7 / 3, about 2.33, which gathering accepts around 2
        // but confirming rejects.
        return (static_cast<double>(v.y) - anchor.y) / (x == 0.0 ? 1.0 : x);
    }
    bool Fits(std::size_t k, double slope, double tolerance) const {
        return std::fabs(Slope(points[k]) - slope) <= tolerance;
    }
    // Point k takes the coordinates of the next one or two points in turn; answers the step
    // of the first that fits, or 0.
    std::size_t Substitute(std::size_t k, double slope, double tolerance) {
        // Each try overwrites point k, so after a failure it keeps the coordinates of the last
        // neighbour tried.
        for (std::size_t m = 1; m <= SubstituteCandidates && k + m < points.size(); ++m) {
            points[k] = points[k + m];
            if (Fits(k, slope, tolerance))
                return m;
        }
        return 0;
    }
    double GatherMean(std::size_t first, double reference) {
        std::size_t count = 0;
        double sum = 0.0;
        std::size_t k = first;
        while (k < points.size()) {
            // A substituted point adds nothing to the mean; the first point with no fitting
            // neighbour ends the gathering.
            if (Fits(k, reference, GatherTolerance)) {
                sum += Slope(points[k]);
                ++count;
            } else if (Substitute(k, reference, GatherTolerance) == 0) {
                break;
            }
            ++k;
        }
        return count > 0 ? sum / static_cast<double>(count) : reference;
    }

    std::vector<Location>& points;
    const ViewPointFunction& viewPointOf;
    XYPair<int> anchor;
};

} // namespace

// An empty path gives an empty result; otherwise the last point is always appended.
std::vector<Location> CompactTrace(const std::vector<Location>& points,
                                   const ViewPointFunction& viewPointOf) {
    std::vector<Location> kept;
    if (points.empty())
        return kept;
    bool columnRun = false;
    bool rowRun = false;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const XYPair<int> a = viewPointOf(points[i]);
        const XYPair<int> b = viewPointOf(points[i + 1]);
        if (a == b)
            continue;
        // Outside a run each step keeps its start and opens a column run when x is unchanged, or a
        // row run when y is unchanged.
        if (!columnRun && !rowRun) {
            columnRun = a.x == b.x;
            rowRun = !columnRun && a.y == b.y;
            kept.push_back(points[i]);
        } else if (columnRun && a.x != b.x) {
            kept.push_back(points[i]);
            columnRun = false;
        } else if (rowRun && a.y != b.y) {
            kept.push_back(points[i]);
            rowRun = false;
        }
    }
    kept.push_back(points.back());
    return kept;
}

std::vector<Location> ThinPathPoints(std::vector<Location> points,
                                     const ViewPointFunction& viewPointOf) {
    if (points.size() < MinThinnedPoints)
        return points;
    std::vector<Location> kept;
    const std::size_t count = points.size();
    std::size_t i = 0;
    while (i < count - 1) {
        const Location p = points[i];
        Location q = points[i + 1];
        if (p == q) {
            ++i;
            continue;
        }
        kept.push_back(p);
        if (i + 1 == count - 1)
            break;
        const XYPair<int> a = viewPointOf(p);
        const XYPair<int> b = viewPointOf(q);
        SlopeRun run(points, viewPointOf, a);
        std::size_t runEnd = 0;
        // On success q holds the run's last point and i jumps past that point's index. A run that
        // ends on its first point counts as none.
        if (run.Scan(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y, i + 2, q,
                     runEnd) > 0) {
            kept.push_back(q);
            i = runEnd;
        }
        ++i;
    }
    kept.push_back(points.back());
    return kept;
}

} // namespace UITypes
