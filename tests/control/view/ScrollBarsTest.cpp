/*
 * Checks the free scroll helpers against a real window. SetScrollSizes chooses which bars show and
 * derives the page and line steps. OnScrollBy and OnScroll move the position and clamp it, and
 * DoMouseWheel turns wheel deltas into line steps. Each test builds a ScrollTestWindow, sets a
 * total size through it and often moves the position with OnScrollBy first. It then reads back the
 * style bits, SCROLLINFO and the device scroll position, all of which the helpers keep on the
 * window handle.
 */
#include "control/view/ScrollBars.h"
#include "tests/control/view/ScrollTestWindow.h"

#include <gtest/gtest.h>

#include <climits>

using namespace UITypes;
using viewtest::ScrollTestWindow;

namespace {

// A 1000 by 800 total overflows a 400 by 300 client both ways. The expected steps (100, 80) and
// (10, 8) are a tenth and a hundredth of the total, the range runs from 0 to total minus one, and
// the page is the client extent, so the horizontal limit is 1000 - 400 = 600.
TEST(ScrollSizes, LargerTotalShowsBothBarsWithPageAndLineSteps) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(1000, 800);
    EXPECT_EQ(window.page, XYPair<int>(100, 80));
    EXPECT_EQ(window.line, XYPair<int>(10, 8));
    ASSERT_TRUE(window.Shows(WS_HSCROLL));
    ASSERT_TRUE(window.Shows(WS_VSCROLL));
    const SCROLLINFO horizontal = window.Info(SB_HORZ);
    EXPECT_EQ(horizontal.nMin, 0);
    EXPECT_EQ(horizontal.nMax, 999);
    EXPECT_EQ(horizontal.nPage, 400u);
    const SCROLLINFO vertical = window.Info(SB_VERT);
    EXPECT_EQ(vertical.nMax, 799);
    EXPECT_EQ(vertical.nPage, 300u);
    EXPECT_EQ(GetScrollLimit(window.handle, SB_HORZ), 600);
}

// A total of 300 by 200 fits inside 400 by 300, so both bars go, and the earlier position (50, 60)
// drops back to (0, 0).
TEST(ScrollSizes, SmallerTotalHidesTheBarsAndResetsThePosition) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(1000, 800);
    ASSERT_TRUE(OnScrollBy(window.handle, XYPair<int>(50, 60)));
    window.SetScrollSizes(300, 200);
    EXPECT_FALSE(window.Shows(WS_HSCROLL));
    EXPECT_FALSE(window.Shows(WS_VSCROLL));
    EXPECT_EQ(window.Position(), XYPair<int>(0, 0));
}

// From (600, 500), the old limits, a total of 500 by 350 gives new limits of 500 - 400 = 100 and
// 350 - 300 = 50, so the position is clamped to (100, 50).
TEST(ScrollSizes, ShrinkingTheTotalPullsThePositionIntoTheNewRange) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(1000, 800);
    ASSERT_TRUE(OnScrollBy(window.handle, XYPair<int>(600, 500)));
    window.SetScrollSizes(500, 350);
    EXPECT_EQ(window.Position(), XYPair<int>(100, 50));
}

// With 17-pixel bars, the vertical bar narrows the client to 400 - 17 = 383 and the horizontal bar
// shortens it to 300 - 17 = 283, and each page follows the client extent.
TEST(ScrollSizes, BarThicknessTakesRoomFromThePage) {
    ScrollTestWindow window(400, 300, 17);
    window.SetScrollSizes(1000, 800);
    ASSERT_TRUE(window.Shows(WS_HSCROLL));
    ASSERT_TRUE(window.Shows(WS_VSCROLL));
    EXPECT_EQ(window.Info(SB_HORZ).nPage, 383u);
    EXPECT_EQ(window.Info(SB_VERT).nPage, 283u);
    RECT client{};
    GetClientRect(window.handle, &client);
    EXPECT_EQ(client.right, 383);
    EXPECT_EQ(client.bottom, 283);
}

