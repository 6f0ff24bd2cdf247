/*
 * Drives the height model through a drag: a press returns it to the height phase, and each move or
 * release sets the end and measures through Update.
 */
#include "control/tools/height/HeightTool.h"

namespace QuorvantelInternalUseOnlyTypes {

HeightTool::HeightTool() : ToolBase(MeasureHeight) {}

HeightTool::HeightTool(const GeoCoordSys& system) : ToolBase(system, MeasureHeight) {}

void HeightTool::StartAt(const Location& point) {
    start = point;
    phaseTwo = false;
}

void HeightTool::MoveTo(const Location& point) {
    SetEnd(point);
    // Only the first move in face mode switches phase: it saves the foot and starts the width at
    // the pointer, and later moves extend that width.
    if (faceMode && !phaseTwo) {
        savedBasePoint = start;
        start = point;
        phaseTwo = true;
    }
    Update();
}

void HeightTool::EndAt(const Location& point) {
    SetEnd(point);
    Update();
}

} // namespace QuorvantelInternalUseOnlyTypes
