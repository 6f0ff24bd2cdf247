// The type information a container reads from a control made through the class object: every
// member and event with its id, kind, names, types and help text, the lookups through it, and
// the class that names the event interface.
#include "tests/support/TypeInfoReader.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// A member as the type information must describe it: its id, its name, whether it is a property,
// its help text and its parameter names in order.
struct Documented {
    DISPID id;
    const wchar_t* name;
    bool property;
    // Empty only for AboutBox, whose id -552 is the standard DISPID_ABOUTBOX.
    const wchar_t* help;
    std::vector<std::wstring> parameters;
};

// The interface with its help texts and parameter names, as a container's documentation
// gives them.
const std::vector<Documented>& Members() {
    // Built once, on the first call, and shared by every test that reads it; it lists the same 70
    // members as the dispatch table, 6 of them properties and 64 methods.
    static const std::vector<Documented> members{
        {1, L"src", true, L"Source image filename.", {}},
        {3,
         L"AutoUpdateImageList",
         true,
         L"Determines if the image list should be automatically updated.",
         {}},
        {4,
         L"DisplayCompass",
         true,
         L"Determines if the compass should be displayed on the image.",
         {}},
        {5, L"Tool", true, L"Determines the currently active tool.", {}},
        {6, L"Zoomfactor", true, L"Determines the zoom factor on the image.", {}},
        {7, L"ImageProperties", true, L"Returns the properties on the current image.", {}},
        {-552, L"AboutBox", false, L"", {}},
        {8, L"Load", false, L"Loads the specified image file.", {L"imageFilename"}},
        {9, L"ZoomIn", false, L"Zoom in on the image.", {}},
        {10, L"ZoomOut", false, L"Zoom out on the image.", {}},
        {11, L"ViewCenter", false, L"Show the image center.", {}},
        {12, L"Unload", false, L"Unload the current image.", {}},
        {13,
         L"ResizeToCurrentSize",
         false,
         L"Sets the current size to the available viewable area.",
         {}},
        {14,
         L"DoSetCrosshairLocation",
         false,
         L"Sets the displayed crosshair location.",
         {L"lat", L"lon"}},
        {15,
         L"ViewCrosshair",
         false,
         L"Scrolls the image to center the crosshair in the view.",
         {}},
        {16,
         L"SearchAndLoad",
         false,
         L"Searches the warehouse at the specified location and loads the best image.",
         {L"WarehousePath", L"lat", L"lon"}},
        {17, L"GetFileName", false, L"Returns the filename of the currently loaded image.", {}},
        {18, L"GetShotAngle", false, L"Returns the shot angle of the loaded image", {}},
        {19,
         L"GetImageOrient",
         false,
         L"Returns the orientation of the loaded image as a string.",
         {}},
        {20,
         L"NavigateViewFrom",
         false,
         L"Loads the best image in the specified direction using the current location.",
         {L"viewFromDir"}},
        {21, L"UpdateImageList", false, L"Reloads the image list using the current location.", {}},
        {22,
         L"GetFirstIMageData",
         false,
         L"Returns the image data from the first image in the search results.",
         {L"Name", L"Key", L"Level", L"Type", L"Orient", L"CrosshairPctX", L"CrosshairPctY",
          L"ShotDate", L"HitScore"}},
        {23,
         L"GetNextIMageData",
         false,
         L"Returns the image data from the next image in the search results.",
         {L"Name", L"Key", L"Level", L"Type", L"Orient", L"CrosshairPctX", L"CrosshairPctY",
          L"ShotDate", L"HitScore"}},
        {24,
         L"GetFirstThumbNail",
         false,
         L"Returns the first thumbnail. This function has been deprecated.",
         {L"Name", L"Key", L"HitScore"}},
        {25,
         L"SearchAndLoadDeg",
         false,
         L"Searches the warehouse at the specified location and loads the best image.",
         {L"WarehouseInfo", L"degLat", L"degLon"}},
        {26, L"GetShotPolygon", false, L"Returns the shot polygon for the active image.", {}},
        {27, L"GetShotDate", false, L"Returns the shot date for the active image.", {}},
        {28, L"GetShotTime", false, L"Returns the shot time for the active image.", {}},
        {29,
         L"GetFullPath",
         false,
         L"Returns the full path of the image from the sorted, loaded image list representing the "
         L"specified direction.",
         {L"Dir"}},
        {30, L"SetSort", false, L"Sets or clears the cardinal sort flag.", {L"Cardinal"}},
        {31,
         L"Filter",
         false,
         L"Sets and clears the search image filtering flags.",
         {L"nn", L"ns", L"ne", L"nw", L"cn", L"cs", L"ce", L"cw", L"nei_ortho", L"com_ortho"}},
        {32,
         L"GetScreenLocation",
         false,
         L"Translates a location to screen coordinates.",
         {L"lat", L"lon", L"flag"}},
        {33, L"GetViewPolygon", false, L"Returns the view polygon.", {}},
        {34,
         L"AddLayerPoints",
         false,
         L"Adds multiple location points to the current active layer.",
         {L"count", L"lats", L"lons"}},
        {35,
         L"AddLayerPoint",
         false,
         L"Adds a single location point to the current active layer.",
         {L"lat", L"lon"}},
        {36,
         L"AddLayerLine",
         false,
         L"Adds a line of two location points to the current active layer.",
         {L"lat1", L"lon1", L"lat2", L"lon2"}},
        {37,
         L"AddLayer",
         false,
         L"Creates a new empty line layer with the specified attributes.",
         {L"color", L"lineWidth"}},
        {38, L"AddGroup", false, L"Adds a new group to the specified layer.", {L"layerId"}},
        {39, L"SelectLayer", false, L"Makes the indicated layer active.", {L"layerId"}},
        {40, L"SelectGroup", false, L"Selects a group on the active layer.", {L"groupID"}},
        {41,
         L"SelectLayerGroup",
         false,
         L"Makes the indicated layer and group active.",
         {L"layerId", L"groupID"}},
        {42, L"RemoveLayer", false, L"Deletes the layer.", {L"layerId"}},
        {43, L"RemoveGroup", false, L"Deletes the group from the active layer.", {L"groupID"}},
        {44,
         L"RemoveLayerGroup",
         false,
         L"Deletes the group from the specified layer.",
         {L"layerId", L"groupID"}},
        {45,
         L"CreateLayerPoints",
         false,
         L"Creates a new layer and adds the specified points to is.",
         {L"color", L"lineWidth", L"count", L"lats", L"lons"}},
        {46,
         L"CreateGroupPoints",
         false,
         L"Adds a new group of points to the layer.",
         {L"layerId", L"count", L"lats", L"lons"}},
        {47,
         L"CreateGroupLine",
         false,
         L"Adds a new group containing one line to the layer.",
         {L"layerId", L"lat1", L"lon1", L"lat2", L"lon2"}},
        {48,
         L"SetLayerColor",
         false,
         L"Sets the color of the specified layer.",
         {L"layerId", L"layerColor", L"redraw"}},
        {49,
         L"SetFillColor",
         false,
         L"Sets the color for filled polygons.",
         {L"layerId", L"fillColor", L"redraw"}},
        {50,
         L"SetLayerLineWidth",
         false,
         L"Sets the line width of the specified layer.",
         {L"layerId", L"lineWidth", L"redraw"}},
        {51, L"SetLayerVisible", false, L"Sets the layer visiblity.", {L"layerId", L"isVisible"}},
        {52,
         L"SetLayerType",
         false,
         L"Sets the layer type. 0 = point, 1 = line, 2 = polygon.",
         {L"layerId", L"Type"}},
        {53,
         L"SetLayerLineStyle",
         false,
         L"Sets the line style for the specified layer.",
         {L"layerId", L"lineStyle", L"redraw"}},
        {54,
         L"ClearLayerLineStyle",
         false,
         L"Clears the line style for the specified layer.",
         {L"layerId", L"redraw"}},
        {55,
         L"SetLayerFillStyle",
         false,
         L"Sets the line fill for the specified layer.",
         {L"layerId", L"fillStyle", L"redraw"}},
        {56,
         L"ClearLayerFillStyle",
         false,
         L"Clears the fill style for the specified layer.",
         {L"layerId", L"redraw"}},
        {57,
         L"ClearLayer",
         false,
         L"Clears all the drawing groups and points from the specified layer.",
         {L"layerId"}},
        {58,
         L"ClearAllLayers",
         false,
         L"Clears all the drawing groups and points from all the layers.",
         {}},
        {59, L"RedrawControl", false, L"Causes the control to redraw.", {}},
        {60,
         L"GetClientSize",
         false,
         L"Returns the drawing width and height of the control.",
         {L"clientWidth", L"clientHeight"}},
        {61,
         L"SetExtractToolOptions",
         false,
         L"Sets up the options for the image extraction tool.",
         {L"watermarkLevel", L"imageQuality", L"includeOverlays", L"disableCopyright",
          L"disableCompass", L"imageType"}},
        {62,
         L"GetExtractedJPEG",
         false,
         L"Copies the image bytes of the extracted image into the specified buffer.",
         {L"imageBuffer", L"bufferLength"}},
        {63,
         L"GetExtractedImageLength",
         false,
         L"Returns the byte length of the currently extracted image.",
         {}},
        {64,
         L"NavigateViewFromAngle",
         false,
         L"Loads the best image for the specified angle using the current location.",
         {L"navigateFromAngleRad", L"angleVarianceRad"}},
        {66,
         L"DisplayCopyright",
         false,
         L"Sets or clears the flag indicating the copyright should be displayed.",
         {L"DisplayCopyright"}},
        {67, L"RemoveAllLayers", false, L"Removes all the existing layers and their contents.", {}},
        {68,
         L"SetDefaultCopyrightText",
         false,
         L"Sets the copyright text to display for images with no embedded copyright text.",
         {L"copyrightText"}},
        {69,
         L"NavigateViewPrev",
         false,
         L"Loads and displays the previous image with the same orientation as the current image.",
         {L"wrapAround"}},
        {70,
         L"NavigateViewNext",
         false,
         L"Loads and displays the next image with the same orientation as the current image.",
         {L"wrapAround"}},
        {71, L"GetLastErrorString", false, L"Returns the last recorded error string.", {}},
    };
    return members;
}

