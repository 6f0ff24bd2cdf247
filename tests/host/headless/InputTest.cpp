// Input through the headless host: double-clicks on the virtual clock, capture, key flags, keys,
// the wheel, scroll-bar actions, capture loss and resizes.
#include "HostFixture.h"

#include <stdexcept>

namespace {

using InputTest = HostTest;

TEST_F(InputTest, TwoClicksInTimeAndPlaceAreADoubleClick) {
    struct Case {
        const char* name;
        DWORD delay;
        POINT second;
        std::vector<UINT> expected;
    };
    const std::vector<UINT> dbl{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    const std::vector<UINT> two{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP};
    // 500 ms still pairs the clicks and 501 ms does not; an offset of 2 pixels on each axis still
    // pairs them, and 3 pixels on x does not.
    const Case cases[] = {
        {"quick", 100, {50, 60}, dbl},
        {"at the time limit", 500, {50, 60}, dbl},
        {"slow", 501, {50, 60}, two},
        {"within two pixels", 100, {52, 58}, dbl},
        {"three pixels away", 100, {53, 60}, two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.log.clear();
        host->Advance(10000); // forget earlier clicks
        host->Click({50, 60});
        host->Advance(c.delay);
        host->Click(c.second);
        EXPECT_EQ(Buttons(), c.expected);
    }
    // A third quick click starts again with a press.
    recorder.log.clear();
    host->Advance(10000);
    for (int i = 0; i < 3; ++i) {
        host->Click({10, 10});
        host->Advance(50);
    }
    // Of three clicks 50 ms apart, the third follows a double-click and arrives as a plain press.
    EXPECT_EQ(Buttons(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                            WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// A press that no window receives comes between: the next press at the first one's point is a
// press again.
TEST_F(InputTest, APressNoWindowReceivesEndsADoubleClick) {
    // Each point lies outside the 400 x 300 child: to the left, beyond the bottom right, and
    // above.
    for (const POINT elsewhere : {POINT{-300, 60}, POINT{900, 700}, POINT{52, -10}}) {
        SCOPED_TRACE(elsewhere.x);
        recorder.log.clear();
        host->Advance(10000);
        host->Click({50, 60});
        host->Click(elsewhere);
        host->Click({50, 60});
        EXPECT_EQ(Buttons(),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    }
}

TEST_F(InputTest, CapturedMovesOutsideArriveInClientCoordinates) {
    // Capture is taken on the press and dropped on the release, so moves outside the child still
    // reach it.
    recorder.handler = [](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN)
            SetCapture(window);
        if (message == WM_LBUTTONUP)
            ReleaseCapture();
        return std::nullopt;
    };
    host->MouseMove({-30, 10}); // outside and not captured: nobody receives it
    EXPECT_EQ(recorder.Count(WM_MOUSEMOVE), 0u);
    host->MouseDown({20, 30});
    EXPECT_EQ(GetCapture(), child);
    host->MouseMove({-30, 410});
    host->MouseUp({-40, -5});
    const auto moves = recorder.Of({WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -30);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 410);
    // The captured move keeps its coordinates relative to the client, unclipped and negative where
    // they fall outside, and it carries MK_LBUTTON.
    EXPECT_EQ(moves[0].wParam & MK_LBUTTON, MK_LBUTTON);
    const auto up = recorder.Of({WM_LBUTTONUP});
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(up[0].lParam), -40);
    EXPECT_EQ(GET_Y_LPARAM(up[0].lParam), -5);
    // The button-up no longer reports the left button as held.
    EXPECT_EQ(up[0].wParam & MK_LBUTTON, 0u);
    const auto changed = recorder.Of({WM_CAPTURECHANGED});
    ASSERT_EQ(changed.size(), 1u);
    // An lParam of 0 means the capture went to no window, because ReleaseCapture ended it.
    EXPECT_EQ(changed[0].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, ADragBeyondTheEdgeScrollsAndPaintsInsideTheMove) {
    // A horizontal range of 0..999 with a page of 400 leaves room for three 10-unit scrolls.
    const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 999, 400, 0, 0};
    SetScrollInfo(child, SB_HORZ, &info, TRUE);
    bool inMove = false;
    int paintsInsideMove = 0;
    // Each move at or past x 400 with the button held scrolls 10 right and paints at once through
    // UpdateWindow; inMove marks paints that happen inside the move's handler.
    recorder.handler = [&](HWND window, UINT message, WPARAM wParam,
                           LPARAM lParam) -> std::optional<LRESULT> {
        switch (message) {
        case WM_LBUTTONDOWN:
            SetCapture(window);
            return 0;
        case WM_MOUSEMOVE:
            inMove = true;
            if ((wParam & MK_LBUTTON) && GET_X_LPARAM(lParam) >= 400)
                SendMessageW(window, WM_HSCROLL, SB_LINERIGHT, 0);
            inMove = false;
            return 0;
        case WM_HSCROLL:
            if (ScrollCodeOf(wParam) == SB_LINERIGHT) {
                const int before =
                    SetScrollPos(window, SB_HORZ, GetScrollPos(window, SB_HORZ) + 10, TRUE);
                // SetScrollPos returns the old position, so before minus new is the pixel shift,
                // -10 for each scroll right.
                ScrollWindow(window, before - GetScrollPos(window, SB_HORZ), 0, nullptr, nullptr);
                UpdateWindow(window);
            }
            return 0;
        case WM_PAINT:
            paintsInsideMove += inMove ? 1 : 0;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    };
    host->Drag({390, 100}, {420, 100}, 3);
    EXPECT_EQ(GetScrollPos(child, SB_HORZ), 30); // the moves to 400, 410 and 420 scrolled
    // Each of the three scrolls painted synchronously while its move was still being handled.
    EXPECT_EQ(paintsInsideMove, 3);
    EXPECT_EQ(recorder.Count(WM_HSCROLL), 3u);
    // No invalid area is left, because every scroll was painted straight away.
    EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
    ReleaseCapture();
}

TEST_F(InputTest, TheHostTakesTheCaptureAway) {
    SetCapture(child);
    host->TakeCapture();
    const auto changed = recorder.Of({WM_CAPTURECHANGED});
    ASSERT_EQ(changed.size(), 1u);
    // The child's WM_CAPTURECHANGED names the host window in lParam as the new owner.
    EXPECT_EQ(reinterpret_cast<HWND>(changed[0].lParam), host->HostWindow());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, MouseFlagsFollowTheKeyStateTable) {
    SHORT shiftDuringPress = 0;
    recorder.handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN)
            shiftDuringPress = GetKeyState(VK_SHIFT);
        return std::nullopt;
    };
    host->MouseDown({5, 5}, MK_SHIFT | MK_CONTROL);
    host->MouseMove({6, 6});
    host->KeyDown(VK_CONTROL);
    host->MouseUp({6, 6});
    host->KeyUp(VK_CONTROL);
    // MK_SHIFT and MK_CONTROL hold those keys down only during the press: GetKeyState has its sign
    // bit set then and clear afterwards.
    EXPECT_LT(shiftDuringPress, 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0); // released after the press
    const auto buttons = recorder.Of({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP});
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(buttons[1].wParam, MK_LBUTTON);
    // The move carries only the held button; the release carries no button, but MK_CONTROL, from
    // the separate KeyDown.
    EXPECT_EQ(buttons[2].wParam, MK_CONTROL);
}

TEST_F(InputTest, KeysGoToTheFocusWindowWithTheRepeatBit) {
    host->KeyPress(VK_HOME); // nothing has the focus yet
    EXPECT_EQ(recorder.Count(WM_KEYDOWN), 0u);
    host->Click({1, 1}); // a click gives the focus
    EXPECT_EQ(GetFocus(), child);
    SHORT stateWhileDown = 0;
    recorder.handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_KEYDOWN)
            stateWhileDown = GetKeyState(VK_NEXT);
        return std::nullopt;
    };
    // A count of 2 gives three WM_KEYDOWN messages: the first press and two repeats.
    host->KeyDown(VK_NEXT, 2);
    const auto keys = recorder.Of({WM_KEYDOWN});
    ASSERT_EQ(keys.size(), 3u);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].wParam, static_cast<WPARAM>(VK_NEXT));
        EXPECT_EQ(LOWORD(static_cast<UINT_PTR>(keys[i].lParam)), 1); // repeat count
        const WORD flags = HIWORD(static_cast<UINT_PTR>(keys[i].lParam));
        // Every message carries a repeat count of 1, and only the repeats have KF_REPEAT set.
        EXPECT_EQ((flags & KF_REPEAT) != 0, i > 0) << i;
    }
    // The high bit of GetKeyState shows the key as down while its WM_KEYDOWN is handled.
    EXPECT_EQ(stateWhileDown & 0x8000, 0x8000);
    host->KeyUp(VK_NEXT);
    EXPECT_EQ(GetKeyState(VK_NEXT) & 0x8000, 0);
    EXPECT_EQ(VkKeyScanW(L'v'), 'V');
    EXPECT_EQ(VkKeyScanW(L'V'), 0x100 | 'V');
    // VkKeyScanW puts the shift state in the high byte, where 0x100 means Shift: 'V' needs Shift,
    // and '+' is Shift with key 0xBB. A character that no key types gives -1.
    EXPECT_EQ(VkKeyScanW(L'+'), 0x100 | 0xBB);
    EXPECT_EQ(VkKeyScanW(L'\x263A'), -1);
}

