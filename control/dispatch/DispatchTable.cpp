/*
 * Builds the table that ties each dispatch id of the control's automation interface to a name, a
 * kind, argument and result types, help text and handler lambdas. Each handler casts the base
 * control to the viewer and forwards the call's arguments, read by position, to the matching
 * member, and hands any result back through the call. The table is built once on first use and
 * handed out as a span, alongside the event table, the type names and an event-name lookup. The
 * three CQuorvantelViewerCtrl overrides at the end only forward to these free functions.
 */
#include "control/dispatch/DispatchTable.h"

#include "control/object/QuorvantelViewerCtrl.h"

#include <vector>

namespace ViewerDispatch {

namespace {

// Argument and result types.
constexpr VARTYPE None = VT_EMPTY;
// Shorthands for the VARTYPE codes of the entries. The Ref forms add VT_BYREF, so the caller
// passes that argument by reference and the member can write a value back into it. R8Array adds
// VT_ARRAY, for a SAFEARRAY of doubles.
constexpr VARTYPE I2 = VT_I2;
constexpr VARTYPE I4 = VT_I4;
constexpr VARTYPE R4 = VT_R4;
constexpr VARTYPE R8 = VT_R8;
constexpr VARTYPE Bool = VT_BOOL;
constexpr VARTYPE Text = VT_BSTR;
constexpr VARTYPE TextRef = VT_BYREF | VT_BSTR;
constexpr VARTYPE R8Ref = VT_BYREF | VT_R8;
constexpr VARTYPE UI4Ref = VT_BYREF | VT_UI4;
constexpr VARTYPE VariantRef = VT_BYREF | VT_VARIANT;
constexpr VARTYPE R8Array = VT_ARRAY | VT_R8;

// Every handler receives the base COleControl, and this static_cast does no runtime check. The
// table must therefore only be served for a CQuorvantelViewerCtrl, which is the class whose
// overrides at the end of the file return it.
CQuorvantelViewerCtrl& Viewer(COleControl& control) {
    return static_cast<CQuorvantelViewerCtrl&>(control);
}

// What the type information tells of a member: its help text and its parameters' names.
struct Doc {
    // The constructor is explicit, so a bare string cannot stand where a Doc is expected. help may
    // be null, as AboutBox passes, and parameterNames defaults to empty for members without
    // arguments.
    explicit Doc(const wchar_t* help, std::vector<const wchar_t*> parameterNames = {})
        : help(help), parameterNames(std::move(parameterNames)) {}
    const wchar_t* help;
    // Listed in the same order as the entry's parameter types. Property discards them.
    std::vector<const wchar_t*> parameterNames;
};

// The braces follow DispatchEntry's field order. The single handler fills the first handler slot,
// while the second slot, which Property uses for put, stays null. flags defaults to 0.
DispatchEntry Method(DISPID id, const wchar_t* name, VARTYPE result,
                     std::vector<VARTYPE> parameters, Doc doc, DispatchHandler handler,
                     DWORD flags = 0) {
    return {id,
            name,
            DispatchKind::Method,
            result,
            std::move(parameters),
            handler,
            nullptr,
            flags,
            doc.help,
            std::move(doc.parameterNames)};
}

// type serves as the value type of both get and put, and the parameter list stays empty. Each
// setter below reads the new value as argument 0, for example call.Text(0) or call.Bool(0). Only
// the help text of doc is kept.
DispatchEntry Property(DISPID id, const wchar_t* name, VARTYPE type, Doc doc, DispatchHandler get,
                       DispatchHandler put, DWORD flags = 0) {
    return {id, name, DispatchKind::Property, type, {}, get, put, flags, doc.help, {}};
}

// Shared by GetFirstIMageData and GetNextIMageData: nine by-reference arguments, in the order five
// strings, two doubles, a string and a double. They match ImageDataNames position by position and
// the indices that HitDataOf reads.
const std::vector<VARTYPE> ImageDataArguments{TextRef, TextRef, TextRef, TextRef, TextRef,
                                              R8Ref,   R8Ref,   TextRef, R8Ref};
const std::vector<const wchar_t*> ImageDataNames{L"Name",          L"Key",      L"Level",
                                                 L"Type",          L"Orient",   L"CrosshairPctX",
                                                 L"CrosshairPctY", L"ShotDate", L"HitScore"};
// Ten VT_BOOL parameters for Filter, one for each name in FilterNames. The Filter handler copies
// them into a std::array<bool, 10>, so changing one of these three counts means changing all of
// them.
const std::vector<VARTYPE> TenBools(10, Bool);
const std::vector<const wchar_t*> FilterNames{L"nn", L"ns", L"ne", L"nw",        L"cn",
                                              L"cs", L"ce", L"cw", L"nei_ortho", L"com_ortho"};

// The by-reference arguments of GetFirstIMageData and GetNextIMageData, in their order.
CQuorvantelViewerCtrl::HitDataArguments HitDataOf(const DispatchCall& call) {
    // Positions 0 to 4 and 7 are read as BSTR references, and positions 5, 6 and 8 as double
    // references, following ImageDataArguments. The braces fill HitDataArguments in its
    // declaration order, so reordering either side would swap values of the same type without a
    // compile error.
    return {call.BstrRef(0), call.BstrRef(1), call.BstrRef(2), call.BstrRef(3), call.BstrRef(4),
            call.R8Ref(5),   call.R8Ref(6),   call.BstrRef(7), call.R8Ref(8)};
}

// The ids used are 1, 3 to 64 and 66 to 71, plus DISPID_ABOUTBOX; 2 and 65 do not appear.
std::vector<DispatchEntry> BuildTable() {
    using C = COleControl;
    using D = DispatchCall;
    // The boolean properties store an integer. Setting AutoUpdateImageList true stores -1, while
    // setting DisplayCompass true stores 1, and both getters report true for any nonzero value.
    // The put handler of ImageProperties does nothing, so a write is accepted and changes nothing.
    // src, AutoUpdateImageList, DisplayCompass, AboutBox and GetLastErrorString pass
    // LeavesLastError, and ImageProperties passes PutLeavesLastError; all other entries use flags
    // 0.
    return {
        // Properties
        Property(
            1, L"src", Text, Doc(L"Source image filename."),
            [](C& c, D& call) { call.ReturnText(Viewer(c).GetSrc()); },
            [](C& c, D& call) { Viewer(c).SetSrc(call.Text(0)); }, LeavesLastError),
        Property(
            3, L"AutoUpdateImageList", Bool,
            Doc(L"Determines if the image list should be automatically updated."),
            [](C& c, D& call) { call.ReturnBool(Viewer(c).GetAutoUpdateImageList() != 0); },
            [](C& c, D& call) { Viewer(c).SetAutoUpdateImageList(call.Bool(0) ? -1 : 0); },
            LeavesLastError),
        Property(
            4, L"DisplayCompass", Bool,
            Doc(L"Determines if the compass should be displayed on the image."),
            [](C& c, D& call) { call.ReturnBool(Viewer(c).GetDisplayCompass() != 0); },
            [](C& c, D& call) { Viewer(c).SetDisplayCompass(call.Bool(0) ? 1 : 0); },
            LeavesLastError),
        Property(
            5, L"Tool", I4, Doc(L"Determines the currently active tool."),
            [](C& c, D& call) { call.ReturnI4(Viewer(c).GetTool()); },
            [](C& c, D& call) { Viewer(c).SetTool(call.I4(0)); }),
        Property(
            6, L"Zoomfactor", R8, Doc(L"Determines the zoom factor on the image."),
            [](C& c, D& call) { call.ReturnR8(Viewer(c).GetZoomfactor()); },
            [](C& c, D& call) { Viewer(c).SetZoomfactor(call.R8(0)); }),
        Property(
            7, L"ImageProperties", Text, Doc(L"Returns the properties on the current image."),
            [](C& c, D& call) { call.ReturnText(Viewer(c).GetImageProperties()); }, [](C&, D&) {},
            PutLeavesLastError),

        // Methods
        Method(
            DISPID_ABOUTBOX, L"AboutBox", None, {}, Doc(nullptr),
            [](C& c, D&) { Viewer(c).AboutBox(); }, LeavesLastError),
        Method(8, L"Load", I4, {Text}, Doc(L"Loads the specified image file.", {L"imageFilename"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).Load(call.Text(0))); }),
        Method(9, L"ZoomIn", I4, {}, Doc(L"Zoom in on the image."),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).ZoomIn()); }),
        Method(10, L"ZoomOut", I4, {}, Doc(L"Zoom out on the image."),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).ZoomOut()); }),
        Method(11, L"ViewCenter", I4, {}, Doc(L"Show the image center."),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).ViewCenter()); }),
        Method(12, L"Unload", I4, {}, Doc(L"Unload the current image."),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).Unload()); }),
        Method(13, L"ResizeToCurrentSize", None, {},
               Doc(L"Sets the current size to the available viewable area."),
               [](C& c, D&) { Viewer(c).ResizeToCurrentSize(); }),
        Method(14, L"DoSetCrosshairLocation", I4, {R8, R8},
               Doc(L"Sets the displayed crosshair location.", {L"lat", L"lon"}),
               [](C& c, D& call) {
                   // Both R8 arguments are read by position, latitude at 0 and longitude at 1,
                   // matching the declared parameter names.
                   call.ReturnI4(Viewer(c).DoSetCrosshairLocation(call.R8(0), call.R8(1)));
               }),
        Method(15, L"ViewCrosshair", I4, {},
               Doc(L"Scrolls the image to center the crosshair in the view."),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).ViewCrosshair()); }),
        Method(16, L"SearchAndLoad", I4, {Text, R8, R8},
               Doc(L"Searches the warehouse at the specified location and loads the best image.",
                   {L"WarehousePath", L"lat", L"lon"}),
               [](C& c, D& call) {
                   // The warehouse path is read through call.Bstr rather than call.Text. The same
                   // accessor is used in SearchAndLoadDeg and SetDefaultCopyrightText, while the
                   // other text arguments use call.Text.
                   call.ReturnI4(Viewer(c).SearchAndLoad(call.Bstr(0), call.R8(1), call.R8(2)));
               }),
        Method(17, L"GetFileName", Text, {},
               Doc(L"Returns the filename of the currently loaded image."),
               [](C& c, D& call) { call.ReturnText(Viewer(c).GetFileName()); }),
        Method(18, L"GetShotAngle", R4, {}, Doc(L"Returns the shot angle of the loaded image"),
               [](C& c, D& call) { call.ReturnR4(Viewer(c).GetShotAngle()); }),
        Method(19, L"GetImageOrient", Text, {},
               Doc(L"Returns the orientation of the loaded image as a string."),
               [](C& c, D& call) { call.ReturnText(Viewer(c).GetImageOrient()); }),
        Method(20, L"NavigateViewFrom", I4, {Text},
               Doc(L"Loads the best image in the specified direction using the current location.",
                   {L"viewFromDir"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).NavigateViewFrom(call.Text(0))); }),
        Method(21, L"UpdateImageList", I4, {},
               Doc(L"Reloads the image list using the current location."),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).UpdateImageList()); }),
        Method(22, L"GetFirstIMageData", I4, ImageDataArguments,
               Doc(L"Returns the image data from the first image in the search results.",
                   ImageDataNames),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).GetFirstIMageData(HitDataOf(call))); }),
        Method(23, L"GetNextIMageData", I4, ImageDataArguments,
               Doc(L"Returns the image data from the next image in the search results.",
                   ImageDataNames),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).GetNextIMageData(HitDataOf(call))); }),
        Method(24, L"GetFirstThumbNail", I4, {TextRef, TextRef, R8},
               Doc(L"Returns the first thumbnail. This function has been deprecated.",
                   {L"Name", L"Key", L"HitScore"}),
               [](C& c, D& call) {
                   // Only the first two arguments are by reference. HitScore is declared as a
                   // plain R8 and read by value at position 2.
                   call.ReturnI4(
                       Viewer(c).GetFirstThumbNail(call.BstrRef(0), call.BstrRef(1), call.R8(2)));
               }),
        Method(25, L"SearchAndLoadDeg", I4, {Text, R8, R8},
               Doc(L"Searches the warehouse at the specified location and loads the best image.",
                   {L"WarehouseInfo", L"degLat", L"degLon"}),
               [](C& c, D& call) {
                   // Same argument shape and accessors as SearchAndLoad, with the coordinates
                   // named in degrees.
                   call.ReturnI4(Viewer(c).SearchAndLoadDeg(call.Bstr(0), call.R8(1), call.R8(2)));
               }),
        Method(26, L"GetShotPolygon", Text, {},
               Doc(L"Returns the shot polygon for the active image."),
               [](C& c, D& call) { call.ReturnText(Viewer(c).GetShotPolygon()); }),
        Method(27, L"GetShotDate", Text, {}, Doc(L"Returns the shot date for the active image."),
               [](C& c, D& call) { call.ReturnText(Viewer(c).GetShotDate()); }),
        Method(28, L"GetShotTime", Text, {}, Doc(L"Returns the shot time for the active image."),
               [](C& c, D& call) { call.ReturnText(Viewer(c).GetShotTime()); }),
        Method(29, L"GetFullPath", Text, {Text},
               Doc(L"Returns the full path of the image from the sorted, loaded image list "
                   L"representing the specified direction.",
                   {L"Dir"}),
               [](C& c, D& call) { call.ReturnText(Viewer(c).GetFullPath(call.Text(0))); }),
        Method(30, L"SetSort", None, {I2},
               Doc(L"Sets or clears the cardinal sort flag.", {L"Cardinal"}),
               [](C& c, D& call) { Viewer(c).SetSort(call.I2(0)); }),
        Method(31, L"Filter", I4, TenBools,
               Doc(L"Sets and clears the search image filtering flags.", FilterNames),
               [](C& c, D& call) {
                   // Value-initialised to all false before the ten arguments are copied in.
                   std::array<bool, 10> flags{};
                   // i runs from 0 to 9, matching TenBools. Argument i sets flag i in FilterNames
                   // order; for example, argument 8 is nei_ortho and argument 9 is com_ortho.
                   for (std::size_t i = 0; i < flags.size(); ++i)
                       flags[i] = call.Bool(i);
                   call.ReturnI4(Viewer(c).Filter(flags));
               }),
        Method(32, L"GetScreenLocation", Text, {R8, R8, I2},
               Doc(L"Translates a location to screen coordinates.", {L"lat", L"lon", L"flag"}),
               [](C& c, D& call) {
                   // The third argument is read as I2 to match the declared flag type, and the
                   // answer comes back as text.
                   call.ReturnText(Viewer(c).GetScreenLocation(call.R8(0), call.R8(1), call.I2(2)));
               }),
        Method(33, L"GetViewPolygon", Text, {}, Doc(L"Returns the view polygon."),
               [](C& c, D& call) { call.ReturnText(Viewer(c).GetViewPolygon()); }),
        Method(34, L"AddLayerPoints", I4, {I4, R8Array, R8Array},
               Doc(L"Adds multiple location points to the current active layer.",
                   {L"count", L"lats", L"lons"}),
               [](C& c, D& call) {
                   // count travels separately from the two R8 arrays, and all three go to the
                   // member unchanged. Any agreement between count and the array lengths is left
                   // to AddLayerPoints.
                   call.ReturnI4(
                       Viewer(c).AddLayerPoints(call.I4(0), call.R8Array(1), call.R8Array(2)));
               }),
        Method(
            35, L"AddLayerPoint", I4, {R8, R8},
            Doc(L"Adds a single location point to the current active layer.", {L"lat", L"lon"}),
            [](C& c, D& call) { call.ReturnI4(Viewer(c).AddLayerPoint(call.R8(0), call.R8(1))); }),
        Method(36, L"AddLayerLine", I4, {R8, R8, R8, R8},
               Doc(L"Adds a line of two location points to the current active layer.",
                   {L"lat1", L"lon1", L"lat2", L"lon2"}),
               [](C& c, D& call) {
                   // Four R8 arguments in the order lat1, lon1, lat2, lon2.
                   call.ReturnI4(
                       Viewer(c).AddLayerLine(call.R8(0), call.R8(1), call.R8(2), call.R8(3)));
               }),
        Method(37, L"AddLayer", I4, {I4, I2},
               Doc(L"Creates a new empty line layer with the specified attributes.",
                   {L"color", L"lineWidth"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).AddLayer(call.I4(0), call.I2(1))); }),
        Method(38, L"AddGroup", I4, {I4},
               Doc(L"Adds a new group to the specified layer.", {L"layerId"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).AddGroup(call.I4(0))); }),
        Method(39, L"SelectLayer", I4, {I4},
               Doc(L"Makes the indicated layer active.", {L"layerId"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).SelectLayer(call.I4(0))); }),
        Method(40, L"SelectGroup", I4, {I4},
               Doc(L"Selects a group on the active layer.", {L"groupID"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).SelectGroup(call.I4(0))); }),
        Method(41, L"SelectLayerGroup", I4, {I4, I4},
               Doc(L"Makes the indicated layer and group active.", {L"layerId", L"groupID"}),
               [](C& c, D& call) {
                   // Layer id at 0 and group id at 1, as in the declared names; RemoveLayerGroup
                   // uses the same order.
                   call.ReturnI4(Viewer(c).SelectLayerGroup(call.I4(0), call.I4(1)));
               }),
        Method(42, L"RemoveLayer", I4, {I4}, Doc(L"Deletes the layer.", {L"layerId"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).RemoveLayer(call.I4(0))); }),
        Method(43, L"RemoveGroup", I4, {I4},
               Doc(L"Deletes the group from the active layer.", {L"groupID"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).RemoveGroup(call.I4(0))); }),
        Method(44, L"RemoveLayerGroup", I4, {I4, I4},
               Doc(L"Deletes the group from the specified layer.", {L"layerId", L"groupID"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).RemoveLayerGroup(call.I4(0), call.I4(1)));
               }),
        Method(45, L"CreateLayerPoints", I4, {I4, I2, I4, R8Array, R8Array},
               Doc(L"Creates a new layer and adds the specified points to is.",
                   {L"color", L"lineWidth", L"count", L"lats", L"lons"}),
               [](C& c, D& call) {
                   // Five arguments read at indices 0 to 4. color and lineWidth describe the new
                   // layer; count and the two arrays give its points.
                   call.ReturnI4(Viewer(c).CreateLayerPoints(call.I4(0), call.I2(1), call.I4(2),
                                                             call.R8Array(3), call.R8Array(4)));
               }),
        Method(46, L"CreateGroupPoints", I4, {I4, I4, R8Array, R8Array},
               Doc(L"Adds a new group of points to the layer.",
                   {L"layerId", L"count", L"lats", L"lons"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).CreateGroupPoints(call.I4(0), call.I4(1),
                                                             call.R8Array(2), call.R8Array(3)));
               }),
        Method(47, L"CreateGroupLine", I4, {I4, R8, R8, R8, R8},
               Doc(L"Adds a new group containing one line to the layer.",
                   {L"layerId", L"lat1", L"lon1", L"lat2", L"lon2"}),
               [](C& c, D& call) {
                   // Layer id at 0, then the line's two ends as latitude and longitude pairs at 1
                   // to 4.
                   call.ReturnI4(Viewer(c).CreateGroupLine(call.I4(0), call.R8(1), call.R8(2),
                                                           call.R8(3), call.R8(4)));
               }),
        Method(
            48, L"SetLayerColor", I4, {I4, I4, Bool},
            Doc(L"Sets the color of the specified layer.", {L"layerId", L"layerColor", L"redraw"}),
            [](C& c, D& call) {
                // The Bool redraw argument is read at position 2, as it is for SetFillColor,
                // SetLayerLineWidth, SetLayerLineStyle and SetLayerFillStyle. The two clear
                // methods read it at position 1.
                call.ReturnI4(Viewer(c).SetLayerColor(call.I4(0), call.I4(1), call.Bool(2)));
            }),
        Method(49, L"SetFillColor", I4, {I4, I4, Bool},
               Doc(L"Sets the color for filled polygons.", {L"layerId", L"fillColor", L"redraw"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).SetFillColor(call.I4(0), call.I4(1), call.Bool(2)));
               }),
        Method(50, L"SetLayerLineWidth", I4, {I4, I2, Bool},
               Doc(L"Sets the line width of the specified layer.",
                   {L"layerId", L"lineWidth", L"redraw"}),
               [](C& c, D& call) {
                   // lineWidth is I2 here, as in AddLayer and CreateLayerPoints, while layer ids
                   // are always I4.
                   call.ReturnI4(Viewer(c).SetLayerLineWidth(call.I4(0), call.I2(1), call.Bool(2)));
               }),
        Method(51, L"SetLayerVisible", I4, {I4, Bool},
               Doc(L"Sets the layer visiblity.", {L"layerId", L"isVisible"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).SetLayerVisible(call.I4(0), call.Bool(1)));
               }),
        Method(
            52, L"SetLayerType", I4, {I4, I2},
            Doc(L"Sets the layer type. 0 = point, 1 = line, 2 = polygon.", {L"layerId", L"Type"}),
            [](C& c, D& call) { call.ReturnI4(Viewer(c).SetLayerType(call.I4(0), call.I2(1))); }),
        Method(53, L"SetLayerLineStyle", I4, {I4, I4, Bool},
               Doc(L"Sets the line style for the specified layer.",
                   {L"layerId", L"lineStyle", L"redraw"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).SetLayerLineStyle(call.I4(0), call.I4(1), call.Bool(2)));
               }),
        Method(54, L"ClearLayerLineStyle", I4, {I4, Bool},
               Doc(L"Clears the line style for the specified layer.", {L"layerId", L"redraw"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).ClearLayerLineStyle(call.I4(0), call.Bool(1)));
               }),
        Method(55, L"SetLayerFillStyle", I4, {I4, I4, Bool},
               Doc(L"Sets the line fill for the specified layer.",
                   {L"layerId", L"fillStyle", L"redraw"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).SetLayerFillStyle(call.I4(0), call.I4(1), call.Bool(2)));
               }),
        Method(56, L"ClearLayerFillStyle", I4, {I4, Bool},
               Doc(L"Clears the fill style for the specified layer.", {L"layerId", L"redraw"}),
               [](C& c, D& call) {
                   call.ReturnI4(Viewer(c).ClearLayerFillStyle(call.I4(0), call.Bool(1)));
               }),
        Method(57, L"ClearLayer", I4, {I4},
               Doc(L"Clears all the drawing groups and points from the specified layer.",
                   {L"layerId"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).ClearLayer(call.I4(0))); }),
        Method(58, L"ClearAllLayers", None, {},
               Doc(L"Clears all the drawing groups and points from all the layers."),
               [](C& c, D&) { Viewer(c).ClearAllLayers(); }),
        Method(59, L"RedrawControl", None, {}, Doc(L"Causes the control to redraw."),
               [](C& c, D&) { Viewer(c).RedrawControl(); }),
        Method(60, L"GetClientSize", I4, {UI4Ref, UI4Ref},
               Doc(L"Returns the drawing width and height of the control.",
                   {L"clientWidth", L"clientHeight"}),
               [](C& c, D& call) {
                   // Both sizes come back through UI4 references that the member writes. The I4
                   // result is returned separately through ReturnI4.
                   call.ReturnI4(Viewer(c).GetClientSize(call.UI4Ref(0), call.UI4Ref(1)));
               }),
        Method(61, L"SetExtractToolOptions", I4, {I2, I2, I2, I2, I2, I2},
               Doc(L"Sets up the options for the image extraction tool.",
                   {L"watermarkLevel", L"imageQuality", L"includeOverlays", L"disableCopyright",
                    L"disableCompass", L"imageType"}),
               [](C& c, D& call) {
                   // Six I2 options read at positions 0 to 5, in the order of the declared
                   // parameter names.
                   call.ReturnI4(Viewer(c).SetExtractToolOptions(
                       call.I2(0), call.I2(1), call.I2(2), call.I2(3), call.I2(4), call.I2(5)));
               }),
        Method(62, L"GetExtractedJPEG", I4, {VariantRef, I4},
               Doc(L"Copies the image bytes of the extracted image into the specified buffer.",
                   {L"imageBuffer", L"bufferLength"}),
               [](C& c, D& call) {
                   // The buffer arrives as a VARIANT reference for the member to fill, with its
                   // length as I4 at position 1.
                   call.ReturnI4(Viewer(c).GetExtractedJPEG(call.VariantRef(0), call.I4(1)));
               }),
        Method(63, L"GetExtractedImageLength", I4, {},
               Doc(L"Returns the byte length of the currently extracted image."),
               [](C& c, D& call) {
                   // The static_cast narrows the extracted length to LONG to fit the I4 result
                   // type.
                   call.ReturnI4(static_cast<LONG>(Viewer(c).GetExtractedImageLength()));
               }),
        Method(64, L"NavigateViewFromAngle", I4, {R8, R8},
               Doc(L"Loads the best image for the specified angle using the current location.",
                   {L"navigateFromAngleRad", L"angleVarianceRad"}),
               [](C& c, D& call) {
                   // Both angles are in radians, as the parameter names state.
                   call.ReturnI4(Viewer(c).NavigateViewFromAngle(call.R8(0), call.R8(1)));
               }),
        Method(66, L"DisplayCopyright", None, {I2},
               Doc(L"Sets or clears the flag indicating the copyright should be displayed.",
                   {L"DisplayCopyright"}),
               [](C& c, D& call) { Viewer(c).DisplayCopyright(call.I2(0)); }),
        Method(67, L"RemoveAllLayers", I4, {},
               Doc(L"Removes all the existing layers and their contents."),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).RemoveAllLayers()); }),
        Method(
            68, L"SetDefaultCopyrightText", I4, {Text},
            Doc(L"Sets the copyright text to display for images with no embedded copyright text.",
                {L"copyrightText"}),
            [](C& c, D& call) { call.ReturnI4(Viewer(c).SetDefaultCopyrightText(call.Bstr(0))); }),
        Method(69, L"NavigateViewPrev", I4, {Bool},
               Doc(L"Loads and displays the previous image with the same orientation as the "
                   L"current image.",
                   {L"wrapAround"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).NavigateViewPrev(call.Bool(0))); }),
        Method(70, L"NavigateViewNext", I4, {Bool},
               Doc(L"Loads and displays the next image with the same orientation as the current "
                   L"image.",
                   {L"wrapAround"}),
               [](C& c, D& call) { call.ReturnI4(Viewer(c).NavigateViewNext(call.Bool(0))); }),
        Method(
            71, L"GetLastErrorString", Text, {}, Doc(L"Returns the last recorded error string."),
            [](C& c, D& call) { call.ReturnText(Viewer(c).GetLastErrorString()); },
            LeavesLastError),
    };
}

} // namespace

