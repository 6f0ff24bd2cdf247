// The members of the control's dispatch interface the viewer calls, by their fixed ids, and
// the values of its Tool property.
#pragma once

#include "platform/com.h"

namespace viewer::member {

inline constexpr DISPID DisplayCompass = 4;
inline constexpr DISPID Tool = 5;
inline constexpr DISPID Zoomfactor = 6;
inline constexpr DISPID ImageProperties = 7;
inline constexpr DISPID Load = 8;
inline constexpr DISPID ZoomIn = 9;
inline constexpr DISPID ZoomOut = 10;
inline constexpr DISPID Unload = 12;
inline constexpr DISPID GetFileName = 17;
inline constexpr DISPID SearchAndLoadDeg = 25;
inline constexpr DISPID GetViewPolygon = 33;
inline constexpr DISPID NavigateViewFrom = 20;
inline constexpr DISPID GetFirstIMageData = 22;
inline constexpr DISPID GetNextIMageData = 23;
inline constexpr DISPID GetExtractedJPEG = 62;
inline constexpr DISPID GetExtractedImageLength = 63;
inline constexpr DISPID DisplayCopyright = 66;
inline constexpr DISPID NavigateViewPrev = 69;
inline constexpr DISPID NavigateViewNext = 70;
inline constexpr DISPID GetLastErrorString = 71;

} // namespace viewer::member

namespace viewer {

// The values of the Tool property.
enum class Tool {
    Pointer,
    Search,
    Distance,
    Bearing,
    Area,
    Height,
    Zoom,
    Elevation,
    Navigate,
    Extract,
    Pan,
};
inline constexpr int ToolCount = 11;

} // namespace viewer
