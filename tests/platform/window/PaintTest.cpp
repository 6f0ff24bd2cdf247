// The update region, the paint pump, UpdateWindow, BeginPaint, ScrollWindow and window device
// contexts over the window's own pixels.
#include "WindowFixture.h"

namespace {

using PaintTest = WindowTest;

// Window pixels are read as words with red in bits 16 to 23, as the red check after EndPaint
// shows, so white has all three colour bytes set.
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

platform::WindowPixels PixelsOf(HWND window) {
    platform::WindowPixels pixels;
    platform::ReadWindowPixels(window, pixels);
    return pixels;
}

std::uint32_t PixelAt(const platform::WindowPixels& pixels, int x, int y) {
    // Rows follow each other: pixel (x, y) sits at y * width + x, and x and y must lie inside the
    // window.
    return pixels.pixels[static_cast<std::size_t>(y) * pixels.width + x];
}

// Paints column x of the window in a colour of its own: (x, x, x) in blue, green, red order
// with y in red.
void PaintColumns(HWND window) {
    HDC dc = GetDC(window);
    RECT client{};
    GetClientRect(window, &client);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            SetPixel(dc, x, y, RGB(y % 256, x % 256, (x * 7) % 256));
    ReleaseDC(window, dc);
}

TEST_F(PaintTest, InvalidatingThenPumpingErasesAndPaintsOnce) {
    auto& recorder = Make(400, 300);
    Pump(); // the first paint of a new visible window
    EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
    recorder.log.clear();

    const RECT part{10, 20, 50, 60};
    ASSERT_TRUE(InvalidateRect(recorder.window, &part, TRUE));
    RECT update{};
    // FALSE asks only for the bounding rectangle, without erasing, so the region stays pending for
    // the pump.
    EXPECT_TRUE(GetUpdateRect(recorder.window, &update, FALSE));
    EXPECT_EQ(update, part);
    Pump();
    EXPECT_EQ(recorder.Count(WM_ERASEBKGND), 1u);
    EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
    // The paint validated the whole region, so nothing is reported any more.
    EXPECT_FALSE(GetUpdateRect(recorder.window, &update, FALSE));
    // Nothing is left to do.
    EXPECT_EQ(Pump(), 0);
    // Without erase only WM_PAINT arrives.
    recorder.log.clear();
    InvalidateRect(recorder.window, nullptr, FALSE);
    Pump();
    EXPECT_EQ(recorder.Sequence({WM_ERASEBKGND, WM_PAINT}), std::vector<UINT>{WM_PAINT});
}

TEST_F(PaintTest, QueuedMessagesComeBeforeThePaint) {
    auto& recorder = Make(100, 100);
    Pump();
    recorder.log.clear();
    InvalidateRect(recorder.window, nullptr, FALSE);
    PostMessageW(recorder.window, WM_USER, 1, 0);
    PostMessageW(recorder.window, WM_USER, 2, 0);
    // Posted messages are dispatched first and WM_PAINT only once the queue is empty, although the
    // invalidation came before the posts.
    Pump();
    EXPECT_EQ(recorder.Sequence({WM_USER, WM_PAINT}),
              (std::vector<UINT>{WM_USER, WM_USER, WM_PAINT}));
}

TEST_F(PaintTest, AHiddenWindowIsNotPaintedByThePump) {
    windowtest::TestWindow hidden;
    ASSERT_NE(hidden.Create(50, 50, nullptr, 0, 0, 0), nullptr);
    InvalidateRect(hidden.window, nullptr, TRUE);
    // The pump paints only visible windows, so a hidden window keeps its update region until
    // UpdateWindow asks directly.
    EXPECT_EQ(Pump(), 0);
    EXPECT_TRUE(GetUpdateRect(hidden.window, nullptr, FALSE));
    UpdateWindow(hidden.window); // asked for directly, it paints
    EXPECT_EQ(hidden.Count(WM_PAINT), 1u);
    DestroyWindow(hidden.window);
}

TEST_F(PaintTest, UpdateWindowPaintsInsideTheCall) {
    auto& recorder = Make(200, 100);
    Pump();
    recorder.log.clear();
    ASSERT_TRUE(UpdateWindow(recorder.window)); // valid: nothing to paint
    EXPECT_EQ(recorder.Count(WM_PAINT), 0u);
    InvalidateRect(recorder.window, nullptr, TRUE);
    ASSERT_TRUE(UpdateWindow(recorder.window));
    // WM_ERASEBKGND is logged after WM_PAINT because the erase happens inside BeginPaint, during
    // the WM_PAINT handling.
    EXPECT_EQ(recorder.Sequence({WM_PAINT, WM_ERASEBKGND}),
              (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND})); // BeginPaint erases
    EXPECT_EQ(Pump(), 0);
}

