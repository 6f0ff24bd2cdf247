// The scroll area of the control's window: the bars' ranges and pages for a total size, by the
// scrolling-view rule of the framework, and the page and line steps derived from it.
#include "control/object/QuorvantelViewerCtrl.h"

namespace {

// Asked of the parent: a client rectangle it keeps for the control (non-zero when it does).
constexpr UINT WM_RECALCPARENT = 0x0368;

// The thickness of a vertical bar (cx) and of a horizontal bar (cy).
SIZE ScrollBarSizes(HWND window) {
    // WS_BORDER adds one pixel to each bar's thickness.
    const bool border = (GetWindowLongW(window, GWL_STYLE) & WS_BORDER) != 0;
    return SIZE{GetSystemMetrics(SM_CXVSCROLL) + (border ? 1 : 0),
                GetSystemMetrics(SM_CYHSCROLL) + (border ? 1 : 0)};
}

// The client size without the bars shown; false when there is no room for the bars.
bool TrueClientSize(HWND window, SIZE& size, SIZE& bars) {
    // Each bar the style shows has its thickness added back, giving the client size without bars:
    // 380 x 300 with a 20-pixel vertical bar becomes 400 x 300. It is false unless both sides
    // exceed the bar sizes.
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    size = SIZE{client.right - client.left, client.bottom - client.top};
    bars = ScrollBarSizes(window);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if ((style & WS_VSCROLL) != 0)
        size.cx += bars.cx;
    if ((style & WS_HSCROLL) != 0)
        size.cy += bars.cy;
    return bars.cx < size.cx && bars.cy < size.cy;
}

// Which bars are needed, how far each can scroll, and where each bar's position should go.
struct BarState {
    bool horizontal = false;
    bool vertical = false;
    SIZE range{0, 0};
    POINT moveTo{0, 0};
};

// The range starts as total minus client, e.g. 2000 x 1400 over 400 x 300 gives 1600 x 1100. With
// calcClient, each bar shown takes space from the other direction, so that direction's range grows
// by the bar's thickness. A vertical bar can then also make the horizontal bar needed.
BarState ScrollBarState(HWND window, SIZE client, SIZE total, SIZE bars, bool calcClient) {
    BarState state;
    state.range = SIZE{total.cx - client.cx, total.cy - client.cy};
    state.moveTo = POINT{GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT)};
    state.horizontal = state.range.cx > 0;
    if (!state.horizontal)
        state.moveTo.x = 0;
    else if (calcClient)
        state.range.cy += bars.cy;
    state.vertical = state.range.cy > 0;
    if (state.vertical) {
        if (calcClient)
            state.range.cx += bars.cx;
        // Only reachable when calcClient has widened range.cx by the vertical bar.
        if (!state.horizontal && state.range.cx > 0) {
            state.horizontal = true;
            state.range.cy += bars.cy;
        }
    } else {
        state.moveTo.y = 0;
    }
    // A position past the range is pulled back to it, e.g. 2000 with a range of 1100 becomes 1100.
    if (state.range.cx > 0 && state.moveTo.x >= state.range.cx)
        state.moveTo.x = state.range.cx;
    if (state.range.cy > 0 && state.moveTo.y >= state.range.cy)
        state.moveTo.y = state.range.cy;
    return state;
}

// nMax is the total less one and the page is the visible client size. If SetScrollInfo fails, the
// range is set instead.
void SetBar(HWND window, int bar, bool needed, UINT page, int total, LONG range) {
    EnableScrollBarCtrl(window, bar, needed ? TRUE : FALSE);
    if (!needed)
        return;
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_PAGE | SIF_RANGE, 0, total - 1, page, 0, 0};
    if (!SetScrollInfo(window, bar, &info, TRUE))
        SetScrollRange(window, bar, 0, range, TRUE);
}

// A rectangle kept by the parent replaces the window's own client size and turns calcClient off.
// When there is no room for the bars, the bars are turned off (if the client area is not empty)
// and the positions stay as they are.
void UpdateBars(HWND window, HWND parent, int width, int height) {
    SIZE client{0, 0};
    SIZE bars{0, 0};
    bool calcClient = true;
    RECT kept{0, 0, 0, 0};
    if (parent != nullptr &&
        SendMessageW(parent, WM_RECALCPARENT, 0, reinterpret_cast<LPARAM>(&kept)) != 0) {
        client = SIZE{kept.right - kept.left, kept.bottom - kept.top};
        bars = ScrollBarSizes(window);
        calcClient = false;
    } else if (!TrueClientSize(window, client, bars)) {
        RECT rect{0, 0, 0, 0};
        GetClientRect(window, &rect);
        if (rect.right - rect.left > 0 && rect.bottom - rect.top > 0)
            EnableScrollBarCtrl(window, SB_BOTH, FALSE);
        return;
    }
    const BarState state = ScrollBarState(window, client, SIZE{width, height}, bars, calcClient);
    // Pages shrink by the thickness of the bars that are shown.
    if (state.horizontal)
        client.cy -= bars.cy;
    if (state.vertical)
        client.cx -= bars.cx;

    const POINT old{GetScrollPos(window, SB_HORZ), GetScrollPos(window, SB_VERT)};
    SetScrollPos(window, SB_HORZ, state.moveTo.x, TRUE);
    SetScrollPos(window, SB_VERT, state.moveTo.y, TRUE);
    // The contents move by the position change: going from 1500 to 1100 scrolls them 400 pixels
    // down.
    ScrollWindow(window, old.x - state.moveTo.x, old.y - state.moveTo.y, nullptr, nullptr);

    SetBar(window, SB_HORZ, state.horizontal, static_cast<UINT>(std::max<LONG>(client.cx, 0)),
           width, state.range.cx);
    SetBar(window, SB_VERT, state.vertical, static_cast<UINT>(std::max<LONG>(client.cy, 0)),
           height, state.range.cy);
}

} // namespace

// Page and line sizes are set even without a window; a zero divisor leaves its old value in place.
void CQuorvantelViewerCtrl::SetScrollSizes(int width, int height) {
    if (scrollDivisors.pageX != 0)
        pageSize.x = width / scrollDivisors.pageX;
    if (scrollDivisors.pageY != 0)
        pageSize.y = height / scrollDivisors.pageY;
    if (scrollDivisors.lineX != 0)
        lineSize.x = pageSize.x / scrollDivisors.lineX;
    if (scrollDivisors.lineY != 0)
        lineSize.y = pageSize.y / scrollDivisors.lineY;
    HWND window = GetSafeHwnd();
    if (window == nullptr)
        return;
    UpdateBars(window, GetParent(window), width, height);
    // The whole window is repainted after the bars change.
    InvalidateRect(window, nullptr, TRUE);
}