// Built on the first call through a function-local static, whose initialisation C++ runs once even
// with concurrent callers. The returned span views that static vector and stays valid for the rest
// of the program.
std::span<const DispatchEntry> DispatchTable() {
    static const std::vector<DispatchEntry> table = BuildTable();
    return table;
}

// The event table is owned by ControlEvents; this function only forwards it.
std::span<const EventEntry> EventTable() {
    return ControlEvents::EventTable();
}

// Fills the names and help strings of the dispatch interface, the event interface and the class,
// with version 1.1.
ControlTypeNames TypeNames() {
    ControlTypeNames names;
    names.dispatchName = L"_DLumivane30";
    names.dispatchHelp = L"Dispatch interface for Quorvantel Viewer Control";
    names.eventName = L"_DLumivane30Events";
    names.eventHelp = L"Event interface for Quorvantel Viewer Control";
    names.className = L"Lumivane30";
    names.classHelp = L"Quorvantel Viewer Control";
    names.majorVersion = 1;
    names.minorVersion = 1;
    return names;
}

// Looks the id up in ControlEvents and answers the event's name, or null when no event has that
// id.
const wchar_t* EventName(DISPID id) {
    const EventEntry* event = ControlEvents::FindEvent(id);
    return event ? event->name : nullptr;
}

} // namespace ViewerDispatch

// Every instance of the control returns the same static table, whose handlers downcast to this
// class.
std::span<const DispatchEntry> CQuorvantelViewerCtrl::GetDispatchMap() const {
    return ViewerDispatch::DispatchTable();
}

// Forwards to the event table held by ControlEvents.
std::span<const EventEntry> CQuorvantelViewerCtrl::GetEventMap() const {
    return ViewerDispatch::EventTable();
}

// A fresh ControlTypeNames is built on each call.
ControlTypeNames CQuorvantelViewerCtrl::GetTypeNames() const {
    return ViewerDispatch::TypeNames();
}
