// The resource ids of the tools' group cursors.
#pragma once

namespace UITypes {

enum ToolCursorId : int {
    ZoomCursorId = 202,
    AreaCursorId = 203,
    BearingCursorId = 204,
    DistanceCursorId = 205,
    ElevationCursorId = 206,
    HeightCursorId = 207,
    SearchCursorId = 208,
    NavigateCursorId = 209,
    ExtractCursorId = 215,
    PanCursorId = 216,
};

} // namespace UITypes
