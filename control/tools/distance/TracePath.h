// Compaction and thinning of a traced path, judged on the view pixels of its points.
#pragma once

#include "foundation/geometry/XYPair.h"

#include <functional>
#include <vector>

namespace UITypes {

using ViewPointFunction = std::function<XYPair<int>(const Location&)>;

// Points on the same view pixel as the next collapse to the last of them, and a straight
// horizontal or vertical run keeps only its end points. The last point always stays.
std::vector<Location> CompactTrace(const std::vector<Location>& points,
                                   const ViewPointFunction& viewPointOf);

// Paths of fewer than this many points are not thinned.
inline constexpr std::size_t MinThinnedPoints = 20;

// Drops the inner points of runs of nearly constant view slope. The scan writes substitute
// points into the path as it goes, so the path is taken by value.
std::vector<Location> ThinPathPoints(std::vector<Location> points,
                                     const ViewPointFunction& viewPointOf);

} // namespace UITypes
