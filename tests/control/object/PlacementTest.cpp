// The control's window placed by the container: it keeps the whole position and shows the clip.
#include "control/object/QuorvantelViewerCtrl.h"
#include "host/headless/HeadlessHost.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

namespace {

TEST(Placement, ASmallerClipKeepsTheFullSizeAndShowsOnlyTheClip) {
    headless::HeadlessHost host;
    test_support::ViewerControl viewer;
    CQuorvantelViewerCtrl& control = viewer.Control();
    // The control's window is created as a child of the headless host's window.
    HWND window =
        host.CreateChild(COleControl::WindowClassName(), static_cast<COleControl*>(&control));
    ASSERT_NE(window, nullptr);
    const RECT position{10, 20, 210, 170};
    const RECT clip{30, 40, 110, 100};
    // The position is 200 by 150 at (10, 20). The clip, taken relative to that position, becomes
    // the region (20, 20)-(100, 80): for example 30 - 10 = 20 and 110 - 10 = 100.
    ASSERT_TRUE(control.OnSetObjectRects(&position, &clip));

    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 150);
    RECT visible{};
    ASSERT_EQ(GetWindowRgnBox(window, &visible), SIMPLEREGION);
    EXPECT_EQ(visible.left, 20);
    EXPECT_EQ(visible.top, 20);
    EXPECT_EQ(visible.right, 100);
    EXPECT_EQ(visible.bottom, 80);

    // Without a clip (or with an empty one) the whole position is visible.
    const RECT empty{5, 5, 5, 5};
    // With a null clip or a zero-area clip, the region covers the whole client area.
    for (const RECT* none : {static_cast<const RECT*>(nullptr), &empty}) {
        ASSERT_TRUE(control.OnSetObjectRects(&position, none));
        ASSERT_EQ(GetWindowRgnBox(window, &visible), SIMPLEREGION);
        EXPECT_EQ(visible.left, 0);
        EXPECT_EQ(visible.top, 0);
        EXPECT_EQ(visible.right, 200);
        EXPECT_EQ(visible.bottom, 150);
    }
    // A null position is refused.
    EXPECT_FALSE(control.OnSetObjectRects(nullptr, &clip));
}

TEST(Placement, WithoutAWindowOnlyThePositionIsKept) {
    test_support::ViewerControl viewer;
    const RECT position{0, 0, 120, 80};
    // Without a window there is nothing to move or clip, and the call still succeeds.
    EXPECT_TRUE(viewer.Control().OnSetObjectRects(&position, nullptr));
}

// A container that knows only the control's interfaces shows it through IOleInPlaceObject.
TEST(Placement, InPlaceActivationMakesPlacesAndDestroysTheWindow) {
    headless::HeadlessHost host;
    test_support::ViewerControl viewer;
    IOleInPlaceObject* inPlace = viewer.Query<IOleInPlaceObject>(IID_IOleInPlaceObject);
    ASSERT_NE(inPlace, nullptr);
    HWND window = nullptr;
    // Before activation there is no window: GetWindow fails and leaves the output null.
    EXPECT_EQ(inPlace->GetWindow(&window), E_FAIL);
    EXPECT_EQ(window, nullptr);
    const RECT position{10, 20, 210, 170};
    // A missing parent window or a missing position is refused before any window is made.
    EXPECT_EQ(inPlace->InPlaceActivate(nullptr, &position), E_INVALIDARG);
    EXPECT_EQ(inPlace->InPlaceActivate(host.HostWindow(), nullptr), E_INVALIDARG);
    ASSERT_EQ(inPlace->InPlaceActivate(host.HostWindow(), &position), S_OK);
    ASSERT_EQ(inPlace->GetWindow(&window), S_OK);
    EXPECT_EQ(window, viewer.Control().GetSafeHwnd());
    EXPECT_EQ(GetParent(window), host.HostWindow());
    // A second activation while active is refused.
    EXPECT_EQ(inPlace->InPlaceActivate(host.HostWindow(), &position), E_UNEXPECTED);
    POINT origin{0, 0};
    // The window's client origin, mapped into the host, lands at the position's top-left (10, 20).
    MapWindowPoints(window, host.HostWindow(), &origin, 1);
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 20);

    const RECT moved{0, 0, 120, 80};
    ASSERT_EQ(inPlace->SetObjectRects(&moved, nullptr), S_OK);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 120);
    EXPECT_EQ(client.bottom, 80);
    // Through the interface, a null position answers E_INVALIDARG rather than FALSE.
    EXPECT_EQ(inPlace->SetObjectRects(nullptr, nullptr), E_INVALIDARG);

    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(inPlace->GetWindow(&window), E_FAIL);
    // Deactivating with no window still answers S_OK.
    EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    inPlace->Release();
}

} // namespace
