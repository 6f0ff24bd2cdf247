// The tool user interfaces the control owns, one per row of the tool table, over the control
// type.
#pragma once

#include "control/tools/ToolTable.h"
#include "control/tools/bearing/BearingToolUI.h"
#include "control/tools/distance/DistanceToolUICtrl.h"
#include "control/tools/elevation/ElevationToolUICtrl.h"
#include "control/tools/extract/ToolExtractUICtrl.h"
#include "control/tools/height/HeightToolUI.h"
#include "control/tools/navigate/NavigateToolUI.h"
#include "control/tools/pan/PanToolUICtrl.h"
#include "control/tools/search/SearchToolUI.h"
#include "control/tools/zoom/ZoomToolUICtrl.h"

#include <array>

namespace UITypes {

template <class Ctrl> class ToolUserInterfaces {
public:
    // Each interface gets the cursor of its row.
    explicit ToolUserInterfaces(Ctrl* owner)
        : area{owner}, bearing{owner, GlobalCoordSys()}, distance{owner},
          elevation{owner, GlobalCoordSys()}, extract{owner}, height{owner, GlobalCoordSys()},
          search{owner}, navigate{owner}, pan{owner}, zoom{owner} {
        for (const ToolRow& row : ToolTable)
            Of(row).SetCursorId(row.cursor);
    }
    ToolUserInterfaces(const ToolUserInterfaces&) = delete;
    ToolUserInterfaces& operator=(const ToolUserInterfaces&) = delete;

    ToolUserInterface& Of(const ToolRow& row) { return *byRow[ToolIndex(row)]; }
    // The interface of a Tool value; null for a value that selects no tool.
    ToolUserInterface* Find(int number) {
        const ToolRow* row = FindTool(number);
        return row ? &Of(*row) : nullptr;
    }

    const AreaToolUI<Ctrl>& Area() const { return area; }
    const DistanceToolUICtrl<Ctrl>& Distance() const { return distance; }
    NavigateToolUICtrl<Ctrl>& Navigate() { return navigate; }

private:
    // In their order of construction.
    AreaToolUI<Ctrl> area;
    BearingToolUI<Ctrl> bearing;
    DistanceToolUICtrl<Ctrl> distance;
    ElevationToolUICtrl<Ctrl> elevation;
    ToolExtractUICtrl<Ctrl> extract;
    HeightToolUI<Ctrl> height;
    SearchToolUICtrl<Ctrl> search;
    NavigateToolUICtrl<Ctrl> navigate;
    PanToolUICtrl<Ctrl> pan;
    ZoomToolUICtrl<Ctrl> zoom;
    // The interfaces in the order of the table's rows.
    std::array<ToolUserInterface*, ToolTable.size()> byRow{
        &search, &distance, &bearing, &area, &height, &zoom, &elevation, &navigate, &extract, &pan};
};

} // namespace UITypes
