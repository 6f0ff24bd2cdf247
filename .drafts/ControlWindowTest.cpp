// The control in a window of the headless host: creation, scroll area, placement, redraw and
// the saved scroll position.
#include "host/headless/HeadlessHost.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

using test_support::ViewerControl;

namespace {

// Same create parameter as CreateControlWindow, so ControlWindowProcedure attaches the control on
// WM_CREATE.
HWND CreateIn(headless::HeadlessHost& host, ViewerControl& viewer) {
    return host.CreateChild(COleControl::WindowClassName(),
                            static_cast<COleControl*>(&viewer.Control()));
}

} // namespace

TEST(ControlWindow, CreationSetsTheScrollAreaToFourTimesTheExtent) {
    headless::HeadlessHost host; // 400 x 300, bars of 0 pixels
    ViewerControl viewer;
    HWND window = CreateIn(host, viewer);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(viewer.Control().GetSafeHwnd(), window);

    // Extent 500 x 350: a scroll area of 2000 x 1400 over a client of 400 x 300.
    int min = -1, max = -1;
    ASSERT_TRUE(GetScrollRange(window, SB_HORZ, &min, &max));
    EXPECT_EQ(min, 0);
    // SetBar sets nMax to the total less one: 2000 - 1 = 1999.
    EXPECT_EQ(max, 1999);
    // The thumb's last position is the 2000 total less the 400-pixel page.
    EXPECT_EQ(GetScrollLimit(window, SB_HORZ), 1600);
    ASSERT_TRUE(GetScrollRange(window, SB_VERT, &min, &max));
    EXPECT_EQ(max, 1399);
    // 1400 total less the 300-pixel page.
    EXPECT_EQ(GetScrollLimit(window, SB_VERT), 1100);
    // The page is the total size divided by the page divisors, and the line is the page divided by
    // the line divisors.
    EXPECT_EQ(viewer.Control().GetPageSize(), (XYPair<int>{200, 140}));
    EXPECT_EQ(viewer.Control().GetLineSize(), (XYPair<int>{20, 14}));
}

TEST(ControlWindow, TheContainerActivatesItThroughTheObject) {
    headless::HeadlessHost host;
    ViewerControl viewer;
    IOleObject* object = viewer.Query<IOleObject>(IID_IOleObject);
    IOleInPlaceObject* inPlace = viewer.Query<IOleInPlaceObject>(IID_IOleInPlaceObject);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(inPlace, nullptr);
    HWND window = nullptr;
    // No window before activation: GetWindow gives null and E_FAIL.
    EXPECT_EQ(inPlace->GetWindow(&window), E_FAIL);
    const RECT position{0, 0, 300, 200};
    // DoVerb creates the window at the position and then records it through OnSetObjectRects.
    ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, host.HostWindow(), &position), S_OK);
    ASSERT_EQ(inPlace->GetWindow(&window), S_OK);
    RECT client{};
    GetClientRect(window, &client);
    // With 0-pixel bars, the client area equals the 300 x 200 position.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
    SIZE extent{};
    ASSERT_EQ(object->GetExtent(&extent), S_OK);
    // The extent stays 500 whatever size the window was given.
    EXPECT_EQ(extent.cx, 500);
    ASSERT_EQ(object->Close(), S_OK);
    EXPECT_FALSE(IsWindow(window));
    inPlace->Release();
    object->Release();
}

TEST(ControlWindow, APlacementWithASmallerClipKeepsTheFullSize) {
    headless::HeadlessHost host;
    ViewerControl viewer;
    HWND window = CreateIn(host, viewer);
    IOleInPlaceObject* inPlace = viewer.Query<IOleInPlaceObject>(IID_IOleInPlaceObject);
    const RECT position{10, 20, 210, 170};
    const RECT clip{30, 40, 110, 100};
    ASSERT_EQ(inPlace->SetObjectRects(&position, &clip), S_OK);

    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    RECT visible{};
    ASSERT_EQ(GetWindowRgnBox(window, &visible), SIMPLEREGION);
    // The clip, taken relative to the position's corner (10, 20): (30 - 10, 40 - 20) to (110 - 10,
    // 100 - 20) gives (20, 20) to (100, 80).
    EXPECT_EQ(visible.left, 20);
    EXPECT_EQ(visible.top, 20);
    EXPECT_EQ(visible.right, 100);
    EXPECT_EQ(visible.bottom, 80);

    // Without a clip the whole position is visible.
    ASSERT_EQ(inPlace->SetObjectRects(&position, nullptr), S_OK);
    ASSERT_EQ(GetWindowRgnBox(window, &visible), SIMPLEREGION);
    EXPECT_EQ(visible.right, 200);
    EXPECT_EQ(visible.bottom, 150);
    inPlace->Release();
}

TEST(ControlWindow, RedrawInvalidatesTheWindow) {
    headless::HeadlessHost host;
    ViewerControl viewer;
    HWND window = CreateIn(host, viewer);
    // Pumping handles the pending first paint, so the update region starts empty.
    host.Pump();
    ASSERT_TRUE(platform::UpdateRegionRects(window).empty());
    ASSERT_EQ(test_support::Call(viewer.Dispatch(), 59), S_OK);
    EXPECT_FALSE(platform::UpdateRegionRects(window).empty());
}

TEST(ControlWindow, SavingWritesTheBarsPositionsNotTheLoadedOnes) {
    headless::HeadlessHost host;
    ViewerControl viewer;
    IPersistPropertyBag* persist = viewer.Query<IPersistPropertyBag>(IID_IPersistPropertyBag);
    PropertyBag loaded;
    // Loaded before any window exists.
    loaded.Set(L"ScrollPosX", ScopedVariant::I4(300));
    loaded.Set(L"ScrollPosY", ScopedVariant::I4(120));
    ASSERT_EQ(persist->Load(&loaded, nullptr), S_OK);

    HWND window = CreateIn(host, viewer);
    SetScrollPos(window, SB_HORZ, 50, TRUE);
    // SetScrollPos keeps the position within the limit, 1400 - 300 = 1100.
    SetScrollPos(window, SB_VERT, 2000, TRUE); // clamped to 1100
    PropertyBag saved;
    // Save reads the bars' current positions, so 50 and 1100 replace the loaded 300 and 120.
    ASSERT_EQ(persist->Save(&saved, TRUE, TRUE), S_OK);
    EXPECT_EQ(saved.Find(L"ScrollPosX")->lVal, 50);
    EXPECT_EQ(saved.Find(L"ScrollPosY")->lVal, 1100);
    persist->Release();
}

TEST(ControlWindow, ReleasingTheControlDestroysItsWindow) {
    headless::HeadlessHost host;
    HWND window = nullptr;
    {
        ViewerControl viewer;
        window = CreateIn(host, viewer);
        ASSERT_TRUE(IsWindow(window));
    }
    // Destroying the control must also destroy its window; the pump then handles whatever is still
    // queued.
    EXPECT_FALSE(IsWindow(window));
    host.Pump();
}
