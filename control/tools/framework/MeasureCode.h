// What a tool measures, and the event that carries each kind of its results.
#pragma once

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

// The dispatch ids of the control's events that carry one measured double.
enum ToolEvent : int {
    NoToolEvent = 0,
    DistanceEvent = 2,
    AreaEvent = 3,
    BearingEvent = 4,
    HeightEvent = 5,
    ElevationEvent = 7,
    WalkingManEvent = 8,
};

// The event that receives a length (metres) of a tool measuring by the code.
constexpr ToolEvent LengthEventOf(int code) {
    switch (code) {
    case MeasureDistance:
        return DistanceEvent;
    case MeasureHeight:
        return HeightEvent;
    case MeasureElevation:
        return ElevationEvent;
    case MeasureArea:
        return AreaEvent;
    case MeasureWalkingMan:
        return WalkingManEvent;
    default:
        return NoToolEvent;
    }
}

// The event that receives an area (square metres) of a tool measuring by the code.
constexpr ToolEvent AreaEventOf(int code) {
    switch (code) {
    case MeasureHeight:
        return HeightEvent;
    case MeasureArea:
        return AreaEvent;
    default:
        return NoToolEvent;
    }
}

} // namespace QuorvantelInternalUseOnlyTypes
