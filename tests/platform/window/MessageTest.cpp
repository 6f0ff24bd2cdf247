// Window lifetime and messages: creation order and refusal, destruction, re-entrant sends,
// exceptions from window procedures, coordinates, and calls on handles that are no windows.
#include "WindowFixture.h"

#include <climits>
#include <stdexcept>

namespace {

using MessageTest = WindowTest;

// Create takes width, height, parent, then x and y, so x is 7; the WM_CREATE handler copies the
// CREATESTRUCTW because lParam points at it only while that message is handled.
TEST_F(MessageTest, CreationSendsCreateThenOneSize) {
    windowtest::TestWindow recorder;
    CREATESTRUCTW seen{};
    recorder.handler = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CREATE)
            seen = *reinterpret_cast<CREATESTRUCTW*>(lParam);
        return std::nullopt;
    };
    HWND window = recorder.Create(400, 300, nullptr, 7, 9);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(recorder.Sequence({WM_CREATE, WM_SIZE}), (std::vector<UINT>{WM_CREATE, WM_SIZE}));
    const auto size = recorder.Of({WM_SIZE})[0];
    EXPECT_EQ(size.wParam, SIZE_RESTORED);
    // MAKELPARAM packs the client width in the low word and the height in the high word, here 400
    // and 300.
    EXPECT_EQ(size.lParam, MAKELPARAM(400, 300));
    EXPECT_EQ(seen.lpCreateParams, &recorder);
    EXPECT_EQ(seen.cx, 400);
    EXPECT_EQ(seen.cy, 300);
    EXPECT_EQ(seen.x, 7);
    DestroyWindow(window);
}

// Answering -1 to WM_CREATE makes creation fail: Create returns null, WM_DESTROY still arrives,
// and WM_SIZE never does.
TEST_F(MessageTest, AnswerMinusOneToCreateAbortsTheWindow) {
    windowtest::TestWindow recorder;
    recorder.handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CREATE)
            return -1;
        return std::nullopt;
    };
    HWND window = recorder.Create(100, 100);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(recorder.Sequence({WM_CREATE, WM_SIZE, WM_DESTROY}),
              (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    EXPECT_EQ(Pump(), 0); // nothing left to paint
}

TEST_F(MessageTest, DestroyingAParentDestroysItsChildrenAfterIt) {
    auto& parent = Make(200, 200);
    auto& child = Make(50, 50, parent.window, 10, 10);
    // Set from inside the child's WM_DESTROY handler, so it records whether the child handle was
    // still a window while being destroyed.
    bool aliveDuringDestroy = false;
    child.handler = [&](HWND window, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY)
            aliveDuringDestroy = IsWindow(window) != FALSE;
        return std::nullopt;
    };
    EXPECT_EQ(GetParent(child.window), parent.window);
    ASSERT_TRUE(DestroyWindow(parent.window));
    EXPECT_TRUE(aliveDuringDestroy);
    EXPECT_FALSE(IsWindow(parent.window));
    EXPECT_FALSE(IsWindow(child.window));
    EXPECT_EQ(parent.Count(WM_DESTROY), 1u);
    EXPECT_EQ(child.Count(WM_DESTROY), 1u);
    EXPECT_FALSE(DestroyWindow(parent.window));
}

TEST_F(MessageTest, AHandlerMaySendToItsOwnWindow) {
    auto& recorder = Make(100, 100);
    int depth = 0;
    int deepest = 0;
    // Each WM_USER with wParam n sends n - 1 to the same window before answering, so sending 3
    // answers 3 + 2 + 1 + 0 = 6 at a nesting depth of four, and all four sends are logged.
    recorder.handler = [&](HWND window, UINT message, WPARAM wParam,
                           LPARAM) -> std::optional<LRESULT> {
        if (message != WM_USER)
            return std::nullopt;
        ++depth;
        deepest = std::max(deepest, depth);
        LRESULT answer = static_cast<LRESULT>(wParam);
        if (wParam > 0)
            answer += SendMessageW(window, WM_USER, wParam - 1, 0);
        --depth;
        return answer;
    };
    EXPECT_EQ(SendMessageW(recorder.window, WM_USER, 3, 0), 3 + 2 + 1 + 0);
    EXPECT_EQ(deepest, 4);
    EXPECT_EQ(recorder.Count(WM_USER), 4u);
}

