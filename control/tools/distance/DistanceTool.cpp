/*
 * Measures a path's length, or in area mode its enclosed area, from a press, moves and a release.
 * StartAt begins a fresh path or continues the previous one. MoveTo adds vertices when tracing or
 * on an add-point request, or turns the drag into a parallelogram box, and EndAt appends the end
 * and closes the ring in area mode or on request. ComputeSegments turns the open segment plus
 * committedLength into currentLength or area, while points, segmentMode and committedLength carry
 * the path between calls.
 */
#include "control/tools/distance/DistanceTool.h"

#include "foundation/geometry/XYBox.h"

#include <algorithm>
#include <cmath>

namespace QuorvantelInternalUseOnlyTypes {

DistanceTool::DistanceTool() : ToolBase(MeasureDistance) {}

DistanceTool::DistanceTool(const GeoCoordSys& system) : ToolBase(system, MeasureDistance) {}

void DistanceTool::StartAt(const Location& point) {
    // Read before start changes: a continued path resumes from the previous end, or from the press
    // itself when there was no end yet.
    const Location continuation = hasEnd ? end : point;
    start = point;
    if (continuePath)
        ContinuePath(continuation);
    else
        StartFreshPath(point);
}

void DistanceTool::ContinuePath(const Location& from) {
    segmentMode = TraceSegment;
    // The closing point of the previous ring; the ring is closed again at the release.
    if (areaMode && points.size() > 1)
        points.pop_back();
    start = from;
    // Without a previous end the path starts here, and the press measures 0.
    SetEnd(from);
    ComputeSegments(false, false);
}

void DistanceTool::StartFreshPath(const Location& point) {
    pathOrigin = point;
    // The previous measurement's end is no part of this one: the press measures 0.
    SetEnd(point);
    committedLength.Set(LengthMetre, 0.0);
    points.assign(1, start);
    segmentMode = LineSegment;
    ringStarted = false;
    // With keepResult set, no computation runs here, so the shown lengths stay those of the
    // previous measurement until the first move.
    if (!keepResult)
        ComputeSegments(false, false);
}

void DistanceTool::AppendEndVertex() {
    points.push_back(end);
    start = end;
    if (areaMode)
        ringStarted = true;
}

void DistanceTool::MoveTo(const Location& point) {
    // An add-point request adds one vertex per rising edge: the latch holds it until the request
    // is dropped, so a request held over many moves adds only one vertex, and only in line mode.
    if (!addPointRequest) {
        addPointLatch = false;
    } else if (!addPointLatch && segmentMode == LineSegment) {
        ComputeSegments(true, false);
        AppendEndVertex();
        addPointLatch = true;
    }
    SetEnd(point);
    if (segmentMode != BoxSegment && boxRequest && !ringStarted) {
        // The box's first side runs from the path's origin to this corner.
        boxOrigin = pathOrigin;
        start = point;
        segmentMode = BoxSegment;
        coordSys.DistanceAndBearing(point, boxOrigin, boxSide, boxBearing);
        committedLength.Set(LengthMetre, 0.0);
    }
    ComputeSegments(segmentMode == TraceSegment, false);
    if (segmentMode == TraceSegment)
        AppendEndVertex();
}

void DistanceTool::EndAt(const Location& point) {
    SetEnd(point);
    if (segmentMode == BoxSegment) {
        // The release gives the box's last corner; the corners plus the first one again form the
        // closed ring, measured and finished at once.
        const Corners corners = ParallelogramCorners(boxOrigin, start, point);
        points.assign(corners.begin(), corners.end());
        points.push_back(corners[0]);
        ComputeSegments(true, true);
        return;
    }
    points.push_back(end);
    if (areaMode || closeRequest) {
        ComputeSegments(true, false);
        start = end;
        SetEnd(pathOrigin);
        points.push_back(pathOrigin);
    }
    ComputeSegments(true, true);
}

void DistanceTool::ComputeSegments(bool commit, bool finish) {
    // The straight distance, replaced by the terrain-following length only when a segment is
    // committed or finished; plain moves use the straight one.
    double length = coordSys.Distance(start, end).Get(LengthMetre);
    if (followTerrain && (commit || finish))
        length = TerrainLength(start, end);
    double current = length + committedLength.Get(LengthMetre);
    if (areaMode) {
        // The committed length never advances here: the current length is the open segment.
        currentLength.Set(LengthMetre, current);
        // A box's area is side times side times the sine of the angle between them: sides 10 m and
        // 20 m at a right angle give 200 m². Once a ring has vertices, its shoelace area replaces
        // this.
        const double angle =
            boxBearing.Difference(coordSys.Bearing(start, end)).Get(AngleRadian, false);
        double value = 0.0;
        if (segmentMode == BoxSegment)
            value = current * boxSide.Get(LengthMetre) * std::sin(angle);
        if (ringStarted && !points.empty())
            value = RingArea();
        area.Set(AreaSquareMetre, value);
        return;
    }
    // A box's perimeter counts both pairs of sides: sides 10 m and 20 m give 60 m.
    if (segmentMode == BoxSegment)
        current = 2.0 * current + 2.0 * boxSide.Get(LengthMetre);
    currentLength.Set(LengthMetre, current);
    if (commit)
        committedLength.Set(LengthMetre, current);
}

// Shoelace formula over metric offsets, closed by repeating the first point; the absolute value
// makes the winding direction irrelevant. Offsets (0,0), (10,0), (10,10), (0,10) sum to 200,
// giving 100 m². Points must not be empty, since front() is read.
double DistanceTool::RingArea() const {
    BoundingBox bounds;
    for (const Location& point : points)
        bounds.IncludePoint(point);
    // Signed east and north offsets of each point from the box's south-west corner.
    std::vector<XYPair<double>> offsets;
    offsets.reserve(points.size() + 1);
    for (const Location& point : points) {
        LengthMeasure east;
        LengthMeasure north;
        coordSys.GetOffsets(bounds.min, point, east, north, false);
        offsets.emplace_back(east.Get(LengthMetre), north.Get(LengthMetre));
    }
    offsets.push_back(offsets.front());
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
        sum += (offsets[i + 1].y - offsets[i].y) * (offsets[i + 1].x + offsets[i].x);
    return std::fabs(sum * 0.5);
}

// Samples the line at fractions step, 2·step and so on up to 1, summing the 3-D chord between
// successive samples. Step is spacing over distance but never below 1/MaxTerrainSamples, which
// bounds the sample count: 100 m at 10 m spacing gives ten chords. A sample without elevation
// counts as 0 m, and a zero distance takes one step.
double DistanceTool::TerrainLength(const Location& from, const Location& to) {
    double spacing = GetSampleSpacing(from).Get(LengthMetre);
    // A zero, negative or NaN spacing falls back to the default.
    if (!(spacing > 0.0))
        spacing = DefaultSampleSpacing;
    const double distance = coordSys.Distance(from, to).Get(LengthMetre);
    const double step =
        distance > 0.0 ? std::max(spacing / distance, 1.0 / MaxTerrainSamples) : 1.0;
    const auto elevationAt = [this](const Location& sample) {
        LengthMeasure elevation;
        return GetElevationAt(sample, elevation) ? elevation.Get(LengthMetre) : 0.0;
    };
    double total = 0.0;
    Location previous = from;
    double previousElevation = elevationAt(from);
    for (double k = 1.0;; k += 1.0) {
        const double t = k * step;
        const bool last = t >= 1.0;
        const Location sample = last ? to : coordSys.Interpolate(from, to, t);
        const double elevation = elevationAt(sample);
        const double d = coordSys.Distance(sample, previous).Get(LengthMetre);
        const double h = elevation - previousElevation;
        total += std::sqrt(d * d + h * h);
        if (last)
            return total;
        previous = sample;
        previousElevation = elevation;
    }
}

} // namespace QuorvantelInternalUseOnlyTypes
