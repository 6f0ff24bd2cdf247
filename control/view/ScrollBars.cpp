/*
 * Drives a window's own scroll bars through Win32 calls. SetScrollSizes derives page and line
 * steps from the total size, then UpdateBars measures the client, either from the parent's
 * WM_RECALCPARENT answer or from the window itself. UpdateBars then asks GetScrollBarState which
 * bars are needed, moves to the held position and sets each bar's page and range. Scroll codes and
 * wheel notches both become per-axis deltas that end in OnScrollBy. OnScrollBy clamps the deltas
 * to each bar's limit, shifts the pixels with ScrollWindow and then moves the bars.
 */
#include "control/view/ScrollBars.h"
#include "foundation/numeric/SaturatingCast.h"

#include "platform/kernel.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace UITypes {
namespace {

int HeldToInt(std::int64_t value) {
    return SaturatingCast<int>(value);
}

DWORD StyleOf(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

bool HasArea(HWND window) {
    RECT rect{};
    return GetWindowRect(window, &rect) && rect.right > rect.left && rect.bottom > rect.top;
}

// A failed GetClientRect counts as a 0 x 0 client, which makes GetTrueClientSize report that the
// bars do not fit.
XYPair<int> ClientSizeOf(HWND window) {
    RECT rect{};
    if (!GetClientRect(window, &rect))
        return XYPair<int>(0, 0);
    return XYPair<int>(rect.right - rect.left, rect.bottom - rect.top);
}

// Sets both bar positions and moves the window's pixels by what the positions moved.
void ScrollToDevicePosition(HWND window, const XYPair<int>& position) {
    // The positions are read back after setting, so the pixels move by what the bars really moved.
    // For example, old (0, 40) and now (0, 100) give ScrollWindow(0, -60).
    const XYPair<int> old = GetDeviceScrollPosition(window);
    SetScrollPos(window, SB_HORZ, position.x, TRUE);
    SetScrollPos(window, SB_VERT, position.y, TRUE);
    const XYPair<int> now = GetDeviceScrollPosition(window);
    if (now != old)
        ScrollWindow(window, HeldToInt(std::int64_t{old.x} - now.x),
                     HeldToInt(std::int64_t{old.y} - now.y), nullptr, nullptr);
}

// Page and range of one bar, or the bar hidden when it is not needed.
void SetBarInfo(HWND window, int bar, bool needed, int page, int total, int range) {
    EnableScrollBarCtrl(window, bar, needed ? TRUE : FALSE);
    if (!needed)
        return;
    SCROLLINFO info{};
    info.cbSize = sizeof(SCROLLINFO);
    info.fMask = SIF_PAGE | SIF_RANGE;
    info.nMin = 0;
    // The range is inclusive, hence total - 1. A total of 1000 with a page of 400 gives nMax 999
    // and a limit of 999 - 400 + 1 = 600.
    info.nMax = HeldToInt(std::int64_t{total} - 1);
    info.nPage = static_cast<UINT>(std::max(page, 0));
    // SetScrollInfo returns the position, not success, so failure is seen through the last error.
    // The error is cleared first so that an earlier code does not trigger the range-only fallback.
    SetLastError(0);
    SetScrollInfo(window, bar, &info, TRUE);
    if (GetLastError() != 0)
        SetScrollRange(window, bar, 0, range, TRUE);
}

// The new position of one axis for a scroll code.
std::int64_t ScrolledPosition(unsigned code, std::int64_t current, int position, int page,
                              int line) {
    switch (code) {
    // The vertical and horizontal codes share values (SB_LINELEFT equals SB_LINEUP, and so on), so
    // one switch serves both axes. SB_THUMBPOSITION and SB_ENDSCROLL fall to default.
    case SB_LINEUP:
        return current - line;
    case SB_LINEDOWN:
        return current + line;
    case SB_PAGEUP:
        return current - page;
    case SB_PAGEDOWN:
        return current + page;
    case SB_THUMBTRACK:
        return position;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return INT_MAX;
    default:
        return current;
    }
}

// The wheel's step on one axis: a page for a page-wise wheel, else n lines, at most a page,
// the same both ways (n above 0 scrolls back).
int WheelStep(int n, bool pageWise, bool forward, int page, int line, int pageSign) {
    if (pageWise)
        return forward ? -pageSign * page : pageSign * page;
    // For example, n = 3 lines of 15 pixels with a page of 40 gives min(45, 40) = 40, and a
    // positive n returns -40.
    const std::int64_t lines = std::min<std::int64_t>(std::abs(std::int64_t{n}) * line, page);
    return HeldToInt(n > 0 ? -lines : lines);
}

} // namespace

XYPair<int> GetScrollBarSizes(HWND window) {
    XYPair<int> bars(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    if (StyleOf(window) & WS_BORDER) {
        ++bars.x;
        ++bars.y;
    }
    return bars;
}

bool GetTrueClientSize(HWND window, XYPair<int>& size, XYPair<int>& bars) {
    size = ClientSizeOf(window);
    bars = GetScrollBarSizes(window);
    const DWORD style = StyleOf(window);
    // A shown bar already took its room from the client rectangle, so it is added back. A 300-wide
    // client with a 17-pixel vertical bar gives 317.
    if (style & WS_VSCROLL)
        size.x += bars.x;
    if (style & WS_HSCROLL)
        size.y += bars.y;
    return bars.x < size.x && bars.y < size.y;
}

XYPair<int> GetDeviceScrollPosition(HWND window) {
    return XYPair<int>(GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT));
}

ScrollBarState GetScrollBarState(HWND window, const XYPair<int>& client, const XYPair<int>& total,
                                 const XYPair<int>& bars, bool calcClient) {
    ScrollBarState state;
    std::int64_t rangeX = std::int64_t{total.x} - client.x;
    std::int64_t rangeY = std::int64_t{total.y} - client.y;
    state.position = GetDeviceScrollPosition(window);
    // With calcClient, a needed horizontal bar takes its height from the client, so it adds to the
    // vertical range. An unneeded axis stands at 0.
    state.horizontal = rangeX > 0;
    if (!state.horizontal)
        state.position.x = 0;
    else if (calcClient)
        rangeY += bars.y;
    state.vertical = rangeY > 0;
    if (state.vertical) {
        if (calcClient)
            rangeX += bars.x;
        // Taking the vertical bar's width can make the width overflow as well. For example, client
        // 400x300, total 390x500 and bars of 17 give rangeX -10, then -10 + 17 = 7. The horizontal
        // bar is therefore added, and rangeY grows from 200 to 217.
        if (!state.horizontal && rangeX > 0) {
            state.horizontal = true;
            rangeY += bars.y;
        }
    } else {
        state.position.y = 0;
    }
    state.range = XYPair<int>(HeldToInt(rangeX), HeldToInt(rangeY));
    // A position at or past its range is pulled back, so 600 with a range of 500 becomes 500.
    if (state.range.x > 0 && state.position.x >= state.range.x)
        state.position.x = state.range.x;
    if (state.range.y > 0 && state.position.y >= state.range.y)
        state.position.y = state.range.y;
    return state;
}

void UpdateBars(HWND window, HWND parent, int totalWidth, int totalHeight) {
    if (!IsWindow(window))
        return;
    XYPair<int> client;
    XYPair<int> bars;
    bool calcClient = true;
    RECT parentClient{};
    // A parent that answers with a nonzero result supplies the client rectangle. That rectangle is
    // used as given: GetScrollBarState then adds no bar room to the ranges.
    if (parent != nullptr && IsWindow(parent) &&
        SendMessageW(parent, WM_RECALCPARENT, 0, reinterpret_cast<LPARAM>(&parentClient)) != 0) {
        client = XYPair<int>(parentClient.right - parentClient.left,
                             parentClient.bottom - parentClient.top);
        bars = GetScrollBarSizes(window);
        calcClient = false;
    } else if (!GetTrueClientSize(window, client, bars)) {
        // Bars that do not fit go, unless the window has no area (minimised): a window smaller
        // than its bars would otherwise keep them over its whole client area.
        if (HasArea(window))
            EnableScrollBarCtrl(window, SB_BOTH, FALSE);
        return;
    }
    const ScrollBarState state =
        GetScrollBarState(window, client, XYPair<int>(totalWidth, totalHeight), bars, calcClient);
    // Each page is the client size left after the other bar. For example, a client 417 wide with a
    // vertical bar of 17 gives a horizontal page of 400.
    if (state.horizontal)
        client.y -= bars.y;
    if (state.vertical)
        client.x -= bars.x;
    ScrollToDevicePosition(window, state.position);
    SetBarInfo(window, SB_HORZ, state.horizontal, client.x, totalWidth, state.range.x);
    SetBarInfo(window, SB_VERT, state.vertical, client.y, totalHeight, state.range.y);
}

void ComputeScrollSteps(const XYPair<int>& total, const XYPair<int>& pageDivisor,
                        const XYPair<int>& lineDivisor, XYPair<int>& page, XYPair<int>& line) {
    if (pageDivisor.x != 0)
        page.x = HeldToInt(std::int64_t{total.x} / pageDivisor.x);
    if (pageDivisor.y != 0)
        page.y = HeldToInt(std::int64_t{total.y} / pageDivisor.y);
    if (lineDivisor.x != 0)
        line.x = HeldToInt(std::int64_t{page.x} / lineDivisor.x);
    if (lineDivisor.y != 0)
        line.y = HeldToInt(std::int64_t{page.y} / lineDivisor.y);
}

void SetScrollSizes(HWND window, const XYPair<int>& total, const XYPair<int>& pageDivisor,
                    const XYPair<int>& lineDivisor, XYPair<int>& page, XYPair<int>& line) {
    ComputeScrollSteps(total, pageDivisor, lineDivisor, page, line);
    UpdateBars(window, GetParent(window), total.x, total.y);
    InvalidateRect(window, nullptr, TRUE);
}

bool OnScrollBy(HWND window, const XYPair<int>& delta) {
    const DWORD style = StyleOf(window);
    const std::int64_t dx = (style & WS_HSCROLL) ? delta.x : 0;
    const std::int64_t dy = (style & WS_VSCROLL) ? delta.y : 0;
    const XYPair<int> old = GetDeviceScrollPosition(window);
    // The sum is clamped in 64 bits to 0 .. limit, with a negative limit taken as 0. For example,
    // old 590 plus 30 with a limit of 600 gives 600.
    const int x = HeldToInt(
        std::clamp<std::int64_t>(old.x + dx, 0, std::max(0, GetScrollLimit(window, SB_HORZ))));
    const int y = HeldToInt(
        std::clamp<std::int64_t>(old.y + dy, 0, std::max(0, GetScrollLimit(window, SB_VERT))));
    if (x == old.x && y == old.y)
        return false;
    ScrollWindow(window, HeldToInt(std::int64_t{old.x} - x), HeldToInt(std::int64_t{old.y} - y),
                 nullptr, nullptr);
    if (x != old.x)
        SetScrollPos(window, SB_HORZ, x, TRUE);
    if (y != old.y)
        SetScrollPos(window, SB_VERT, y, TRUE);
    return true;
}

bool OnScroll(HWND window, unsigned code, int position, const XYPair<int>& page,
              const XYPair<int>& line) {
    const XYPair<int> old = GetDeviceScrollPosition(window);
    const std::int64_t x = ScrolledPosition(LOBYTE(code), old.x, position, page.x, line.x);
    std::int64_t y = old.y;
    // The low byte is always used. The high byte is taken as the vertical code only when code is
    // below 0x0800, so a high byte of 8 or more leaves y as it was.
    if (code < 0x0800)
        y = ScrolledPosition(HIBYTE(code), old.y, position, page.y, line.y);
    const bool scrolled =
        OnScrollBy(window, XYPair<int>(HeldToInt(x - old.x), HeldToInt(y - old.y)));
    if (scrolled)
        UpdateWindow(window);
    return scrolled;
}

bool DoMouseWheel(HWND window, unsigned, short zDelta, POINT, const XYPair<int>& page,
                  const XYPair<int>& line) {
    const DWORD style = StyleOf(window);
    const bool vertical = (style & WS_VSCROLL) != 0;
    const bool horizontal = (style & WS_HSCROLL) != 0;
    if (!vertical && !horizontal)
        return false;
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const bool pageWise = lines == WHEEL_PAGESCROLL;
    const int perNotch = pageWise ? 0 : SaturatingCast<int>(lines);
    bool scrolled = false;
    if (vertical) {
        // MulDiv scales the lines per notch by the wheel delta. zDelta 240 with 3 lines gives n =
        // 6, and a partial delta of 40 gives 1.
        const int n = MulDiv(zDelta, perNotch, WHEEL_DELTA);
        scrolled = OnScrollBy(
            window, XYPair<int>(0, WheelStep(n, pageWise, zDelta > 0, page.y, line.y, 1)));
    } else {
        // The delta is negated here, so a forward notch gives a negative n and a positive step,
        // which scrolls right.
        const int n = MulDiv(-zDelta, perNotch, WHEEL_DELTA);
        scrolled = OnScrollBy(
            window, XYPair<int>(WheelStep(n, pageWise, zDelta > 0, page.x, line.x, -1), 0));
    }
    if (scrolled)
        UpdateWindow(window);
    return scrolled;
}

} // namespace UITypes