// An event as the event interface must describe it; the names and types lists run in parameter
// order.
struct Event {
    DISPID id;
    const wchar_t* name;
    std::vector<std::wstring> parameters;
    // Type names as the type reader spells them, such as "R8" and "I2".
    std::vector<std::wstring> types;
};

// The twelve events, with ids 1 to 12; ImagesAvailable carries ten 16-bit flags, whose last two
// names, no and co, differ from Filter's nei_ortho and com_ortho.
const std::vector<Event>& Events() {
    static const std::vector<Event> events{
        {1, L"Location", {L"lat", L"lon"}, {L"R8", L"R8"}},
        {2, L"Distance", {L"Distance"}, {L"R8"}},
        {3, L"Area", {L"Area"}, {L"R8"}},
        {4, L"Bearing", {L"Bearing"}, {L"R8"}},
        {5, L"Height", {L"Height"}, {L"R8"}},
        {6, L"Zoom", {L"Zoom"}, {L"R8"}},
        {7, L"Elevation", {L"Elevation"}, {L"R8"}},
        {8, L"WalkingMan", {L"Distance"}, {L"R8"}},
        {9,
         L"ImagesAvailable",
         {L"nn", L"ns", L"ne", L"nw", L"cn", L"cs", L"ce", L"cw", L"no", L"co"},
         std::vector<std::wstring>(10, L"I2")},
        {10, L"ImageLoaded", {L"flag"}, {L"I2"}},
        {11, L"ViewUpdated", {L"flag"}, {L"I2"}},
        {12, L"ImageExtracted", {L"length"}, {L"I4"}},
    };
    return events;
}