TEST_F(MessageTest, AThrowingProcedureIsReportedAndTheNextMessageArrives) {
    auto& recorder = Make(100, 100);
    // A std::exception thrown here is reported to the fixture's failures as the message number and
    // its what() text, anything else as unknown exception, and the sent message answers 0.
    recorder.handler = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_USER && wParam == 1)
            throw std::runtime_error("broken handler");
        if (message == WM_USER && wParam == 2)
            throw 42;
        if (message == WM_USER)
            return 7;
        return std::nullopt;
    };
    EXPECT_EQ(SendMessageW(recorder.window, WM_USER, 1, 0), 0);
    PostMessageW(recorder.window, WM_USER, 2, 0);
    PostMessageW(recorder.window, WM_USER, 3, 0);
    EXPECT_EQ(Pump(), 3); // two posted messages and the first paint
    const std::string message = std::to_string(WM_USER);
    EXPECT_EQ(failures, (std::vector<std::string>{message + ": broken handler",
                                                  message + ": unknown exception"}));
    // The procedure still works after both throws: a plain WM_USER answers 7, and all four WM_USER
    // messages, throwing or not, are counted.
    EXPECT_EQ(SendMessageW(recorder.window, WM_USER, 3, 0), 7);
    EXPECT_EQ(recorder.Count(WM_USER), 4u);
}