TEST_F(InputTest, TheWheelGoesToTheFocusWithASignedDeltaAndAScreenPoint) {
    host->Click({1, 1});
    // Negative deltas pass through signed; the click first gives the child the focus that receives
    // the wheel.
    host->Wheel(-240, {30, 40}, MK_SHIFT);
    const auto wheels = recorder.Of({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wParam), MK_SHIFT);
    // The point is in screen coordinates: (30, 40) plus the host's origin (100, 50) gives (130,
    // 90).
    EXPECT_EQ(GET_X_LPARAM(wheels[0].lParam), 130); // the host sits at (100, 50)
    EXPECT_EQ(GET_Y_LPARAM(wheels[0].lParam), 90);
}

TEST_F(InputTest, ScrollBarActionsEndWithEndScroll) {
    host->ScrollAction(SB_VERT, SB_LINEDOWN);
    // ScrollAction sends its code and then SB_ENDSCROLL. DragThumb sends SB_THUMBTRACK for each
    // point, then SB_THUMBPOSITION with the last point, then SB_ENDSCROLL.
    host->DragThumb(SB_HORZ, {100000, 250});
    std::vector<std::pair<UINT, int>> codes;
    std::vector<int> positions;
    for (const auto& r : recorder.Of({WM_HSCROLL, WM_VSCROLL})) {
        codes.emplace_back(r.message, ScrollCodeOf(r.wParam));
        positions.push_back(ScrollPositionOf(r.wParam));
        EXPECT_EQ(r.lParam, 0); // the window's own bar
    }
    const std::vector<std::pair<UINT, int>> expected{
        {WM_VSCROLL, SB_LINEDOWN},   {WM_VSCROLL, SB_ENDSCROLL},     {WM_HSCROLL, SB_THUMBTRACK},
        {WM_HSCROLL, SB_THUMBTRACK}, {WM_HSCROLL, SB_THUMBPOSITION}, {WM_HSCROLL, SB_ENDSCROLL}};
    EXPECT_EQ(codes, expected);
    // The first track position, 100000, lies beyond any range and still arrives unclamped; the
    // final position, 250, comes with SB_THUMBPOSITION.
    EXPECT_EQ(positions[2], 100000);
    EXPECT_EQ(positions[4], 250);
}