// The dispatch interface's type information, as GetTypeInfo answers it.
ITypeInfo* DispatchTypeInfo(const ViewerControl& viewer) {
    UINT count = 0;
    EXPECT_EQ(viewer.Dispatch()->GetTypeInfoCount(&count), S_OK);
    // The interface has exactly one type information, at index 0.
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    // The caller owns the returned reference and must release it.
    EXPECT_EQ(viewer.Dispatch()->GetTypeInfo(0, 0, &info), S_OK);
    return info;
}

// Builds the names in the order GetNames gives them: the member's name, then each parameter name,
// e.g. DoSetCrosshairLocation, lat, lon.
std::vector<std::wstring> NamesWithParameters(const Documented& member) {
    std::vector<std::wstring> names{member.name};
    names.insert(names.end(), member.parameters.begin(), member.parameters.end());
    return names;
}

} // namespace

// Checks the dispatch interface's own name, help text, kind, interface id and version 1.1, then
// each documented member.
TEST(TypeInformation, ListsEveryMemberWithItsKindNamesAndHelpText) {
    ViewerControl viewer;
    ITypeInfo* info = DispatchTypeInfo(viewer);
    ASSERT_NE(info, nullptr);
    const ListedType listed = ListType(*info);
    // The interface's name as the class information also refers to it.
    EXPECT_EQ(listed.name, L"_DLumivane30");
    EXPECT_EQ(listed.help, L"Dispatch interface for Quorvantel Viewer Control");
    EXPECT_EQ(listed.attributes.typekind, TKIND_DISPATCH);
    EXPECT_EQ(listed.attributes.guid, viewer.Control().GetDispatchIID());
    EXPECT_EQ(listed.attributes.wMajorVerNum, 1);
    EXPECT_EQ(listed.attributes.wMinorVerNum, 1);
    // A method is one function; a property a get and a put.
    std::size_t expected = 0;
    // A method is listed once and a property twice, so the 6 properties and 64 methods add up to
    // 76 functions; the size check after the loop shows no function is listed beyond them.
    for (const Documented& member : Members()) {
        SCOPED_TRACE(testing::Message() << member.id);
        // Every listed function carrying the id, in listing order.
        const std::vector<const ListedFunction*> found = listed.Find(member.id);
        expected += member.property ? 2 : 1;
        ASSERT_EQ(found.size(), member.property ? 2u : 1u);
        // The get comes first and carries the names, help text and parameters, and a property has
        // no parameters.
        EXPECT_EQ(found[0]->kind, member.property ? INVOKE_PROPERTYGET : INVOKE_FUNC);
        EXPECT_EQ(found[0]->names, NamesWithParameters(member));
        EXPECT_EQ(found[0]->help, member.help);
        // One parameter type for each documented parameter name.
        EXPECT_EQ(found[0]->parameters.size(), member.parameters.size());
        if (member.property) {
            // The put returns nothing and takes one parameter of the type the get returns, e.g.
            // BOOL for DisplayCompass.
            EXPECT_EQ(found[1]->kind, INVOKE_PROPERTYPUT);
            EXPECT_EQ(found[1]->result, L"void");
            EXPECT_EQ(found[1]->parameters, std::vector<std::wstring>{found[0]->result});
        }
    }
    EXPECT_EQ(listed.functions.size(), expected);
    info->Release();
}

