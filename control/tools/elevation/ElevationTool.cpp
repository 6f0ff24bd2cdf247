/*
 * Reads the terrain elevation at each point of a press, drag and release. Once a base point is
 * taken, it reports the rise or slope from that base by the mode. Each event passes a flag to
 * ComputeElevationMeasure, which takes the base at the first point with data while the flag is on
 * and drops it when the flag is off.
 */
#include "control/tools/elevation/ElevationTool.h"

#include <cmath>

namespace QuorvantelInternalUseOnlyTypes {

ElevationTool::ElevationTool(int mode) : ToolBase(MeasureElevation), mode(mode) {}

ElevationTool::ElevationTool(const GeoCoordSys& system, int mode)
    : ToolBase(system, MeasureElevation), mode(mode) {}

// Clearing the base first lets this press's flag take a new one.
void ElevationTool::StartAt(const Location& point) {
    baseSet = false; // a press starts a new measurement
    start = point;
    ComputeElevationMeasure(point, ctrlFlag, mode);
}

void ElevationTool::MoveTo(const Location& point) {
    SetEnd(point);
    ComputeElevationMeasure(point, ctrlFlag, mode);
}

void ElevationTool::EndAt(const Location& point) {
    SetEnd(point);
    // Passing baseSet as the flag keeps an existing base and never takes a new one.
    ComputeElevationMeasure(point, baseSet, mode);
}

void ElevationTool::ComputeElevationMeasure(const Location& point, bool flag, int mode) {
    LengthMeasure elevation;
    const bool ok = GetElevationAt(point, elevation);
    if (flag && ok && !baseSet) {
        basePoint = point;
        baseElevation = elevation;
        baseSet = true;
    }
    if (!flag)
        baseSet = false;
    // With a base, the measured segment runs from the base to the point.
    if (baseSet) {
        start = basePoint;
        SetEnd(point);
    } else {
        start = point;
    }
    // Only the percent and angle modes change the kind, writing percent or angle instead of
    // result.
    resultKind = ElevationLengthResult;
    if (!ok)
        result = LengthMeasure(LengthMetre, NoElevation);
    else if (!baseSet)
        result = elevation;
    else
        ComputeSlope(point, elevation, mode);
}

void ElevationTool::ComputeSlope(const Location& point, const LengthMeasure& elevation, int mode) {
    const int unit = elevation.GetUnit();
    // The rise is taken in the elevation's unit, then converted to metres. A base at 100 m, a
    // point at 120 m and 400 m between them give 20 m, 5 %, 20, 0.05 or atan2(20, 400) by the
    // mode. A zero divisor yields 0.
    const double rise =
        LengthMeasure(unit, elevation.Get(unit) - baseElevation.Get(unit)).Get(LengthMetre);
    const double run = coordSys.Distance(basePoint, point).Get(LengthMetre);
    switch (mode) {
    case ElevationPercentSlope:
        percent = run != 0.0 ? rise / run * 100.0 : 0.0;
        resultKind = ElevationPercentResult;
        break;
    case ElevationRunOverRise:
        result = LengthMeasure(LengthMetre, rise != 0.0 ? run / rise : 0.0);
        break;
    case ElevationRiseOverRun:
        result = LengthMeasure(LengthMetre, run != 0.0 ? rise / run : 0.0);
        break;
    case ElevationSlopeAngle:
        angle = AngleMeasure(std::atan2(rise, run));
        resultKind = ElevationAngleResult;
        break;
    default:
        result = LengthMeasure(LengthMetre, rise);
        break;
    }
}

} // namespace QuorvantelInternalUseOnlyTypes
