// The control library's resources: string ids, dialog ids, the cursor groups of the tools, and
// the installation of the string table and type library into the framework.
#pragma once

#include "platform/types.h"

namespace ControlResources {

enum StringId : UINT {
    IDS_QUORVANTELVIEWER = 1,
    IDS_QUORVANTELVIEWER_PPG = 2,
    IDS_QUORVANTELVIEWER_PPG_CAPTION = 200,
    IDS_CORNER_UPPER_LEFT = 300, // 301 to 303: the other corners, clockwise
    IDS_NORTH_UP_ORTHO = 304,
    IDS_ORTHO_NOT_NORTH_UP = 305,
    IDS_BOUNDING_POLYGON = 306,
    IDS_OBLIQUE_DATA = 307,
    IDS_NADIR_DATA = 308,
    IDS_ORTHO_PHOTO_DATA = 309,
    IDS_LEFT_MOUNTED = 310,
    IDS_RIGHT_MOUNTED = 311,
    IDS_WAITING_FOR_INPUT = 500,
    IDS_IMAGE_LOADED = 501,
    IDS_UNLOADING_IMAGE = 502,
    IDS_NO_MATCHING_IMAGES = 503,
    IDS_SHOT_DATE_ERROR = 600,
    IDS_COPYRIGHT_LINE = 700,
    IDS_RESOLUTION_LINE = 701,
    IDS_IMAGE_SIZE_LINE = 702,
    IDS_SHOT_CORNER_LINE = 703,
    IDS_EDGE_LINE = 704,
    IDS_COMPASS_LETTERS = 710,
    IDS_COPYRIGHT_SUFFIX = 711,
    IDS_ERROR_UNKNOWN_EXTENSION = 1001,
    IDS_ERROR_ALREADY_LOADED = 1002,
    IDS_ERROR_DISPLAY = 1004,
    IDS_ERROR_INVALID_PARAMETER = 1005,
    IDS_ERROR_NO_MATCHING_IMAGE = 1006,
    IDS_ERROR_NO_IMAGE = 1007,
};

enum DialogId : UINT {
    IDD_ABOUTBOX_LUMIVANE30 = 100,
    IDD_PROPPAGE_QUORVANTELVIEWER = 200,
};

// The toolbox bitmap.
inline constexpr UINT IDB_QUORVANTELVIEWER = 1;

// The group cursors of the ten tools.
enum CursorId : int {
    IDC_ZOOM_TOOL = 202,
    IDC_AREA_TOOL = 203,
    IDC_BEARING_TOOL = 204,
    IDC_DISTANCE_TOOL = 205,
    IDC_ELEVATION_TOOL = 206,
    IDC_HEIGHT_TOOL = 207,
    IDC_SEARCH_TOOL = 208,
    IDC_NAVIGATE_TOOL = 209,
    IDC_EXTRACT_TOOL = 215,
    IDC_PAN_TOOL = 216,
};

// Gives the framework the string table and the type library of the library.
void InstallResources();

} // namespace ControlResources
