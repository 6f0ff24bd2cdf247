/*
 * Keeps a walked path of points with a step index into it. StartAt cuts the path back to the step
 * index before continuing; MoveTo and EndAt defer to DistanceTool and set the index past the last
 * point. The Step methods move only the index and the position, while RestartAt and ClearWalk
 * rebuild the segments.
 */
#include "control/tools/navigate/NavigateTool.h"

namespace QuorvantelInternalUseOnlyTypes {

NavigateTool::NavigateTool() {
    measureCode = MeasureWalkingMan;
    continuePath = true;
}

NavigateTool::NavigateTool(const GeoCoordSys& system) : DistanceTool(system) {
    measureCode = MeasureWalkingMan;
    continuePath = true;
}

void NavigateTool::StartAt(const Location& point) {
    // After stepping back the walk goes on from the step point.
    if (!points.empty() && stepIndex + 1 < points.size()) {
        // With 5 points and step index 2, points 0..2 stay, the end becomes point 2, and the
        // committed length is the legs 0-1 plus 1-2.
        points.resize(stepIndex + 1);
        SetEnd(points[stepIndex]);
        committedLength.Set(LengthMetre, LengthUpTo(stepIndex));
    }
    // A restart without a place leaves no end: the walk starts at the pressed point.
    const bool fresh = !hasEnd;
    // DistanceTool::StartAt sees continuePath false only for a fresh walk. It is set back to true
    // afterwards so that every later press continues.
    continuePath = !fresh;
    DistanceTool::StartAt(point);
    continuePath = true;
    if (fresh)
        walkOrigin = point;
    // This index is one past the last point, so the first StepBack lands on the last point.
    stepIndex = static_cast<unsigned>(points.size());
}

void NavigateTool::MoveTo(const Location& point) {
    DistanceTool::MoveTo(point);
    stepIndex = static_cast<unsigned>(points.size());
}

void NavigateTool::EndAt(const Location& point) {
    // The bearing uses end as it stands before DistanceTool::EndAt runs.
    heading = coordSys.Bearing(walkOrigin, end);
    DistanceTool::EndAt(point);
    position = end;
    headingMode = false;
}

void NavigateTool::Reset() {
    RestartAt(end);
}

void NavigateTool::RestartAt(const Location& point) {
    points.assign(1, point);
    walkOrigin = point;
    committedLength.Set(LengthMetre, 0.0);
    start = point;
    SetEnd(point);
    pathOrigin = point;
    stepIndex = 0;
    ComputeSegments(false, false);
}

void NavigateTool::ClearWalk() {
    points.clear();
    committedLength.Set(LengthMetre, 0.0);
    start = end = pathOrigin = walkOrigin = position = Location();
    hasEnd = false;
    stepIndex = 0;
    ComputeSegments(false, false);
}

double NavigateTool::LengthUpTo(unsigned index) const {
    double length = 0.0;
    // Sums the legs up to the index. An index past the last point stops at the path's end, and
    // index 0 or a single point gives 0.
    for (unsigned i = 1; i <= index && i < points.size(); ++i)
        length += coordSys.Distance(points[i - 1], points[i]).Get(LengthMetre);
    return length;
}

bool NavigateTool::StepBack() {
    if (stepIndex == 0 || points.empty())
        return false;
    // For example, 4 points with index 4 step back to 3, not 3 then 2.
    stepIndex = std::min<unsigned>(stepIndex - 1, static_cast<unsigned>(points.size() - 1));
    position = points[stepIndex];
    return true;
}

bool NavigateTool::StepForward() {
    if (points.empty() || stepIndex + 1 >= points.size())
        return false;
    ++stepIndex;
    position = points[stepIndex];
    return true;
}

bool NavigateTool::StepToLast() {
    if (points.empty() || stepIndex + 1 >= points.size())
        return false;
    stepIndex = static_cast<unsigned>(points.size() - 1);
    position = points.back();
    return true;
}

bool NavigateTool::StepToFirst() {
    // Goes to pathOrigin rather than points[0] and works on an empty walk; the position stays put
    // when the index is already 0.
    const bool moved = stepIndex > 0;
    stepIndex = 0;
    if (moved)
        position = pathOrigin;
    return moved;
}

} // namespace QuorvantelInternalUseOnlyTypes
