/*
 * The bearing tool's model: the azimuth of the line from start to end is recomputed at each move
 * and at the end. While capturing, each move also takes the end and this line's bearing as the
 * reference; in relative mode the bearing becomes the difference from that reference.
 */
#include "control/tools/bearing/BearingTool.h"

namespace QuorvantelInternalUseOnlyTypes {

BearingTool::BearingTool() : ToolBase(MeasureBearing) {}

BearingTool::BearingTool(const GeoCoordSys& system) : ToolBase(system, MeasureBearing) {}

void BearingTool::StartAt(const Location& point) {
    start = point;
    bearing = AngleMeasure(0.0);
    relative = false;
}

void BearingTool::MoveTo(const Location& point) {
    SetEnd(point);
    if (capturingReference) {
        referencePoint = point;
        referenceBearing = coordSys.Bearing(start, end);
    }
    ComputeBearing();
}

void BearingTool::EndAt(const Location& point) {
    SetEnd(point);
    ComputeBearing();
}

void BearingTool::ComputeBearing() {
    bearing = coordSys.Bearing(start, end);
    if (relative)
        bearing = referenceBearing.Difference(bearing);
}

} // namespace QuorvantelInternalUseOnlyTypes
