// The update region, painting, scrolling a window's pixels and window device contexts.
#include "platform/internal/WindowObjects.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

// Sets ERROR_INVALID_PARAMETER and answers FALSE, so a BOOL caller can return the call directly,
// as EndPaint does.
BOOL InvalidParameter() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// An empty box takes the next rectangle whole instead of merging with it, so the starting
// {0,0,0,0} does not stretch the result toward the origin. For example, {10,10,20,20} and
// {30,5,40,15} give {10,5,40,20}. An empty list gives all zeros.
RECT Bounds(const std::vector<RECT>& rects) {
    RECT box{0, 0, 0, 0};
    for (const RECT& r : rects) {
        if (IsEmpty(box)) {
            box = r;
            continue;
        }
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

// Each edge is shifted in 64 bits and then clamped into limit, so the result never leaves limit. A
// rectangle moved wholly outside collapses onto limit's edge, and IsEmpty reports it. For example,
// {0,0,100,50} moved by dx 30 within itself gives {30,0,100,50}.
RECT Offset(const RECT& r, long long dx, long long dy, const RECT& limit) {
    auto clamp = [](long long v, LONG low, LONG high) {
        return static_cast<LONG>(std::clamp<long long>(v, low, high));
    };
    return RECT{clamp(r.left + dx, limit.left, limit.right),
                clamp(r.top + dy, limit.top, limit.bottom),
                clamp(r.right + dx, limit.left, limit.right),
                clamp(r.bottom + dy, limit.top, limit.bottom)};
}

// Moves the pixels of the area by (dx, dy) within it; answers the area the moved pixels cover.
RECT MovePixels(GdiBitmap& bitmap, const RECT& area, long long dx, long long dy) {
    // target is the area shifted and cut back to the area, which gives the destination pixels. For
    // example, area {0,0,100,100} with dy 10 gives target {0,10,100,100}, and each of its rows
    // comes from the row 10 above. The area must lie inside the bitmap.
    const RECT target = Offset(area, dx, dy, area);
    if (IsEmpty(target))
        return target;
    const long long width = target.right - target.left;
    // Copies one destination row from the row (dy) above and the column (dx) to the left. memmove
    // is needed because, when dx is not zero, source and destination overlap within the same row.
    const auto row = [&](long long y) {
        std::uint32_t* to = bitmap.pixels.data() + y * bitmap.width + target.left;
        const std::uint32_t* from =
            bitmap.pixels.data() + (y - dy) * bitmap.width + target.left - dx;
        std::memmove(to, from, static_cast<std::size_t>(width) * 4);
    };
    // When rows move down, copying runs bottom-up so that no source row is overwritten before it
    // is read; otherwise it runs top-down.
    if (dy > 0)
        for (long long y = target.bottom - 1; y >= target.top; --y)
            row(y);
    else
        for (long long y = target.top; y < target.bottom; ++y)
            row(y);
    return target;
}

// Moves the part of the update region inside the area with the pixels.
void MoveUpdate(Window& window, const RECT& area, long long dx, long long dy) {
    // Captured first because SubtractFromUpdate clears the flag if the region empties, and the
    // moved pieces must keep it.
    const bool erase = window.erase;
    std::vector<RECT> moved;
    // The shifted pieces are collected before update changes. Parts pushed outside the area
    // collapse in Offset and are dropped. Update rectangles outside the area stay as they are.
    for (const RECT& r : window.update) {
        const RECT inside = Intersect(r, area);
        if (IsEmpty(inside))
            continue;
        const RECT shifted = Offset(inside, dx, dy, area);
        if (!IsEmpty(shifted))
            moved.push_back(shifted);
    }
    // The whole area is removed and the moved pieces added back; ScrollWindow then adds the strip
    // the move left uncovered.
    SubtractFromUpdate(window, area);
    for (const RECT& r : moved)
        AddToUpdate(window, r, erase);
}

} // namespace

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Disjoint or merely touching rectangles give all zeros instead of an inverted rectangle.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

// Each rectangle hit by rect splits into at most four non-overlapping pieces: full-width bands
// above and below the cut, and side pieces within the cut's rows. For example, {0,0,10,10} minus
// {3,3,6,6} leaves {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
void Subtract(std::vector<RECT>& rects, const RECT& rect) {
    std::vector<RECT> rest;
    for (const RECT& r : rects) {
        const RECT cut = Intersect(r, rect);
        if (IsEmpty(cut)) {
            rest.push_back(r);
            continue;
        }
        const RECT pieces[] = {{r.left, r.top, r.right, cut.top},
                               {r.left, cut.bottom, r.right, r.bottom},
                               {r.left, cut.top, cut.left, cut.bottom},
                               {cut.right, cut.top, r.right, cut.bottom}};
        for (const RECT& piece : pieces)
            if (!IsEmpty(piece))
                rest.push_back(piece);
    }
    rects.swap(rest);
}

// The rectangle is clipped to the client area, and its area is subtracted from update before it is
// appended, so the update rectangles never overlap. The erase flag only accumulates until the
// region empties.
void AddToUpdate(Window& window, const RECT& rect, bool erase) {
    const RECT clipped = Intersect(rect, window.ClientRect());
    if (IsEmpty(clipped))
        return;
    window.erase = window.erase || erase;
    Subtract(window.update, clipped);
    window.update.push_back(clipped);
}

// Clearing erase once nothing is left keeps a later invalidation without erase from inheriting an
// old request.
void SubtractFromUpdate(Window& window, const RECT& rect) {
    Subtract(window.update, rect);
    if (window.update.empty())
        window.erase = false;
}

// The DC draws straight into the window's pixel buffer, which it shares through the same
// shared_ptr, so drawing shows up in window->pixels.
HDC WindowDC(HWND handle) {
    auto window = FindWindow(handle);
    if (!window)
        return nullptr;
    auto dc = NewDC(OBJ_DC);
    dc->fromGetDC = true;
    dc->bitmap = Selected<GdiBitmap>{nullptr, window->pixels};
    return static_cast<HDC>(RegisterObject(dc));
}

// Copies the pixels, so later painting leaves out unchanged.
bool ReadWindowPixels(HWND handle, WindowPixels& out) {
    auto window = FindWindow(handle);
    if (!window)
        return false;
    out.width = window->pixels->width;
    out.height = window->pixels->height;
    out.pixels.assign(window->pixels->pixels.begin(), window->pixels->pixels.end());
    return true;
}

// Answers a copy. For an unknown handle it answers an empty list, with FindWindow's error set.
std::vector<RECT> UpdateRegionRects(HWND handle) {
    auto window = FindWindow(handle);
    return window ? window->update : std::vector<RECT>{};
}

} // namespace platform