TEST_F(MessageTest, CoordinatesMapBetweenClientAndScreen) {
    auto& parent = Make(300, 200); // at (100, 50)
    auto& child = Make(100, 80, parent.window, 20, 30);
    RECT rect{};
    GetWindowRect(child.window, &rect);
    // Window rectangles are in screen coordinates: the parent's origin (100, 50) plus the child's
    // offset (20, 30) gives (120, 80), and the size 100 by 80 gives (220, 160).
    EXPECT_EQ(rect, (RECT{120, 80, 220, 160}));
    GetClientRect(child.window, &rect);
    EXPECT_EQ(rect, (RECT{0, 0, 100, 80}));
    POINT point{5, -7};
    // The client point (5, -7) becomes (125, 73) on the screen, then (25, 23) relative to the
    // parent's client origin at (100, 50).
    ClientToScreen(child.window, &point);
    EXPECT_EQ(point.x, 125);
    EXPECT_EQ(point.y, 73);
    ScreenToClient(parent.window, &point);
    EXPECT_EQ(point.x, 25);
    EXPECT_EQ(point.y, 23);
    POINT points[2] = {{0, 0}, {10, 10}};
    // A null target means the screen; the answer packs the horizontal shift 120 in its low word
    // and the vertical shift 80 in its high word, while (10, 10) becomes (130, 90).
    const int offsets = MapWindowPoints(child.window, nullptr, points, 2);
    EXPECT_EQ(points[1].x, 130);
    EXPECT_EQ(points[1].y, 90);
    EXPECT_EQ(LOWORD(static_cast<UINT_PTR>(offsets)), 120);
    EXPECT_EQ(HIWORD(static_cast<UINT_PTR>(offsets)), 80);
    // Moving the parent moves the child on the screen.
    MoveWindow(parent.window, 0, 0, 300, 200, FALSE);
    GetWindowRect(child.window, &rect);
    EXPECT_EQ(rect.left, 20);

    // Far coordinates are computed in 64 bits and clamped, never wrapped.
    EXPECT_FALSE(MoveWindow(parent.window, INT_MAX - 5, 0, 10, 10, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Here the right edge is exactly INT_MAX, so the move is accepted; the child then starts at
    // INT_MAX - 280 and INT_MIN + 30 on the screen.
    ASSERT_TRUE(MoveWindow(parent.window, INT_MAX - 300, INT_MIN, 300, 200, FALSE));
    point = POINT{INT_MAX, INT_MIN};
    // Adding the child's origin pushes both coordinates past the int range, so they clamp to
    // INT_MAX and INT_MIN instead of wrapping to the other sign.
    ClientToScreen(child.window, &point);
    EXPECT_EQ(point.x, INT_MAX);
    EXPECT_EQ(point.y, INT_MIN);
    point = POINT{INT_MIN, INT_MAX};
    ScreenToClient(child.window, &point);
    EXPECT_EQ(point.x, INT_MIN);
    EXPECT_EQ(point.y, INT_MAX);
}

TEST_F(MessageTest, WindowRegionsAreTakenAndReported) {
    auto& recorder = Make(100, 100);
    RECT box{};
    EXPECT_EQ(GetWindowRgnBox(recorder.window, &box), NULLREGION);
    const RECT clip{50, 40, 10, 20}; // not normalised
    HRGN region = CreateRectRgnIndirect(&clip);
    ASSERT_NE(SetWindowRgn(recorder.window, region, TRUE), 0);
    EXPECT_EQ(GetWindowRgnBox(recorder.window, &box), SIMPLEREGION);
    // The region keeps its rectangle normalised, so the box reads back with left and top as the
    // smaller coordinates.
    EXPECT_EQ(box, (RECT{10, 20, 50, 40}));
    EXPECT_EQ(GetObjectType(region), 0u); // the window took it
    // Passing the handle the window already took is refused with 0.
    EXPECT_EQ(SetWindowRgn(recorder.window, region, TRUE), 0);
    ASSERT_NE(SetWindowRgn(recorder.window, nullptr, TRUE), 0);
    EXPECT_EQ(GetWindowRgnBox(recorder.window, &box), NULLREGION);
}

TEST_F(MessageTest, CallsOnHandlesThatAreNoWindowsFailAndTouchNothing) {
    auto& recorder = Make(100, 100);
    HWND destroyed = Make(10, 10).window;
    DestroyWindow(destroyed);
    HWND foreign = reinterpret_cast<HWND>(CreateSolidBrush(0)); // a GDI object
    const SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 10, 0, 0, 0};
    // Three kinds of non-window: the null handle, a handle destroyed above, and a brush handle
    // cast to HWND.
    for (HWND window : {static_cast<HWND>(nullptr), destroyed, foreign}) {
        SCOPED_TRACE(::testing::Message() << window);
        RECT rect{1, 2, 3, 4};
        POINT point{5, 6};
        PAINTSTRUCT paint{};
        // Clearing the last error first proves that GetClientRect itself set
        // ERROR_INVALID_WINDOW_HANDLE.
        SetLastError(0);
        EXPECT_FALSE(GetClientRect(window, &rect));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        // Failed calls leave their output untouched: rect and point keep the values they had
        // before.
        EXPECT_EQ(rect, (RECT{1, 2, 3, 4}));
        EXPECT_FALSE(GetWindowRect(window, &rect));
        EXPECT_FALSE(ScreenToClient(window, &point));
        EXPECT_EQ(point.x, 5);
        EXPECT_FALSE(MoveWindow(window, 0, 0, 10, 10, TRUE));
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
        EXPECT_FALSE(InvalidateRect(window, nullptr, TRUE));
        EXPECT_FALSE(UpdateWindow(window));
        EXPECT_EQ(BeginPaint(window, &paint), nullptr);
        EXPECT_FALSE(ScrollWindow(window, 1, 1, nullptr, nullptr));
        EXPECT_EQ(SetScrollInfo(window, SB_HORZ, &info, TRUE), 0);
        EXPECT_EQ(SetScrollPos(window, SB_HORZ, 5, TRUE), 0);
        EXPECT_EQ(GetScrollLimit(window, SB_HORZ), 0);
        EXPECT_FALSE(ShowScrollBar(window, SB_BOTH, TRUE));
        EXPECT_EQ(SetCapture(window), nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(SetClassLongW(window, GCL_HCURSOR, 0), 0u);
        // The null handle is skipped here because asking for a DC of the null window gives the
        // screen's, as checked below.
        if (window) {
            EXPECT_EQ(GetDCEx(window, nullptr, DCX_CACHE), nullptr);
        }
        EXPECT_EQ(platform::UpdateRegionRects(window).size(), 0u);
    }
    // GetDC of the null window is the screen's, as before.
    HDC screen = GetDC(nullptr);
    EXPECT_NE(screen, nullptr);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetDC(foreign), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    DeleteObject(reinterpret_cast<HGDIOBJ>(foreign));
    // A bar that is no bar of a window.
    EXPECT_EQ(SetScrollPos(recorder.window, SB_CTL, 5, TRUE), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A class that does not exist; a child without parent.
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    EXPECT_EQ(CreateWindowExW(0, windowtest::TestWindow::ClassName(), L"", WS_CHILD, 0, 0, 10, 10,
                              nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // The recorder window still exists, so its class cannot be unregistered; TearDown destroys the
    // windows afterwards.
    EXPECT_EQ(UnregisterClassW(windowtest::TestWindow::ClassName(), nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
}

} // namespace
