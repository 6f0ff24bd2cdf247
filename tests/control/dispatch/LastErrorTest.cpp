// The last-error text: emptied on entry of every call but three, appended line by line, and
// left alone by the control's own redraws.
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

#include <functional>

using namespace test_support;

namespace {

// Reads through GetLastErrorString, which is one of the calls that leave the text, so reading does
// not change what is read.
std::wstring LastError(IDispatch* control) {
    ScopedVariant text;
    EXPECT_EQ(Call(control, 71, {}, &text), S_OK);
    return BstrToString(text.bstrVal);
}

} // namespace

// Each append ends in a line break; a status chain gives its heading first, then the outer message
// ahead of its cause.
TEST(LastError, AppendsLinesAndTheMessagesOfAStatusChain) {
    ViewerControl viewer;
    CQuorvantelViewerCtrl& control = viewer.Control();
    control.AppendLastError(L"first");
    ReturnStatusPoolPtr cause = MakeStatus(20001, L"inner cause");
    ReturnStatusPoolPtr failure = MakeStatus(20002, L"outer effect", cause);
    control.AppendStatusMessages(L"Unable to get ZKW Image", failure);
    const std::wstring text = LastError(viewer.Dispatch());
    // rfind from position 0 can match only at the start, so this checks that the text begins with
    // the two lines.
    EXPECT_EQ(text.rfind(L"first\nUnable to get ZKW Image\n", 0), 0u) << text;
    EXPECT_NE(text.find(L"outer effect"), std::wstring::npos);
    EXPECT_LT(text.find(L"outer effect"), text.find(L"inner cause"));
    // Reading it leaves it.
    EXPECT_EQ(LastError(viewer.Dispatch()), text);
}

// AboutBox, a put of ImageProperties and GetLastErrorString leave the text; every other call
// empties it.
TEST(LastError, OnlyThreeCallsLeaveIt) {
    ViewerControl viewer;
    CQuorvantelViewerCtrl& control = viewer.Control();
    IDispatch* dispatch = viewer.Dispatch();

    control.AppendLastError(L"kept");
    ASSERT_EQ(Call(dispatch, DISPID_ABOUTBOX), S_OK);
    // The put succeeds even though the value is not kept.
    ASSERT_EQ(Put(dispatch, 7, ScopedVariant::Text(L"ignored")), S_OK);
    EXPECT_EQ(LastError(dispatch), L"kept");

    // Any other call empties it, even one that succeeds or reads a property.
    struct Emptying {
        const char* label;
        std::function<HRESULT()> call;
    };
    const Emptying calls[] = {
        {"SetSort", [&] { return Call(dispatch, 30, {ScopedVariant::I2(1)}); }},
        {"Tool get",
         [&] {
             ScopedVariant v;
             return Get(dispatch, 5, &v);
         }},
        {"src put", [&] { return Put(dispatch, 1, ScopedVariant::Text(L"x")); }},
        {"GetFirstThumbNail (fails)",
         [&] {
             BSTR a = nullptr, b = nullptr;
             return Call(dispatch, 24,
                         {ScopedVariant::Ref(VT_BSTR, &a), ScopedVariant::Ref(VT_BSTR, &b),
                          ScopedVariant::R8(0)});
         }},
    };
    // "old" is appended before each call, so each call empties a text that is not already empty,
    // whether the call succeeds or fails.
    for (const Emptying& c : calls) {
        SCOPED_TRACE(c.label);
        control.AppendLastError(L"old");
        c.call();
        EXPECT_EQ(LastError(dispatch), L"");
    }
}

// RedrawControl called on the control directly keeps the text; the same call through dispatch id
// 59 empties it and still sets the redraw flag.
TEST(LastError, TheControlsOwnRedrawLeavesItAndTheContainersEmptiesIt) {
    ViewerControl viewer;
    CQuorvantelViewerCtrl& control = viewer.Control();
    control.AppendLastError(L"Unable to search ZKW warehouse");
    control.RedrawControl();
    EXPECT_EQ(control.GetLastErrorString(), L"Unable to search ZKW warehouse");
    ASSERT_EQ(Call(viewer.Dispatch(), 59), S_OK);
    EXPECT_EQ(control.GetLastErrorString(), L"");
    EXPECT_TRUE(control.GetRedrawFlag());
}

// A new control is not dirty, and a put of src makes it so; the integer 5 put to
// AutoUpdateImageList reads back as true.
TEST(SmallProperties, AreStoredAndMarkTheControlModified) {
    ViewerControl viewer;
    IDispatch* dispatch = viewer.Dispatch();
    IPersistStreamInit* persist = viewer.Query<IPersistStreamInit>(IID_IPersistStreamInit);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);

    ASSERT_EQ(Put(dispatch, 1, ScopedVariant::Text(L"image.jpg")), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ScopedVariant src;
    ASSERT_EQ(Get(dispatch, 1, &src), S_OK);
    EXPECT_EQ(BstrToString(src.bstrVal), L"image.jpg");

    ASSERT_EQ(Put(dispatch, 3, ScopedVariant::I4(5)), S_OK);
    ScopedVariant autoUpdate;
    ASSERT_EQ(Get(dispatch, 3, &autoUpdate), S_OK);
    EXPECT_EQ(autoUpdate.boolVal, VARIANT_TRUE);
    EXPECT_NE(viewer.Control().GetAutoUpdateImageList(), 0);

    ASSERT_EQ(Put(dispatch, 4, ScopedVariant::Bool(false)), S_OK);
    ScopedVariant compass;
    ASSERT_EQ(Get(dispatch, 4, &compass), S_OK);
    EXPECT_EQ(compass.boolVal, VARIANT_FALSE);
    EXPECT_EQ(viewer.Control().GetDisplayCompass(), 0);
    persist->Release();
}

// The call itself succeeds while the method answers E_FAIL, and neither by-reference argument is
// written: name keeps its text and key stays null.
TEST(SmallProperties, DeprecatedThumbnailFailsAndLeavesItsArguments) {
    ViewerControl viewer;
    BSTR name = SysAllocString(L"name");
    BSTR key = nullptr;
    ScopedVariant result;
    ASSERT_EQ(Call(viewer.Dispatch(), 24,
                   {ScopedVariant::Ref(VT_BSTR, &name), ScopedVariant::Ref(VT_BSTR, &key),
                    ScopedVariant::R8(1.0)},
                   &result),
              S_OK);
    EXPECT_EQ(result.lVal, E_FAIL);
    EXPECT_EQ(BstrToString(name), L"name");
    EXPECT_EQ(key, nullptr);
    SysFreeString(name);
}
