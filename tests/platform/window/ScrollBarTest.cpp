// Scroll bars: range, page and position clamping, the limit, and showing or hiding a bar.
#include "WindowFixture.h"

#include <climits>

namespace {

using ScrollBarTest = WindowTest;

SCROLLINFO RangeAndPage(int min, int max, UINT page) {
    return SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, min, max, page, 0, 0};
}

TEST_F(ScrollBarTest, PositionIsClampedToTheLimitOfRangeAndPage) {
    HWND window = Make(400, 300).window;
    const SCROLLINFO info = RangeAndPage(0, 999, 400);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    EXPECT_EQ(SetScrollPos(window, SB_HORZ, 2000, TRUE), 0); // the previous position
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 600);
    EXPECT_EQ(GetScrollLimit(window, SB_HORZ), 600);
    EXPECT_EQ(SetScrollPos(window, SB_HORZ, -5, TRUE), 600);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 0);
    // The other bar is untouched.
    EXPECT_EQ(GetScrollLimit(window, SB_VERT), 0);
}

TEST_F(ScrollBarTest, LimitsAndClampsOverRangesAndPages) {
    struct Case {
        int min, max;
        UINT page;
        int asked, position, limit;
    };
    const Case cases[] = {
        {0, 999, 400, 2000, 600, 600}, // the usual bar
        {0, 999, 0, 2000, 999, 999},   // no page: the maximum is reachable
        {0, 999, 1, 2000, 999, 999},   // a page of one
        {0, 99, 500, 50, 0, 0},        // page beyond the range: clamped to it
        {-50, 50, 10, -100, -50, 41},  // negative minimum
        {0, INT_MAX, 100, INT_MAX, INT_MAX - 99, INT_MAX - 99}, // no overflow at INT_MAX
        {10, 5, 0, 7, 10, 10}, // an inverted range is empty at its minimum
    };
    HWND window = Make(400, 300).window;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << " page " << c.page);
        const SCROLLINFO info = RangeAndPage(c.min, c.max, c.page);
        SetScrollInfo(window, SB_VERT, &info, FALSE);
        SetScrollPos(window, SB_VERT, c.asked, FALSE);
        EXPECT_EQ(GetScrollPos(window, SB_VERT), c.position);
        EXPECT_EQ(GetScrollLimit(window, SB_VERT), c.limit);
    }
}

TEST_F(ScrollBarTest, NarrowingTheRangeMovesThePositionIn) {
    HWND window = Make(400, 300).window;
    SCROLLINFO info = RangeAndPage(0, 999, 100);
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    SetScrollPos(window, SB_HORZ, 900, TRUE);
    ASSERT_TRUE(SetScrollRange(window, SB_HORZ, 0, 499, TRUE));
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 400);
    int min = -1, max = -1;
    ASSERT_TRUE(GetScrollRange(window, SB_HORZ, &min, &max));
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 499);
    info = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(window, SB_HORZ, &info));
    EXPECT_EQ(info.nPage, 100u);
    EXPECT_EQ(info.nPos, 400);
    // A range wider than INT_MAX is refused and changes nothing.
    EXPECT_FALSE(SetScrollRange(window, SB_HORZ, -10, INT_MAX, TRUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    GetScrollRange(window, SB_HORZ, &min, &max);
    EXPECT_EQ(max, 499);
    // A SCROLLINFO of another size is refused.
    info = RangeAndPage(0, 10, 1);
    info.cbSize = 24;
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    GetScrollRange(window, SB_HORZ, &min, &max);
    EXPECT_EQ(max, 499);
}

TEST_F(ScrollBarTest, ShowingABarShrinksTheClientAndSendsOneSize) {
    SetThickness(17);
    auto& recorder = Make(400, 300);
    recorder.log.clear();
    ASSERT_TRUE(ShowScrollBar(recorder.window, SB_VERT, TRUE));
    RECT client{};
    GetClientRect(recorder.window, &client);
    EXPECT_EQ(client, (RECT{0, 0, 383, 300}));
    auto sizes = recorder.Of({WM_SIZE});
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(LOWORD(static_cast<UINT_PTR>(sizes[0].lParam)), 383);
    EXPECT_EQ(HIWORD(static_cast<UINT_PTR>(sizes[0].lParam)), 300);
    EXPECT_TRUE(GetWindowLongW(recorder.window, GWL_STYLE) & WS_VSCROLL);

    // Showing it again changes nothing; both bars at once send one message.
    recorder.log.clear();
    ShowScrollBar(recorder.window, SB_VERT, TRUE);
    EXPECT_EQ(recorder.Count(WM_SIZE), 0u);
    ShowScrollBar(recorder.window, SB_BOTH, FALSE);
    EXPECT_EQ(recorder.Count(WM_SIZE), 1u);
    GetClientRect(recorder.window, &client);
    EXPECT_EQ(client, (RECT{0, 0, 400, 300}));
    EXPECT_FALSE(GetWindowLongW(recorder.window, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
    // The window rectangle keeps its size.
    RECT window{};
    GetWindowRect(recorder.window, &window);
    EXPECT_EQ(window, (RECT{100, 50, 500, 350}));

    EnableScrollBarCtrl(recorder.window, SB_HORZ, TRUE);
    GetClientRect(recorder.window, &client);
    EXPECT_EQ(client, (RECT{0, 0, 400, 283}));
    EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
}

TEST_F(ScrollBarTest, BarsOfNoThicknessKeepTheClientAndSendNothing) {
    auto& recorder = Make(400, 300);
    recorder.log.clear();
    ShowScrollBar(recorder.window, SB_BOTH, TRUE);
    RECT client{};
    GetClientRect(recorder.window, &client);
    EXPECT_EQ(client, (RECT{0, 0, 400, 300}));
    EXPECT_EQ(recorder.Count(WM_SIZE), 0u);
    EXPECT_TRUE(GetWindowLongW(recorder.window, GWL_STYLE) & WS_HSCROLL);
}

TEST_F(ScrollBarTest, WheelLinesAndScrollMessagePacking) {
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    // The thumb position travels as a full int.
    const WPARAM wParam = MakeScrollWParam(SB_THUMBTRACK, 100000);
    EXPECT_EQ(ScrollCodeOf(wParam), SB_THUMBTRACK);
    EXPECT_EQ(ScrollPositionOf(wParam), 100000);
    EXPECT_EQ(ScrollPositionOf(MakeScrollWParam(SB_THUMBTRACK, -7)), -7);
}

} // namespace