using namespace platform;

// A null rect invalidates the whole client area.
BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    AddToUpdate(*window, rect ? *rect : window->ClientRect(), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT* rect) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    SubtractFromUpdate(*window, rect ? *rect : window->ClientRect());
    return TRUE;
}

// The third argument is ignored. rect receives the bounding box of the update rectangles, which is
// all zeros when nothing is pending.
BOOL GetUpdateRect(HWND handle, RECT* rect, BOOL) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    if (rect)
        *rect = Bounds(window->update);
    return window->update.empty() ? FALSE : TRUE;
}

// WM_PAINT is dispatched synchronously, and only when something is pending; the call answers TRUE
// either way.
BOOL UpdateWindow(HWND handle) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    if (!window->update.empty()) {
        MSG paint{handle, WM_PAINT, 0, 0, 0, POINT{0, 0}};
        DispatchMessageW(&paint);
    }
    return TRUE;
}

// The box and erase flag are read before update is swapped out, so invalidations made while
// painting collect in a fresh region. During WM_ERASEBKGND, window->erasing holds the region being
// erased. fErase is TRUE when the handler answered 0.
HDC BeginPaint(HWND handle, PAINTSTRUCT* paint) {
    auto window = FindWindow(handle);
    if (!window)
        return nullptr;
    if (!paint) {
        InvalidParameter();
        return nullptr;
    }
    // The DC is made before update is consumed, so a failure here leaves the pending region
    // intact.
    const HDC dc = WindowDC(handle);
    if (!dc)
        return nullptr;
    const RECT box = Bounds(window->update);
    const bool erase = window->erase;
    std::vector<RECT> region;
    region.swap(window->update);
    window->erase = false;
    window->painted = true;
    BOOL stillToErase = FALSE;
    if (erase) {
        window->erasing = std::move(region);
        stillToErase = SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
        window->erasing.clear();
    }
    *paint = PAINTSTRUCT{dc, stillToErase, box};
    return dc;
}

BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) {
    if (!paint)
        return InvalidParameter();
    ReleaseDC(handle, paint->hdc);
    return TRUE;
}

// The area is the client area cut by rect and clip. Pixels and update move together, and the strip
// left uncovered is invalidated with erase. For example, area {0,0,100,100} with dy 10 covers
// {0,10,100,100} and invalidates {0,0,100,10}.
BOOL ScrollWindow(HWND handle, int dx, int dy, const RECT* rect, const RECT* clip) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    RECT area = window->ClientRect();
    if (rect)
        area = Intersect(area, *rect);
    if (clip)
        area = Intersect(area, *clip);
    if (IsEmpty(area) || (dx == 0 && dy == 0))
        return TRUE;
    const RECT covered = MovePixels(*window->pixels, area, dx, dy);
    MoveUpdate(*window, area, dx, dy);
    std::vector<RECT> uncovered{area};
    Subtract(uncovered, covered);
    for (const RECT& r : uncovered)
        AddToUpdate(*window, r, true);
    return TRUE;
}

// The region and flags are ignored.
HDC GetDCEx(HWND handle, HRGN, DWORD) {
    return GetDC(handle);
}
