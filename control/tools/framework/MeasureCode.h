// What a tool measures, and the events that carry each kind of its results.
#pragma once

#include "control/events/ControlEvents.h"

namespace QuorvantelInternalUseOnlyTypes {

enum MeasureCode : int {
    MeasureDistance = 1,
    MeasureHeight = 2,
    MeasureMosaic = 5,
    MeasurePan = 6,
    MeasureZoom = 7,
    MeasureBearing = 11,
    MeasureElevation = 14,
    MeasureArea = 17,
    MeasureWalkingMan = 24,
    MeasureExtract = 25,
};

// The event that receives a length (metres) or an area (square metres) of a tool measuring by
// the code, as the tool table gives it; ControlEvents::NoEvent for none.
DISPID LengthEventOf(int code);
DISPID AreaEventOf(int code);

} // namespace QuorvantelInternalUseOnlyTypes