// A sample across the kinds of type: a text parameter, no result, 4- and 8-byte reals, a boolean,
// out parameters by pointer, arrays of reals, six 16-bit integers, a VARIANT pointer and a text
// result.
TEST(TypeInformation, GivesTheTypesTheDispatchTableConvertsTo) {
    ViewerControl viewer;
    ITypeInfo* info = DispatchTypeInfo(viewer);
    ASSERT_NE(info, nullptr);
    const ListedType listed = ListType(*info);
    const struct {
        DISPID id;
        std::wstring result;
        std::vector<std::wstring> parameters;
    } cases[] = {
        {8, L"I4", {L"BSTR"}},
        {13, L"void", {}},
        {18, L"R4", {}},
        {6, L"R8", {}},
        {4, L"BOOL", {}},
        {22,
         L"I4",
         {L"BSTR*", L"BSTR*", L"BSTR*", L"BSTR*", L"BSTR*", L"R8*", L"R8*", L"BSTR*", L"R8*"}},
        {34, L"I4", {L"I4", L"R8[]", L"R8[]"}},
        {61, L"I4", std::vector<std::wstring>(6, L"I2")},
        {62, L"I4", {L"VARIANT*", L"I4"}},
        {71, L"BSTR", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id);
        const auto found = listed.Find(c.id);
        // Each sampled id must be listed before its types are read.
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0]->result, c.result);
        EXPECT_EQ(found[0]->parameters, c.parameters);
    }
    info->Release();
}

