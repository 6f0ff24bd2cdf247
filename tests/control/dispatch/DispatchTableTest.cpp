// The automation surface: every member by id and by name, ids that are no members, members
// not built yet.
#include "control/dispatch/DispatchTable.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

#include <cwctype>

using namespace test_support;

namespace {

// One member of the interface as the table must hold it; Interface lists 70 of them, with distinct
// ids, and six of them are properties.
struct Member {
    DISPID id;
    const wchar_t* name;
    // True for a property, read and written through the same id; false for a method.
    bool property;
    // The number of parameters the table lists for the member, e.g. 9 for GetFirstIMageData and 10
    // for Filter.
    std::size_t arguments;
};

// The interface as the container knows it.
const Member Interface[] = {
    {1, L"src", true, 0},
    {3, L"AutoUpdateImageList", true, 0},
    {4, L"DisplayCompass", true, 0},
    {5, L"Tool", true, 0},
    {6, L"Zoomfactor", true, 0},
    {7, L"ImageProperties", true, 0},
    {-552, L"AboutBox", false, 0},
    {8, L"Load", false, 1},
    {9, L"ZoomIn", false, 0},
    {10, L"ZoomOut", false, 0},
    {11, L"ViewCenter", false, 0},
    {12, L"Unload", false, 0},
    {13, L"ResizeToCurrentSize", false, 0},
    {14, L"DoSetCrosshairLocation", false, 2},
    {15, L"ViewCrosshair", false, 0},
    {16, L"SearchAndLoad", false, 3},
    {17, L"GetFileName", false, 0},
    {18, L"GetShotAngle", false, 0},
    {19, L"GetImageOrient", false, 0},
    {20, L"NavigateViewFrom", false, 1},
    {21, L"UpdateImageList", false, 0},
    {22, L"GetFirstIMageData", false, 9},
    {23, L"GetNextIMageData", false, 9},
    {24, L"GetFirstThumbNail", false, 3},
    {25, L"SearchAndLoadDeg", false, 3},
    {26, L"GetShotPolygon", false, 0},
    {27, L"GetShotDate", false, 0},
    {28, L"GetShotTime", false, 0},
    {29, L"GetFullPath", false, 1},
    {30, L"SetSort", false, 1},
    {31, L"Filter", false, 10},
    {32, L"GetScreenLocation", false, 3},
    {33, L"GetViewPolygon", false, 0},
    {34, L"AddLayerPoints", false, 3},
    {35, L"AddLayerPoint", false, 2},
    {36, L"AddLayerLine", false, 4},
    {37, L"AddLayer", false, 2},
    {38, L"AddGroup", false, 1},
    {39, L"SelectLayer", false, 1},
    {40, L"SelectGroup", false, 1},
    {41, L"SelectLayerGroup", false, 2},
    {42, L"RemoveLayer", false, 1},
    {43, L"RemoveGroup", false, 1},
    {44, L"RemoveLayerGroup", false, 2},
    {45, L"CreateLayerPoints", false, 5},
    {46, L"CreateGroupPoints", false, 4},
    {47, L"CreateGroupLine", false, 5},
    {48, L"SetLayerColor", false, 3},
    {49, L"SetFillColor", false, 3},
    {50, L"SetLayerLineWidth", false, 3},
    {51, L"SetLayerVisible", false, 2},
    {52, L"SetLayerType", false, 2},
    {53, L"SetLayerLineStyle", false, 3},
    {54, L"ClearLayerLineStyle", false, 2},
    {55, L"SetLayerFillStyle", false, 3},
    {56, L"ClearLayerFillStyle", false, 2},
    {57, L"ClearLayer", false, 1},
    {58, L"ClearAllLayers", false, 0},
    {59, L"RedrawControl", false, 0},
    {60, L"GetClientSize", false, 2},
    {61, L"SetExtractToolOptions", false, 6},
    {62, L"GetExtractedJPEG", false, 2},
    {63, L"GetExtractedImageLength", false, 0},
    {64, L"NavigateViewFromAngle", false, 2},
    {66, L"DisplayCopyright", false, 1},
    {67, L"RemoveAllLayers", false, 0},
    {68, L"SetDefaultCopyrightText", false, 1},
    {69, L"NavigateViewPrev", false, 1},
    {70, L"NavigateViewNext", false, 1},
    {71, L"GetLastErrorString", false, 0},
};

// Each character goes through towupper, so "src" becomes "SRC"; a lookup can then be tried with a
// name whose case differs from the table's.
std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

} // namespace

// The sizes agree and each of the distinct ids is found, so the table holds these members and no
// others; a doubled id in the table would leave some listed id unfound.
TEST(DispatchTable, HoldsEveryMemberWithItsIdNameAndArity) {
    const auto table = ViewerDispatch::DispatchTable();
    ASSERT_EQ(table.size(), std::size(Interface));
    for (const Member& member : Interface) {
        SCOPED_TRACE(testing::Message() << member.id);
        const DispatchEntry* found = nullptr;
        // The search keeps the last entry with the id; found stays null when none matches, and the
        // assertion below stops there.
        for (const DispatchEntry& entry : table)
            if (entry.id == member.id)
                found = &entry;
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name, member.name);
        // The table's kind must be Property exactly when the list marks a property, and
        // Method-like otherwise.
        EXPECT_EQ(found->kind == DispatchKind::Property, member.property);
        EXPECT_EQ(found->parameters.size(), member.arguments);
    }
}

