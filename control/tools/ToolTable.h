// The tool table: what the control knows of each of its tools, in the order of the Tool
// property's values. Routing, the Tool property, scrolling, the cursors and the tools' events
// read it; ToolUserInterfaces holds one user interface per row, in the same order.
#pragma once

#include "control/events/ControlEvents.h"
#include "control/resources/Resources.h"
#include "control/tools/framework/MeasureCode.h"

#include <array>

namespace UITypes {

// The values of the Tool property; any value outside the table selects no tool.
namespace ToolNumber {
inline constexpr int None = 0;
inline constexpr int Search = 1;
inline constexpr int Distance = 2;
inline constexpr int Bearing = 3;
inline constexpr int Area = 4;
inline constexpr int Height = 5;
inline constexpr int Zoom = 6;
inline constexpr int Elevation = 7;
inline constexpr int Navigate = 8;
inline constexpr int Extract = 9;
inline constexpr int Pan = 10;
} // namespace ToolNumber

// The events a tool's lengths and areas fire. Angles, whichever tool measures them, go out as
// Bearing.
struct MeasureEvents {
    DISPID length = ControlEvents::NoEvent;
    DISPID area = ControlEvents::NoEvent;
};

struct ToolRow {
    int number;
    const wchar_t* name;
    int cursor;
    // Choosing the tool leaves the annotations on screen (else they go).
    bool keepsAnnotations;
    // A release replaces the annotations by the tool's last measurement.
    bool rebuildsAnnotations;
    // The measure code of the tool's model, and the events its measurements fire.
    int measureCode;
    MeasureEvents events;
};

namespace ToolTableDetail {
using namespace ControlResources;
using namespace QuorvantelInternalUseOnlyTypes;
using namespace ToolNumber;
namespace E = ControlEvents::EventId;
// What choosing a tool does to the annotations, and what its release does.
constexpr bool Keep = true;
constexpr bool Clear = false;
constexpr bool Rebuild = true;
constexpr bool Leave = false;

// Number, name, cursor; annotations on choice and on release; measure code, events.
inline constexpr std::array<ToolRow, 10> Rows{{
    {Search, L"Search", IDC_SEARCH_TOOL, Clear, Leave, MeasureMosaic, {}},
    {Distance, L"Distance", IDC_DISTANCE_TOOL, Clear, Rebuild, MeasureDistance, {E::Distance}},
    {Bearing, L"Bearing", IDC_BEARING_TOOL, Clear, Rebuild, MeasureBearing, {}},
    {Area, L"Area", IDC_AREA_TOOL, Clear, Rebuild, MeasureArea, {E::Area, E::Area}},
    {Height, L"Height", IDC_HEIGHT_TOOL, Clear, Rebuild, MeasureHeight, {E::Height, E::Height}},
    {Zoom, L"Zoom", IDC_ZOOM_TOOL, Keep, Leave, MeasureZoom, {}},
    {Elevation, L"Elevation", IDC_ELEVATION_TOOL, Clear, Rebuild, MeasureElevation, {E::Elevation}},
    {Navigate, L"Navigate", IDC_NAVIGATE_TOOL, Clear, Rebuild, MeasureWalkingMan, {E::WalkingMan}},
    {Extract, L"Extract", IDC_EXTRACT_TOOL, Keep, Leave, MeasureExtract, {}},
    {Pan, L"Pan", IDC_PAN_TOOL, Keep, Leave, MeasurePan, {}},
}};

constexpr bool InToolNumberOrder() {
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].number != static_cast<int>(i) + 1)
            return false;
    return true;
}
static_assert(InToolNumberOrder(), "the row of a tool is at its number less one");
} // namespace ToolTableDetail

inline constexpr const std::array<ToolRow, 10>& ToolTable = ToolTableDetail::Rows;

// The row of a Tool value; null for a value that selects no tool.
constexpr const ToolRow* FindTool(int number) {
    return number >= 1 && number <= static_cast<int>(ToolTable.size()) ? &ToolTable[number - 1]
                                                                       : nullptr;
}

// Choosing the tool of a Tool value keeps the annotations on screen.
constexpr bool KeepsAnnotations(int number) {
    const ToolRow* row = FindTool(number);
    return row && row->keepsAnnotations;
}

// The release of the tool of a Tool value replaces the annotations by its last measurement.
constexpr bool RebuildsAnnotations(int number) {
    const ToolRow* row = FindTool(number);
    return row && row->rebuildsAnnotations;
}

// The index of a tool's row and user interface.
constexpr std::size_t ToolIndex(const ToolRow& row) {
    return static_cast<std::size_t>(row.number - 1);
}

} // namespace UITypes
