// The scrolling-view arithmetic of a window with its own scroll bars: bar sizes, the client size
// without bars, which bars a total size needs, range updates, scrolling by an offset, the scroll
// codes of WM_HSCROLL and WM_VSCROLL, and wheel scrolling.
//
// Positions are the bars' own (GetScrollPos); a bar's largest position is its scroll limit
// (max - page + 1). The windows here have no separate scroll-bar controls: a bar is usable
// exactly when the window shows it (WS_HSCROLL, WS_VSCROLL). Sums of positions and steps are
// made in 64 bits and held to the range of int.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "platform/window.h"

namespace UITypes {

// Sent to the parent to ask for the client rectangle of a scrolling child.
inline constexpr UINT WM_RECALCPARENT = 0x0368;

// Width of a vertical bar and height of a horizontal bar, each plus 1 with WS_BORDER.
XYPair<int> GetScrollBarSizes(HWND window);

// The client size as it would be without the bars shown now, and the bar sizes; true when both
// bars fit inside that size.
bool GetTrueClientSize(HWND window, XYPair<int>& size, XYPair<int>& bars);

// (horizontal bar position, vertical bar position); (0, 0) for no window.
XYPair<int> GetDeviceScrollPosition(HWND window);

struct ScrollBarState {
    bool horizontal = false;
    bool vertical = false;
    // Total size less client size per axis, with room for the bars when the client is counted
    // with them.
    XYPair<int> range;
    // The position to move to.
    XYPair<int> position;
};

// Which bars a total size needs in a client of the size; with calcClient the client still
// includes the room of the bars, which a needed bar takes away.
ScrollBarState GetScrollBarState(HWND window, const XYPair<int>& client, const XYPair<int>& total,
                                 const XYPair<int>& bars, bool calcClient);

// Shows the bars the total size needs with their page and range, and moves the window to the
// position that stays valid.
void UpdateBars(HWND window, HWND parent, int totalWidth, int totalHeight);

// The scroll steps of a total size per axis: page = total / page divisor, line = page / line
// divisor (integer divisions; a divisor of 0 keeps that step).
void ComputeScrollSteps(const XYPair<int>& total, const XYPair<int>& pageDivisor,
                        const XYPair<int>& lineDivisor, XYPair<int>& page, XYPair<int>& line);

// The steps of the total size, then UpdateBars and an invalidation of the whole window.
void SetScrollSizes(HWND window, const XYPair<int>& total, const XYPair<int>& pageDivisor,
                    const XYPair<int>& lineDivisor, XYPair<int>& page, XYPair<int>& line);

// Scrolls the bars and the window's pixels by delta, held to 0 .. each bar's limit; a component
// whose bar is not shown is ignored. True when a position changed.
bool OnScrollBy(HWND window, const XYPair<int>& delta);

// A scroll code per axis (low byte horizontal, high byte vertical; any code other than the
// line, page, thumb-track, top and bottom ones keeps that axis), then OnScrollBy and, when it
// scrolled, UpdateWindow.
bool OnScroll(HWND window, unsigned code, int position, const XYPair<int>& page,
              const XYPair<int>& line);

// Scrolls the vertical bar (else the horizontal one) by the wheel's lines, at most a page.
bool DoMouseWheel(HWND window, unsigned flags, short zDelta, POINT point, const XYPair<int>& page,
                  const XYPair<int>& line);

} // namespace UITypes