TEST_F(PaintTest, TheDefaultEraseFillsTheUpdateRegionWithTheClassBrush) {
    auto& recorder = Make(40, 30);
    Pump();
    HDC dc = GetDC(recorder.window);
    const RECT all{0, 0, 40, 30};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    DeleteObject(black);
    ReleaseDC(recorder.window, dc);
    const RECT part{5, 5, 10, 8};
    InvalidateRect(recorder.window, &part, TRUE);
    // Only the invalid rectangle {5, 5, 10, 8} is erased with the class brush, which leaves white;
    // right and bottom are exclusive, so (9, 7) is white while column 10 and column 4 stay black.
    Pump();
    const auto pixels = PixelsOf(recorder.window);
    EXPECT_EQ(PixelAt(pixels, 5, 5), kWhitePixel);
    EXPECT_EQ(PixelAt(pixels, 9, 7), kWhitePixel);
    EXPECT_EQ(PixelAt(pixels, 10, 7), 0u);
    EXPECT_EQ(PixelAt(pixels, 4, 5), 0u);
}

TEST_F(PaintTest, APaintHandlerThatNeverValidatesDoesNotLoopForever) {
    auto& recorder = Make(50, 50);
    recorder.handler = [](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_PAINT)
            return 0; // neither BeginPaint nor ValidateRect
        return std::nullopt;
    };
    // The window is still invalid, but the pump dispatches WM_PAINT once and returns 1 rather than
    // generating it again and again.
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
}

TEST_F(PaintTest, BeginPaintHandsOutTheRegionAndValidates) {
    auto& recorder = Make(100, 80);
    Pump();
    const RECT a{10, 10, 20, 20};
    const RECT b{50, 30, 60, 70};
    InvalidateRect(recorder.window, &a, FALSE);
    InvalidateRect(recorder.window, &b, FALSE);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(recorder.window, &paint);
    ASSERT_NE(dc, nullptr);
    // rcPaint is the bounding box of both invalid rectangles, and fErase is false because neither
    // asked for erasing.
    EXPECT_EQ(paint.rcPaint, (RECT{10, 10, 60, 70}));
    EXPECT_FALSE(paint.fErase);
    EXPECT_FALSE(GetUpdateRect(recorder.window, nullptr, FALSE));
    // SetPixel answers the colour actually set, which is exactly the requested red.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
    EXPECT_TRUE(EndPaint(recorder.window, &paint));
    EXPECT_EQ(PixelAt(PixelsOf(recorder.window), 0, 0), 0xFF0000u); // B, G, R: red
    EXPECT_EQ(GetObjectType(dc), 0u);                               // released
}