TEST_F(InputTest, ResizingTheHostResizesTheChildWithOneSize) {
    // The resize sends one WM_SIZE with the new client size packed as low width and high height,
    // and it changes both the client rectangle and the snapshot width.
    host->Resize(250, 120);
    const auto sizes = recorder.Of({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(250, 120));
    RECT client{};
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 250);
    EXPECT_EQ(host->Snapshot().width, 250);
}

TEST_F(InputTest, AFailingHandlerIsReportedAndInputGoesOn) {
    recorder.handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN)
            throw std::runtime_error("press failed");
        return std::nullopt;
    };
    // The host catches the exception from the press handler, records its message, text and window
    // in Failures, and still delivers the release.
    host->Click({3, 3});
    ASSERT_EQ(host->Failures().size(), 1u);
    EXPECT_EQ(host->Failures()[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(host->Failures()[0].what, "press failed");
    EXPECT_EQ(host->Failures()[0].window, child);
    EXPECT_EQ(recorder.Count(WM_LBUTTONUP), 1u);
}

TEST_F(InputTest, CursorsAreIdsAndTheClassCursorIsShared) {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1000);
    // Until the id is registered, the load fails with ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(205)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    ASSERT_TRUE(platform::AddCursorResource(module, 205));
    HCURSOR distance = LoadCursorW(module, MAKEINTRESOURCEW(205));
    ASSERT_NE(distance, nullptr);
    // Repeated loads of one id return the same handle, which CursorResourceId maps back to 205;
    // the stock arrow reports 32512.
    EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(205)), distance);
    EXPECT_EQ(platform::CursorResourceId(distance), 205);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(platform::CursorResourceId(arrow), 32512);

    // A second window of the class shares the class cursor.
    windowtest::TestWindow other;
    other.Create(10, 10, host->HostWindow(), 500, 500);
    // GCL_HCURSOR belongs to the class, so setting it through the other window changes what child
    // reads too.
    SetClassLongW(other.window, GCL_HCURSOR,
                  static_cast<LONG>(reinterpret_cast<UINT_PTR>(distance)));
    EXPECT_EQ(GetClassLongW(child, GCL_HCURSOR),
              static_cast<DWORD>(reinterpret_cast<UINT_PTR>(distance)));
    host->MouseMove({40, 40}); // WM_SETCURSOR shows the class cursor
    EXPECT_EQ(recorder.Count(WM_SETCURSOR), 1u);
    EXPECT_EQ(platform::CursorResourceId(host->ShownCursor()), 205);
    // The wait cursor, 32514, replaces the class cursor at the next move. EndWaitCursor restores
    // the class cursor at once, without a move.
    platform::BeginWaitCursor();
    host->MouseMove({41, 40});
    EXPECT_EQ(platform::CursorResourceId(host->ShownCursor()), 32514);
    platform::EndWaitCursor();
    EXPECT_EQ(platform::CursorResourceId(host->ShownCursor()), 205);
    // The class cursor stays set beyond this window, so it is put back to the arrow before the
    // test ends.
    SetClassLongW(child, GCL_HCURSOR, static_cast<LONG>(reinterpret_cast<UINT_PTR>(arrow)));
    DestroyWindow(other.window);
}

} // namespace