// Member and parameter names are looked up without regard to case: "searchandload" gives 16, and
// "LAT" gives 1, its position among WarehousePath, lat and lon.
TEST(TypeInformation, FindsNamesDocumentsAndCallsThroughTheTypeInformation) {
    ViewerControl viewer;
    ITypeInfo* info = DispatchTypeInfo(viewer);
    ASSERT_NE(info, nullptr);
    // A member and its parameters by name, without regard to case, both ways.
    std::wstring member = L"searchandload", latitude = L"LAT", unknown = L"height";
    // The first two names form the successful lookup; the third is added only in the second
    // lookup.
    LPOLESTR names[3] = {member.data(), latitude.data(), unknown.data()};
    MEMBERID ids[3] = {};
    EXPECT_EQ(info->GetIDsOfNames(names, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 16);
    EXPECT_EQ(ids[1], 1);
    // "height" is no parameter of SearchAndLoad, so the lookup fails and its slot gets
    // MEMBERID_NIL.
    EXPECT_EQ(info->GetIDsOfNames(names, 3, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[2], MEMBERID_NIL);
    DISPID dispatchIds[2] = {};
    // The dispatch interface's own lookup gives the same ids for the same names.
    EXPECT_EQ(viewer.Dispatch()->GetIDsOfNames(IID_NULL, names, 2, 0, dispatchIds), S_OK);
    EXPECT_EQ(dispatchIds[0], 16);
    EXPECT_EQ(dispatchIds[1], 1);

    // file and context start with values that are not the answer, so the checks below show they
    // were written: no help file and context 0.
    BSTR name = nullptr, help = nullptr, file = reinterpret_cast<BSTR>(1);
    DWORD context = 7;
    EXPECT_EQ(info->GetDocumentation(68, &name, &help, &context, &file), S_OK);
    EXPECT_EQ(TakeBstr(name), L"SetDefaultCopyrightText");
    EXPECT_EQ(TakeBstr(help),
              L"Sets the copyright text to display for images with no embedded copyright text.");
    EXPECT_EQ(context, 0u);
    EXPECT_EQ(file, nullptr);
    // Id 65 is a gap in the numbering, so its documentation is not found; null pointers for the
    // parts not asked for are accepted.
    EXPECT_EQ(info->GetDocumentation(65, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
    BSTR few[2] = {};
    UINT count = 0;
    // Room for two names gives the member name and its first parameter only, and count says how
    // many were written.
    EXPECT_EQ(info->GetNames(14, few, 2, &count), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(TakeBstr(few[0]), L"DoSetCrosshairLocation");
    EXPECT_EQ(TakeBstr(few[1]), L"lat");
    EXPECT_EQ(info->GetNames(2, few, 2, &count), TYPE_E_ELEMENTNOTFOUND);
    // Set to a non-null value first so the check shows that a failed lookup writes null; index
    // 1000 lies past the last of the 76 functions.
    FUNCDESC* none = reinterpret_cast<FUNCDESC*>(1);
    EXPECT_EQ(info->GetFuncDesc(1000, &none), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(none, nullptr);
    ITypeInfo* second = reinterpret_cast<ITypeInfo*>(1);
    // Only index 0 exists; asking for index 1 fails and writes null.
    EXPECT_EQ(viewer.Dispatch()->GetTypeInfo(1, 0, &second), DISP_E_BADINDEX);
    EXPECT_EQ(second, nullptr);

    // A call through the type information reaches the control.
    ScopedVariant zoom = ScopedVariant::R8(0.0);
    // A property read takes no arguments, positional or named.
    DISPPARAMS noArguments{nullptr, nullptr, 0, 0};
    // Invoking through the type information with the control as the object reads Zoomfactor,
    // answered as an 8-byte real.
    EXPECT_EQ(info->Invoke(viewer.Dispatch(), 6, DISPATCH_PROPERTYGET, &noArguments, &zoom, nullptr,
                           nullptr),
              S_OK);
    EXPECT_EQ(zoom.vt, VT_R8);
    // The same path refuses an id that is no member.
    EXPECT_EQ(
        info->Invoke(viewer.Dispatch(), 65, DISPATCH_METHOD, &noArguments, &zoom, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
    info->Release();
}

// The ids the lookup gives a member's parameter names name its arguments in a call: the named
// ones first, in any order, then the positional ones. A name for no parameter, or for one given
// already, is refused and nothing runs.
TEST(TypeInformation, ACallNamesItsArgumentsByTheIdsTheLookupGives) {
    ViewerControl viewer;
    IDispatch* dispatch = viewer.Dispatch();
    // The names are taken by copy so their buffers can be passed as the writable strings
    // GetIDsOfNames expects; each id starts as DISPID_UNKNOWN, so an unresolved slot would show.
    const auto idsOf = [dispatch](std::vector<std::wstring> names) {
        std::vector<LPOLESTR> pointers;
        for (std::wstring& name : names)
            pointers.push_back(name.data());
        std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, pointers.data(),
                                          static_cast<UINT>(names.size()), 0, ids.data()),
                  S_OK);
        return ids;
    };
    const std::vector<DISPID> load = idsOf({L"Load", L"imageFilename"});
    // The first id is the member's; each parameter gets its position, so imageFilename, Load's
    // only parameter, gets 0.
    ASSERT_EQ(load, (std::vector<DISPID>{8, 0}));
    const std::wstring missing = L"/nonexistent/named.kvq";
    ScopedVariant answer;
    // Load is given its file only by name; the call goes through, and the method's own failure
    // code for the missing file comes back in answer.
    EXPECT_EQ(InvokeNamed(dispatch, load[0], DISPATCH_METHOD,
                          {{load[1], ScopedVariant::Text(missing)}}, {}, &answer),
              S_OK);
    EXPECT_EQ(answer.lVal, static_cast<LONG>(0x80040205u));
    // The path is recorded even though the file could not be loaded.
    EXPECT_EQ(viewer.Control().GetImagePath(), missing);

    // Asked in the order lon, lat, the ids are still positions: 1 for lon and 0 for lat.
    const std::vector<DISPID> ids = idsOf({L"DoSetCrosshairLocation", L"lon", L"lat"});
    const DISPID crosshairId = ids[0], lon = ids[1], lat = ids[2];
    // Its y is passed as lat and its x as lon, matching the crosshair's fields.
    const Location given(-1.25, 0.5);
    const Location before(0.25, 0.125);
    struct Case {
        const char* name;
        std::vector<std::pair<DISPID, ScopedVariant>> named;
        std::vector<ScopedVariant> positional;
        // The expected answer and argument index; 99 is the untouched value, since a successful
        // call writes no index.
        HRESULT answer = S_OK;
        UINT argument = 99;
    };
    const std::vector<Case> cases = {
        {"both named", {{lat, ScopedVariant::R8(given.y)}, {lon, ScopedVariant::R8(given.x)}}, {}},
        {"both named, the last first",
         {{lon, ScopedVariant::R8(given.x)}, {lat, ScopedVariant::R8(given.y)}},
         {}},
        {"lat positional, lon named",
         {{lon, ScopedVariant::R8(given.x)}},
         {ScopedVariant::R8(given.y)}},
        {"lat named twice",
         {{lat, ScopedVariant::R8(given.y)}, {lat, ScopedVariant::R8(given.y)}},
         {},
         DISP_E_PARAMNOTFOUND,
         1},
        {"lat positional and named",
         {{lat, ScopedVariant::R8(given.y)}},
         {ScopedVariant::R8(given.y)},
         DISP_E_PARAMNOTFOUND,
         0},
        {"a parameter it lacks",
         {{2, ScopedVariant::R8(0.0)}, {lon, ScopedVariant::R8(given.x)}},
         {},
         DISP_E_PARAMNOTFOUND,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the crosshair at before, set positionally with lat first, so a
        // refused call can be told from one that ran.
        ASSERT_EQ(
            Call(dispatch, crosshairId, {ScopedVariant::R8(before.y), ScopedVariant::R8(before.x)}),
            S_OK);
        UINT argument = 99;
        EXPECT_EQ(InvokeNamed(dispatch, crosshairId, DISPATCH_METHOD, c.named, c.positional,
                              &answer, &argument),
                  c.answer);
        // On a refusal the index names the refused argument among the named ones as given: 1 for
        // the second lat, and 0 both for a lat already given by position and for id 2, which no
        // parameter has.
        EXPECT_EQ(argument, c.argument);
        // A refused call leaves the crosshair where it was, showing that nothing ran.
        EXPECT_EQ(viewer.Control().GetCrosshair(), c.answer == S_OK ? given : before);
    }
}

// The class information gives the control's class name, help text and two implemented interfaces;
// the event interface is the one flagged as the default source.
TEST(TypeInformation, TheClassNamesTheEventInterfaceWithEveryEvent) {
    ViewerControl viewer;
    auto* provider = viewer.Query<IProvideClassInfo>(IID_IProvideClassInfo);
    ASSERT_NE(provider, nullptr);
    ITypeInfo* classInfo = nullptr;
    ASSERT_EQ(provider->GetClassInfo(&classInfo), S_OK);
    provider->Release();
    const ListedType listedClass = ListType(*classInfo);
    EXPECT_EQ(listedClass.name, L"Lumivane30");
    EXPECT_EQ(listedClass.help, L"Quorvantel Viewer Control");
    EXPECT_EQ(listedClass.attributes.typekind, TKIND_COCLASS);
    ASSERT_EQ(listedClass.attributes.cImplTypes, 2);

    // The default source interface, found as a container finds it.
    ITypeInfo* events = nullptr;
    // Walks the implemented interfaces as a container does, reading each one's flags and reference
    // handle.
    for (UINT i = 0; i < listedClass.attributes.cImplTypes; ++i) {
        int flags = 0;
        HREFTYPE handle = 0;
        ASSERT_EQ(classInfo->GetImplTypeFlags(i, &flags), S_OK);
        ASSERT_EQ(classInfo->GetRefTypeOfImplType(i, &handle), S_OK);
        // The flags must equal default plus source exactly, which the other implemented interface
        // does not.
        if (flags == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) {
            ASSERT_EQ(classInfo->GetRefTypeInfo(handle, &events), S_OK);
        }
    }
    // Released once the event interface has been taken, which is held by its own reference.
    classInfo->Release();
    ASSERT_NE(events, nullptr);
    const ListedType listed = ListType(*events);
    events->Release();
    EXPECT_EQ(listed.name, L"_DLumivane30Events");
    EXPECT_EQ(listed.help, L"Event interface for Quorvantel Viewer Control");
    EXPECT_EQ(listed.attributes.guid, viewer.Control().GetEventIID());
    // Twelve functions, one per event, each a plain function returning nothing, named with its
    // parameters and typed as listed.
    ASSERT_EQ(listed.functions.size(), Events().size());
    for (const Event& event : Events()) {
        SCOPED_TRACE(testing::Message() << event.id);
        const auto found = listed.Find(event.id);
        // Each event id is listed exactly once.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->kind, INVOKE_FUNC);
        std::vector<std::wstring> names{event.name};
        names.insert(names.end(), event.parameters.begin(), event.parameters.end());
        EXPECT_EQ(found[0]->names, names);
        EXPECT_EQ(found[0]->parameters, event.types);
        EXPECT_EQ(found[0]->result, L"void");
    }
}

// The type information is taken inside a scope and used after the control is gone; its own
// reference is enough for it to keep answering, and documentation for id 8 still gives Load.
TEST(TypeInformation, OutlivesTheControlThatMadeIt) {
    ITypeInfo* info = nullptr;
    {
        ViewerControl viewer;
        info = DispatchTypeInfo(viewer);
    }
    ASSERT_NE(info, nullptr);
    BSTR name = nullptr;
    EXPECT_EQ(info->GetDocumentation(8, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(TakeBstr(name), L"Load");
    info->Release();
}
