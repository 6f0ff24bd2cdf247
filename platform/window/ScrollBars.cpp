// The scroll bars of a window: range, page and position, shown or hidden.
#include "platform/internal/WindowObjects.h"

#include <algorithm>
#include <climits>
#include <new>

namespace platform {
namespace {

// The bar of a window, or null with the last error set.
ScrollBarState* FindBar(Window* window, int bar) {
    // A null window already carries FindWindow's error, so no other error is set here.
    if (!window)
        return nullptr;
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The bars are indexed directly by SB_HORZ and SB_VERT.
    return &window->bars[bar];
}

// The highest position reachable: max minus (page − 1), where page 0 counts like 1, and never
// below min. For example, min 0, max 99 and page 10 give 90; page 0 gives 99.
long long Limit(const ScrollBarState& bar) {
    const long long limit = static_cast<long long>(bar.max) - std::max(bar.page - 1, 0);
    return std::max<long long>(limit, bar.min);
}

// The page is held within 0 to max − min + 1, capped at INT_MAX. The span is worked out in 64 bits
// because a full int range overflows int. For example, range 0 to 99 with page 150 gives 100.
void ClampPage(ScrollBarState& bar) {
    const long long span = static_cast<long long>(bar.max) - bar.min + 1;
    bar.page =
        static_cast<int>(std::clamp<long long>(bar.page, 0, std::min<long long>(span, INT_MAX)));
}

void ClampPosition(ScrollBarState& bar) {
    bar.pos = static_cast<int>(std::clamp<long long>(bar.pos, bar.min, Limit(bar)));
}

// A max below min is raised to min. A span over INT_MAX is refused, which keeps ClampPage's span
// within int. On failure the bar is unchanged.
bool SetRange(ScrollBarState& bar, int min, int max) {
    max = std::max(min, max);
    if (static_cast<long long>(max) - min > INT_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    bar.min = min;
    bar.max = max;
    return true;
}

// Keeps WS_HSCROLL or WS_VSCROLL in the window style in step with the bar's shown flag.
void Show(Window& window, int bar, bool show) {
    window.bars[bar].shown = show;
    const DWORD style = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    window.style = show ? (window.style | style) : (window.style & ~style);
}

} // namespace
} // namespace platform

using namespace platform;

int SetScrollInfo(HWND handle, int barIndex, const SCROLLINFO* info, BOOL) {
    auto window = FindWindow(handle);
    ScrollBarState* bar = FindBar(window.get(), barIndex);
    if (!bar)
        return 0;
    if (!info || info->cbSize != sizeof(SCROLLINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The changes go into a copy, so a refused range leaves the bar as it was; the current
    // position is answered then. The page is clamped before the position because Limit depends on
    // the final page.
    ScrollBarState changed = *bar;
    if ((info->fMask & SIF_RANGE) && !SetRange(changed, info->nMin, info->nMax))
        return bar->pos;
    if (info->fMask & SIF_PAGE)
        changed.page = static_cast<int>(std::min<UINT>(info->nPage, INT_MAX));
    if (info->fMask & SIF_POS)
        changed.pos = info->nPos;
    ClampPage(changed);
    ClampPosition(changed);
    *bar = changed;
    return bar->pos;
}

BOOL GetScrollInfo(HWND handle, int barIndex, SCROLLINFO* info) {
    auto window = FindWindow(handle);
    ScrollBarState* bar = FindBar(window.get(), barIndex);
    if (!bar)
        return FALSE;
    if (!info || info->cbSize != sizeof(SCROLLINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (info->fMask & SIF_RANGE) {
        info->nMin = bar->min;
        info->nMax = bar->max;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = static_cast<UINT>(bar->page);
    if (info->fMask & SIF_POS)
        info->nPos = bar->pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = bar->pos;
    return TRUE;
}

// Answers the previous position; the new one is clamped into min to Limit.
int SetScrollPos(HWND handle, int barIndex, int position, BOOL) {
    auto window = FindWindow(handle);
    ScrollBarState* bar = FindBar(window.get(), barIndex);
    if (!bar)
        return 0;
    const int previous = bar->pos;
    bar->pos = position;
    ClampPosition(*bar);
    return previous;
}

int GetScrollPos(HWND handle, int barIndex) {
    auto window = FindWindow(handle);
    ScrollBarState* bar = FindBar(window.get(), barIndex);
    return bar ? bar->pos : 0;
}

BOOL SetScrollRange(HWND handle, int barIndex, int min, int max, BOOL) {
    auto window = FindWindow(handle);
    ScrollBarState* bar = FindBar(window.get(), barIndex);
    if (!bar || !SetRange(*bar, min, max))
        return FALSE;
    // The page and position are clamped again against the new range, page first.
    ClampPage(*bar);
    ClampPosition(*bar);
    return TRUE;
}

BOOL GetScrollRange(HWND handle, int barIndex, int* min, int* max) {
    auto window = FindWindow(handle);
    ScrollBarState* bar = FindBar(window.get(), barIndex);
    if (!bar)
        return FALSE;
    if (!min || !max) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *min = bar->min;
    *max = bar->max;
    return TRUE;
}

int GetScrollLimit(HWND handle, int barIndex) {
    auto window = FindWindow(handle);
    ScrollBarState* bar = FindBar(window.get(), barIndex);
    // The limit lies between min and max, so the int conversion holds.
    return bar ? static_cast<int>(Limit(*bar)) : 0;
}

BOOL ShowScrollBar(HWND handle, int bar, BOOL show) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The client size depends on which bars are shown, so ResizeClient reallocates the buffer.
    // WM_SIZE goes out only when the client size actually changed.
    const int oldWidth = window->ClientWidth();
    const int oldHeight = window->ClientHeight();
    if (bar == SB_HORZ || bar == SB_BOTH)
        Show(*window, SB_HORZ, show != FALSE);
    if (bar == SB_VERT || bar == SB_BOTH)
        Show(*window, SB_VERT, show != FALSE);
    try {
        ResizeClient(*window);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (window->ClientWidth() != oldWidth || window->ClientHeight() != oldHeight)
        SendSize(handle);
    return TRUE;
}

// Enabling is treated as showing.
void EnableScrollBarCtrl(HWND handle, int bar, BOOL enable) {
    ShowScrollBar(handle, bar, enable);
}