TEST(DispatchTable, EveryMemberAnswersTheSameByIdAndByName) {
    ViewerControl viewer;
    for (const Member& member : Interface) {
        SCOPED_TRACE(testing::Message() << member.id);
        // The name lookup ignores case: the listed spelling and its upper-case form, e.g.
        // "DISPLAYCOMPASS", both give the listed id.
        EXPECT_EQ(IdOfName(viewer.Dispatch(), member.name), member.id);
        EXPECT_EQ(IdOfName(viewer.Dispatch(), Upper(member.name)), member.id);
    }
    // One call each way on a member that answers a value.
    ScopedVariant byId, byName;
    // Reading DisplayCompass by its id 4 and by the id found for "displaycompass" must give the
    // same boolean, carried as a VT_BOOL.
    ASSERT_EQ(Get(viewer.Dispatch(), 4, &byId), S_OK);
    ASSERT_EQ(Get(viewer.Dispatch(), IdOfName(viewer.Dispatch(), L"displaycompass"), &byName),
              S_OK);
    EXPECT_EQ(byId.vt, VT_BOOL);
    EXPECT_EQ(byId.boolVal, byName.boolVal);
}

// Ids 2 and 65 are gaps in the numbering, 999 lies past it, and no member holds 0 or -1; each is
// refused both as a method call and as a property read.
TEST(DispatchTable, UnassignedIdsAreNoMembers) {
    ViewerControl viewer;
    for (DISPID id : {2, 65, 999, 0, -1}) {
        ScopedVariant result;
        EXPECT_EQ(Call(viewer.Dispatch(), id, {}, &result), DISP_E_MEMBERNOTFOUND) << id;
        EXPECT_EQ(Get(viewer.Dispatch(), id, &result), DISP_E_MEMBERNOTFOUND) << id;
    }
    EXPECT_EQ(IdOfName(viewer.Dispatch(), L"Nothing"), DISPID_UNKNOWN);
}

// DoSetCrosshairLocation takes lat then lon; text that is no number cannot become the lat value,
// so the call is refused with a type mismatch.
TEST(DispatchTable, ArgumentsOfTheWrongKindAreRefused) {
    ViewerControl viewer;
    ScopedVariant result;
    EXPECT_EQ(
        Call(viewer.Dispatch(), 14, {ScopedVariant::Text(L"north"), ScopedVariant::R8(1)}, &result),
        DISP_E_TYPEMISMATCH);
    // 70000 is refused as overflowing the SetSort parameter's type instead of being cut down to
    // fit.
    EXPECT_EQ(Call(viewer.Dispatch(), 30, {ScopedVariant::I4(70000)}), DISP_E_OVERFLOW);
    // Numbers in text are coerced.
    ASSERT_EQ(
        Call(viewer.Dispatch(), 14, {ScopedVariant::Text(L"0.5"), ScopedVariant::I4(2)}, &result),
        S_OK);
    // The first argument, the text "0.5", is coerced and lands in y; the second, the integer 2,
    // lands in x as 2.0.
    EXPECT_EQ(viewer.Control().GetCrosshair().y, 0.5);
    EXPECT_EQ(viewer.Control().GetCrosshair().x, 2.0);
}

// A new control answers Tool 0 as a 4-byte integer, the compass shown, no automatic list updates,
// an empty src, an empty last-error text and no extracted bytes.
TEST(DispatchTable, AFreshControlAnswersItsDefaults) {
    ViewerControl viewer;
    IDispatch* d = viewer.Dispatch();
    ScopedVariant tool, compass, autoUpdate, lastError, length, src;
    ASSERT_EQ(Get(d, 5, &tool), S_OK);
    ASSERT_EQ(Get(d, 4, &compass), S_OK);
    ASSERT_EQ(Get(d, 3, &autoUpdate), S_OK);
    ASSERT_EQ(Get(d, 1, &src), S_OK);
    ASSERT_EQ(Call(d, 71, {}, &lastError), S_OK);
    ASSERT_EQ(Call(d, 63, {}, &length), S_OK);
    EXPECT_EQ(tool.vt, VT_I4);
    EXPECT_EQ(tool.lVal, 0);
    EXPECT_EQ(compass.boolVal, VARIANT_TRUE);
    EXPECT_EQ(autoUpdate.boolVal, VARIANT_FALSE);
    EXPECT_EQ(src.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(src.bstrVal), 0u);
    EXPECT_EQ(lastError.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(lastError.bstrVal), 0u);
    EXPECT_EQ(length.lVal, 0);
}