TEST(ScrollSizes, OneBarMakesRoomForTheOther) {
    // 390 wide fits 400 without bars, but not 383 beside a 17-pixel vertical bar.
    ScrollTestWindow window(400, 300, 17);
    window.SetScrollSizes(390, 800);
    EXPECT_TRUE(window.Shows(WS_VSCROLL));
    EXPECT_TRUE(window.Shows(WS_HSCROLL));
}

// The room of the shown bars is added back, so the 383 by 283 client reports as 400 by 300, with
// (17, 17) as the bars' share.
TEST(TrueClientSize, CountsTheRoomOfTheBarsShown) {
    ScrollTestWindow window(400, 300, 17);
    window.SetScrollSizes(1000, 800);
    XYPair<int> size;
    XYPair<int> bars;
    EXPECT_TRUE(GetTrueClientSize(window.handle, size, bars));
    EXPECT_EQ(size, XYPair<int>(400, 300));
    EXPECT_EQ(bars, XYPair<int>(17, 17));
}

// Each delta is added, the result is clamped to between 0 and the limits (600, 500), and the
// return value tells whether the position moved. Traced: (-30, 2000) from (10, 0) gives (-20,
// 2000), which clamps to (0, 500); (-5, 5) then changes nothing; the INT_MAX and INT_MIN deltas
// land on (600, 0) rather than wrapping.
TEST(OnScrollBy, HoldsThePositionBetweenZeroAndTheLimit) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(1000, 800);
    EXPECT_TRUE(OnScrollBy(window.handle, XYPair<int>(10, 0)));
    EXPECT_TRUE(OnScrollBy(window.handle, XYPair<int>(-30, 2000)));
    EXPECT_EQ(window.Position(), XYPair<int>(0, 500));
    EXPECT_FALSE(OnScrollBy(window.handle, XYPair<int>(-5, 5)));
    EXPECT_TRUE(OnScrollBy(window.handle, XYPair<int>(INT_MAX, INT_MIN)));
    EXPECT_EQ(window.Position(), XYPair<int>(600, 0));
}

// A total height of 200 fits the 300-pixel client, so the vertical bar is hidden, that half of the
// delta is dropped, and only x moves.
TEST(OnScrollBy, IgnoresTheAxisOfAHiddenBar) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(1000, 200);
    EXPECT_FALSE(window.Shows(WS_VSCROLL));
    EXPECT_TRUE(OnScrollBy(window.handle, XYPair<int>(20, 20)));
    EXPECT_EQ(window.Position(), XYPair<int>(20, 0));
}

// The code packs the horizontal scroll code in its low byte and the vertical one in its high byte,
// and 0xFE leaves that axis alone in every case here. The position argument counts only for thumb
// tracking, so SB_THUMBPOSITION and SB_ENDSCROLL leave (100, 100), and a vertical track to 70000
// is clamped to the limit 500.
TEST(OnScroll, EachCodeMovesOneAxis) {
    struct Case {
        unsigned code;
        int position;
        XYPair<int> expected;
    };
    // From (100, 100), page (100, 80), line (10, 8), limits (600, 500).
    const Case cases[] = {
        {MAKEWORD(SB_LINEUP, 0xFE), 0, {90, 100}},
        {MAKEWORD(SB_LINEDOWN, 0xFE), 0, {110, 100}},
        {MAKEWORD(SB_PAGEUP, 0xFE), 0, {0, 100}},
        {MAKEWORD(SB_PAGEDOWN, 0xFE), 0, {200, 100}},
        {MAKEWORD(SB_THUMBTRACK, 0xFE), 345, {345, 100}},
        {MAKEWORD(SB_THUMBPOSITION, 0xFE), 345, {100, 100}},
        {MAKEWORD(SB_TOP, 0xFE), 0, {0, 100}},
        {MAKEWORD(SB_BOTTOM, 0xFE), 0, {600, 100}},
        {MAKEWORD(SB_ENDSCROLL, 0xFE), 0, {100, 100}},
        {MAKEWORD(0xFE, SB_LINEUP), 0, {100, 92}},
        {MAKEWORD(0xFE, SB_PAGEDOWN), 0, {100, 180}},
        {MAKEWORD(0xFE, SB_THUMBTRACK), 70000, {100, 500}},
        {MAKEWORD(0xFE, SB_BOTTOM), 0, {100, 500}},
        {MAKEWORD(SB_LINEDOWN, SB_LINEDOWN), 0, {110, 108}},
        // A vertical code of 8 or more keeps the vertical position.
        {MAKEWORD(SB_LINEDOWN, 0x08), 0, {110, 100}},
    };
    // Each case gets a fresh window so earlier moves cannot carry over, and the result must be
    // true exactly when the position left (100, 100).
    for (const Case& c : cases) {
        ScrollTestWindow window(400, 300);
        window.SetScrollSizes(1000, 800);
        ASSERT_TRUE(OnScrollBy(window.handle, XYPair<int>(100, 100)));
        const bool scrolled = OnScroll(window.handle, c.code, c.position, window.page, window.line);
        EXPECT_EQ(window.Position(), c.expected) << std::hex << c.code;
        EXPECT_EQ(scrolled, c.expected != XYPair<int>(100, 100)) << std::hex << c.code;
    }
}

