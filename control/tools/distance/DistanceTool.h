// DistanceTool: the model of the distance, area and navigate tools. It measures along a path
// drawn on the ground: one rubber-band segment (Line), a path of vertices, a freehand trace
// (every move adds a vertex) or a parallelogram (Box) whose first side runs from the path's
// origin to the point where the box began.
//
// Distance mode keeps the path's length (a box's perimeter). Area mode keeps the area: a box's
// from its two sides and their angle; a ring's planar on local east/north offsets in metres
// from the south-west corner of the points' bounding box (shoelace formula), so it is exact
// for small rings and not geodesic. Lengths are geodesic through the coordinate system, or,
// with terrain following, summed over samples along the segment with their elevation rise.
// Lengths are read in metres and areas in square metres; a coordinate system without
// measuring functions makes every measure "impossible" (not a number).
#pragma once

#include "control/tools/framework/ToolBase.h"
#include "foundation/measures/AreaMeasure.h"
#include "foundation/measures/LengthMeasure.h"

#include <vector>

namespace QuorvantelInternalUseOnlyTypes {

enum SegmentMode : int {
    LineSegment = 0,
    BoxSegment = 1,
    TraceSegment = 2,
};

class DistanceTool : public ToolBase {
public:
    // Without elevation spacing the terrain is sampled every 5 m.
    static constexpr double DefaultSampleSpacing = 5.0;
    // At most this many terrain samples along one segment; a finer spacing is widened.
    static constexpr double MaxTerrainSamples = 1000000.0;

    DistanceTool();
    explicit DistanceTool(const GeoCoordSys& system);

    void StartAt(const Location& point) override;
    void MoveTo(const Location& point) override;
    void EndAt(const Location& point) override;
    virtual void RequestAddPoint() { addPointRequest = true; }
    virtual void SetLineMode() { segmentMode = LineSegment; }
    virtual void SetBoxMode() { segmentMode = BoxSegment; }
    virtual void SetTraceMode() { segmentMode = TraceSegment; }
    virtual void SetAreaMode(bool on) { areaMode = on; }
    virtual bool IsAreaMode() const { return areaMode; }
    virtual void SetFollowTerrain(bool on) { followTerrain = on; }
    virtual bool IsFollowTerrain() const { return followTerrain; }
    // Recomputes the current length (and, in area mode, the area) from the open segment;
    // commit fixes the length so far (distance mode), finish ends the measurement.
    virtual void ComputeSegments(bool commit, bool finish);
    // The spacing of terrain samples near a point; not above 0 selects the default.
    virtual LengthMeasure GetSampleSpacing(const Location& point) = 0;
    // The terrain elevation at a point; false when there is none.
    virtual bool GetElevationAt(const Location& point, LengthMeasure& elevation) = 0;

    SegmentMode GetSegmentMode() const { return segmentMode; }
    const LengthMeasure& GetCommittedLength() const { return committedLength; }
    const LengthMeasure& GetCurrentLength() const { return currentLength; }
    const AreaMeasure& GetArea() const { return area; }
    const LengthMeasure& GetBoxSide() const { return boxSide; }
    const Location& GetPathOrigin() const { return pathOrigin; }
    const Location& GetBoxOrigin() const { return boxOrigin; }
    const std::vector<Location>& GetPoints() const { return points; }
    bool IsRingStarted() const { return ringStarted; }

    // Requests read by the next press, move or release.
    void SetContinuePath(bool on) { continuePath = on; }
    bool GetContinuePath() const { return continuePath; }
    void SetKeepResult(bool on) { keepResult = on; }
    void SetAddPointRequest(bool on) { addPointRequest = on; }
    void SetBoxRequest(bool on) { boxRequest = on; }
    void SetCloseRequest(bool on) { closeRequest = on; }

protected:
    // The ground length of the segment start-end along the terrain.
    double TerrainLength(const Location& from, const Location& to);
    // The planar area of the ring through the points, square metres.
    double RingArea() const;
    void StartFreshPath(const Location& point);
    void ContinuePath(const Location& from);
    // The current end becomes a vertex and the next segment's start.
    void AppendEndVertex();

    SegmentMode segmentMode = LineSegment;
    LengthMeasure committedLength;
    LengthMeasure currentLength;
    Location pathOrigin;
    Location boxOrigin;
    LengthMeasure boxSide;
    AreaMeasure area;
    AngleMeasure boxBearing;
    bool areaMode = false;
    bool ringStarted = false;
    bool continuePath = false;
    bool addPointLatch = false;
    bool addPointRequest = false;
    bool boxRequest = false;
    bool keepResult = false;
    bool closeRequest = false;
    bool followTerrain = false;
    std::vector<Location> points;
};

} // namespace QuorvantelInternalUseOnlyTypes
