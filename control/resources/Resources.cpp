/*
 * Holds the control library's string table, its type-library record and the ids of the ten tool
 * cursors. InstallResources hands the strings and the type library to the framework, then
 * registers each cursor with the module's instance handle.
 */
#include "control/resources/Resources.h"

#include "control/resources/Identifiers.h"
#include "platform/mfc.h"

namespace ControlResources {

namespace {

// The three corner labels after Upper Left are keyed as IDS_CORNER_UPPER_LEFT plus an offset,
// because FormatCornerText looks each label up by adding the corner number 0 to 3. The "%s" in the
// shot-corner line is turned into "%ls" by ViewerText::Format, so the label is passed as a wide
// string.
constexpr StringResource StringTable[] = {
    {IDS_QUORVANTELVIEWER, L"Quorvantel Viewer Control"},
    {IDS_QUORVANTELVIEWER_PPG, L"Quorvantel Viewer Property Page"},
    {IDS_QUORVANTELVIEWER_PPG_CAPTION, L"General"},
    {IDS_CORNER_UPPER_LEFT, L"Upper Left"},
    {IDS_CORNER_UPPER_LEFT + 1, L"Upper Right"},
    {IDS_CORNER_UPPER_LEFT + 2, L"Lower Right"},
    {IDS_CORNER_UPPER_LEFT + 3, L"Lower Left"},
    {IDS_NORTH_UP_ORTHO, L"North up orthogonal"},
    {IDS_ORTHO_NOT_NORTH_UP, L"Orthagonal (not north up)"},
    {IDS_BOUNDING_POLYGON, L"Bounding Polygon:"},
    {IDS_OBLIQUE_DATA, L"Oblique Oriented Image Data"},
    {IDS_NADIR_DATA, L"Nadir Orienteted Image Data"},
    {IDS_ORTHO_PHOTO_DATA, L"Ortho Photo Oriented Image Data"},
    {IDS_LEFT_MOUNTED, L"Left Mounted Camera"},
    {IDS_RIGHT_MOUNTED, L"Right Mounted Camera"},
    {IDS_WAITING_FOR_INPUT, L"Waiting for input ..."},
    {IDS_IMAGE_LOADED, L"Image loaded ..."},
    {IDS_UNLOADING_IMAGE, L"Unloading image ..."},
    {IDS_NO_MATCHING_IMAGES, L"No matching Images found..."},
    {IDS_SHOT_DATE_ERROR, L"Shot Date Error"},
    {IDS_COPYRIGHT_LINE, L"Copyright %d Quorvantel"},
    {IDS_RESOLUTION_LINE, L"Per Pixel Resolution: %.3f (feet/pixel)"},
    {IDS_IMAGE_SIZE_LINE, L"Image Size: %d x %d"},
    {IDS_SHOT_CORNER_LINE, L"%s Shot Corner: %.6f, %.6f (radians)"},
    {IDS_EDGE_LINE, L"Edge %d: %.3f feet"},
    {IDS_COMPASS_LETTERS, L"NESW"},
    {IDS_COPYRIGHT_SUFFIX, L" / Quorvantel"},
    {IDS_ERROR_UNKNOWN_EXTENSION, L"ERROR: Unknown file extension for image."},
    {IDS_ERROR_ALREADY_LOADED, L"ERROR: Image already loaded."},
    {IDS_ERROR_DISPLAY, L"ERROR: Unable to display the image."},
    {IDS_ERROR_INVALID_PARAMETER, L"ERROR: Invalid input parameter."},
    {IDS_ERROR_NO_MATCHING_IMAGE, L"ERROR: No matching image found."},
    {IDS_ERROR_NO_IMAGE, L"ERROR: No image loaded."},
};

// Uses the library id and the major and minor version from Identifiers.h, so the registered type
// library matches the GUIDs the interfaces declare.
constexpr TypeLibraryResource TypeLibrary{LIBID_Lumivane30Lib, TypeLibraryMajor, TypeLibraryMinor,
                                          L"Lumivane30Lib", L"Quorvantel Viewer Control"};

// Every value fits in a WORD, so the narrowing at registration loses nothing; for example, 216
// stays 216.
constexpr CursorId ToolCursors[] = {
    IDC_ZOOM_TOOL,   IDC_AREA_TOOL,   IDC_BEARING_TOOL,  IDC_DISTANCE_TOOL, IDC_ELEVATION_TOOL,
    IDC_HEIGHT_TOOL, IDC_SEARCH_TOOL, IDC_NAVIGATE_TOOL, IDC_EXTRACT_TOOL,  IDC_PAN_TOOL,
};

} // namespace

// Installs the strings first, then the type library, then one cursor resource for each of the ten
// tool ids.
void InstallResources() {
    AfxSetStringTable(StringTable);
    AfxSetTypeLibrary(TypeLibrary);
    for (const CursorId id : ToolCursors)
        platform::AddCursorResource(AfxGetInstanceHandle(), static_cast<WORD>(id));
}

} // namespace ControlResources