TEST_F(PaintTest, AnInvertingLineDrawnTwiceRestoresTheWindow) {
    auto& recorder = Make(120, 90);
    Pump();
    PaintColumns(recorder.window);
    const auto before = PixelsOf(recorder.window);
    for (int pass = 0; pass < 2; ++pass) {
        HDC dc = GetDC(recorder.window);
        SetViewportOrgEx(dc, -10, -5, nullptr); // a DC of its own state
        // R2_NOT inverts whatever lies under the pen, so a second identical pass restores every
        // pixel; each pass gets a fresh DC, so origin and mode are set again.
        const int previous = SetROP2(dc, R2_NOT);
        EXPECT_EQ(previous, R2_COPYPEN);
        MoveToEx(dc, 0, 20, nullptr);
        LineTo(dc, 300, 20); // leaves the client: clipped
        MoveToEx(dc, 100, 90, nullptr);
        LineTo(dc, 20, 15);
        ReleaseDC(recorder.window, dc);
        if (pass == 0) {
            const auto changed = PixelsOf(recorder.window);
            EXPECT_NE(changed.pixels, before.pixels);
            // Logical (30, 20) is the client pixel (20, 15).
            EXPECT_EQ(PixelAt(changed, 20, 15) & 0xFFFFFF, ~PixelAt(before, 20, 15) & 0xFFFFFF);
        }
    }
    EXPECT_EQ(PixelsOf(recorder.window).pixels, before.pixels);
    // A new DC starts with the default state again.
    HDC dc = GetDCEx(recorder.window, nullptr, DCX_CACHE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    POINT origin{1, 1};
    SetViewportOrgEx(dc, 0, 0, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(ReleaseDC(recorder.window, dc), 1);
}

TEST_F(PaintTest, ScrollWindowMovesThePixelsAndInvalidatesTheStrip) {
    auto& recorder = Make(100, 40);
    Pump();
    PaintColumns(recorder.window);
    const auto before = PixelsOf(recorder.window);
    ASSERT_TRUE(ScrollWindow(recorder.window, -10, 0, nullptr, nullptr));
    const auto after = PixelsOf(recorder.window);
    for (int y : {0, 17, 39})
        for (int x : {0, 1, 45, 89})
            EXPECT_EQ(PixelAt(after, x, y), PixelAt(before, x + 10, y)) << x << ", " << y;
    EXPECT_EQ(platform::UpdateRegionRects(recorder.window),
              std::vector<RECT>{(RECT{90, 0, 100, 40})});
    recorder.log.clear();
    Pump();
    // The scrolled-in strip is marked for erasing, so the pump sends one WM_ERASEBKGND.
    EXPECT_EQ(recorder.Count(WM_ERASEBKGND), 1u);

    // Downwards, with a pending invalid rectangle that moves with the pixels.
    const RECT pending{0, 0, 10, 5};
    InvalidateRect(recorder.window, &pending, FALSE);
    ScrollWindow(recorder.window, 0, 8, nullptr, nullptr);
    RECT update{};
    GetUpdateRect(recorder.window, &update, FALSE);
    // Scrolling down by 8 moves the pending {0, 0, 10, 5} to {0, 8, 10, 13} and adds the uncovered
    // strip {0, 0, 100, 8}; their bounding box is {0, 0, 100, 13}, held as two rectangles.
    EXPECT_EQ(update, (RECT{0, 0, 100, 13}));
    EXPECT_EQ(platform::UpdateRegionRects(recorder.window).size(), 2u);
}

TEST_F(PaintTest, ResizingKeepsThePixelsAndInvalidatesWhatIsUncovered) {
    auto& recorder = Make(50, 40);
    Pump();
    PaintColumns(recorder.window);
    const auto before = PixelsOf(recorder.window);
    recorder.log.clear();
    ASSERT_TRUE(MoveWindow(recorder.window, 100, 50, 70, 40, FALSE));
    EXPECT_EQ(recorder.Count(WM_SIZE), 1u);
    // Widening from 50 to 70 columns invalidates only the new strip, even though the repaint flag
    // is FALSE.
    EXPECT_EQ(platform::UpdateRegionRects(recorder.window),
              std::vector<RECT>{(RECT{50, 0, 70, 40})});
    const auto after = PixelsOf(recorder.window);
    EXPECT_EQ(after.width, 70);
    // The old pixels stay in place; (49, 39) is the last pixel of the old area.
    EXPECT_EQ(PixelAt(after, 49, 39), PixelAt(before, 49, 39));
    // Moving without resizing sends no WM_SIZE.
    recorder.log.clear();
    MoveWindow(recorder.window, 0, 0, 70, 40, FALSE);
    EXPECT_EQ(recorder.Count(WM_SIZE), 0u);
}

TEST_F(PaintTest, AWindowOfNoSizeIsValidAndPaintsNothing) {
    auto& recorder = Make(0, 0);
    ASSERT_NE(recorder.window, nullptr);
    EXPECT_EQ(Pump(), 0);
    InvalidateRect(recorder.window, nullptr, TRUE);
    // A window with no pixels has nothing to invalidate, so no update region forms.
    EXPECT_FALSE(GetUpdateRect(recorder.window, nullptr, FALSE));
    HDC dc = GetDC(recorder.window);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(MoveToEx(dc, -5, -5, nullptr));
    EXPECT_TRUE(LineTo(dc, 5, 5));
    // Drawing succeeds but touches nothing, and reading a pixel of the empty area answers
    // CLR_INVALID.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    ReleaseDC(recorder.window, dc);
    EXPECT_TRUE(ScrollWindow(recorder.window, 3, 3, nullptr, nullptr));
    EXPECT_EQ(PixelsOf(recorder.window).pixels.size(), 0u);
    // Negative sizes count as 0; oversized windows are refused.
    EXPECT_TRUE(MoveWindow(recorder.window, 0, 0, -20, 10, FALSE));
    RECT client{};
    GetClientRect(recorder.window, &client);
    // The width -20 is taken as 0 while the height 10 stays.
    EXPECT_EQ(client, (RECT{0, 0, 0, 10}));
    EXPECT_FALSE(MoveWindow(recorder.window, 0, 0, 1 << 20, 10, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