// After the whole client is validated, a scroll of 10 to the right shifts the existing pixels and
// invalidates only the strip they uncovered at the right edge, from 390 to 400.
TEST(OnScroll, MovesTheWindowPixelsAndRepaintsTheUncoveredStrip) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(1000, 800);
    ValidateRect(window.handle, nullptr);
    ASSERT_TRUE(OnScrollBy(window.handle, XYPair<int>(10, 0)));
    const std::vector<RECT> region = platform::UpdateRegionRects(window.handle);
    ASSERT_EQ(region.size(), 1u);
    EXPECT_EQ(region[0].left, 390);
    EXPECT_EQ(region[0].right, 400);
}

// The notch count is zDelta times three over 120, and a negative delta scrolls down. The distance
// is that many vertical lines, held to the vertical page: three lines of 8 make 24, which a page
// of 20 cuts to 20, so y goes from 200 to 180.
TEST(DoMouseWheel, ScrollsThreeLinesPerNotchAtMostAPage) {
    struct Case {
        short zDelta;
        XYPair<int> page;
        XYPair<int> line;
        int expectedY;
    };
    // From y = 200.
    const Case cases[] = {
        {-120, {100, 80}, {10, 8}, 224}, // three lines down
        {120, {100, 80}, {10, 8}, 176},  // three lines up
        {120, {100, 20}, {10, 8}, 180},  // three lines, held to a page
        {-40, {100, 80}, {10, 8}, 208},  // n = -1: one line down
        {60, {100, 80}, {10, 8}, 184},   // n = 1.5 rounds to 2: two lines up
        {10, {100, 80}, {10, 8}, 200},   // n = 0: nothing
    };
    for (const Case& c : cases) {
        ScrollTestWindow window(400, 300);
        window.SetScrollSizes(1000, 800);
        ASSERT_TRUE(OnScrollBy(window.handle, XYPair<int>(0, 200)));
        const bool scrolled = DoMouseWheel(window.handle, 0, c.zDelta, POINT{0, 0}, c.page, c.line);
        EXPECT_EQ(window.Position().y, c.expectedY) << c.zDelta;
        EXPECT_EQ(scrolled, c.expectedY != 200) << c.zDelta;
    }
}

// With only the horizontal bar shown, the wheel moves x instead: +120 adds three horizontal lines
// of 10, taking x from 200 to 230.
TEST(DoMouseWheel, ScrollsTheHorizontalBarWhenItIsTheOnlyOne) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(1000, 200);
    ASSERT_TRUE(OnScrollBy(window.handle, XYPair<int>(200, 0)));
    EXPECT_TRUE(
        DoMouseWheel(window.handle, 0, 120, POINT{0, 0}, XYPair<int>(100, 80), XYPair<int>(10, 8)));
    EXPECT_EQ(window.Position().x, 230);
}

// A 100 by 100 total fits the client, so no bar shows and the wheel returns false.
TEST(DoMouseWheel, WithoutBarsNothingScrolls) {
    ScrollTestWindow window(400, 300);
    window.SetScrollSizes(100, 100);
    EXPECT_FALSE(
        DoMouseWheel(window.handle, 0, -120, POINT{0, 0}, XYPair<int>(10, 10), XYPair<int>(1, 1)));
}

} // namespace
