// Window classes and windows: creation and destruction, rectangles and coordinates, placement,
// window regions and the values kept per window and per class.
#include "platform/internal/WindowObjects.h"

#include <algorithm>
#include <cwctype>
#include <limits>
#include <map>
#include <new>
#include <utility>

namespace platform {
namespace {

// Sets the last error and answers the given value, which defaults to zero or null.
template <class T> T Fail(DWORD error, T answer = T{}) {
    SetLastError(error);
    return answer;
}

// The window of a call that reads or writes *argument: null, with the last error set, when the
// handle names no window or the argument is missing.
template <class T> std::shared_ptr<Window> FindWindowWith(HWND handle, const T* argument) {
    auto window = FindWindow(handle);
    // An unknown handle keeps FindWindow's ERROR_INVALID_WINDOW_HANDLE; a missing argument is
    // reported only for an existing window.
    if (window && !argument)
        return Fail<std::shared_ptr<Window>>(ERROR_INVALID_PARAMETER);
    return window;
}

// Orders names character by character after towlower, so names differing only in case are the same
// key. A second registration is refused, and a lookup matches any case.
struct NameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](wchar_t x, wchar_t y) { return std::towlower(x) < std::towlower(y); });
    }
};

// Allocated once and never deleted, so the map stays usable from code running during static
// destruction.
std::map<std::wstring, std::shared_ptr<WindowClass>, NameLess>& Classes() {
    static auto* classes = new std::map<std::wstring, std::shared_ptr<WindowClass>, NameLess>;
    return *classes;
}

// Handles of live windows in creation order; Unlink removes them.
std::vector<HWND>& Windows() {
    static auto* windows = new std::vector<HWND>;
    return *windows;
}

int ClampSize(int size) {
    return std::max(size, 0);
}

// A size within the cap whose rectangle from (x, y) stays within LONG.
bool PlacementAllowed(int x, int y, int width, int height) {
    // For example, an x within 10 of LONG's maximum with a width of 20 is refused.
    return width <= kMaxWindowSize && height <= kMaxWindowSize &&
           static_cast<long long>(x) + width <= std::numeric_limits<LONG>::max() &&
           static_cast<long long>(y) + height <= std::numeric_limits<LONG>::max();
}

// The right and bottom edges are computed in 64 bits; PlacementAllowed has already ensured that
// they fit in LONG.
RECT Placement(int x, int y, int width, int height) {
    return RECT{x, y, static_cast<LONG>(static_cast<long long>(x) + width),
                static_cast<LONG>(static_cast<long long>(y) + height)};
}

// Moves a point by an offset, in 64 bits.
void Shift(POINT& point, long long dx, long long dy) {
    // Saturates at LONG's bounds instead of wrapping.
    point.x = ClampedLong(point.x + dx);
    point.y = ClampedLong(point.y + dy);
}

// Allocates the client buffer; false when memory runs out.
bool MakeBuffer(Window& window) {
    // Starting from a 0×0 bitmap makes ResizeClient allocate at full size. That growth also marks
    // the whole client area for update, which CreateWindowExW then clears.
    window.pixels = std::make_shared<GdiBitmap>(0, 0);
    try {
        ResizeClient(window);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Removes the handle from the global list and the parent's children, and drops its input state. It
// lowers the class count so UnregisterClassW can succeed, then unregisters the handle, after which
// IsWindow answers FALSE.
void Unlink(Window& window) {
    auto& all = Windows();
    all.erase(std::remove(all.begin(), all.end(), window.handle), all.end());
    if (auto parent = LookupObjectAs<Window>(window.parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window.handle),
                       siblings.end());
    }
    ForgetWindowInput(window.handle);
    window.windowClass->windows -= 1;
    UnregisterObject(window.handle);
}

void Destroy(const std::shared_ptr<Window>& window) {
    // The destroying flag stops re-entry, for example a DestroyWindow from inside WM_DESTROY.
    if (window->destroying)
        return;
    window->destroying = true;
    // The window gets WM_DESTROY before its children. The child list is copied because each
    // child's Unlink removes it from this list during the loop.
    SendMessageW(window->handle, WM_DESTROY, 0, 0);
    const std::vector<HWND> children = window->children;
    for (HWND child : children)
        if (auto found = LookupObjectAs<Window>(child))
            Destroy(found);
    Unlink(*window);
}

// rect is relative to the parent's client origin, so recursing through the parents gives screen
// coordinates; a top-level window uses rect as it stands.
POINT WindowOrigin(const Window& window) {
    POINT origin{window.rect.left, window.rect.top};
    if (auto parent = LookupObjectAs<Window>(window.parent)) {
        const POINT parentOrigin = ClientOrigin(*parent);
        Shift(origin, parentOrigin.x, parentOrigin.y);
    }
    return origin;
}

} // namespace

// Clamps a 64-bit value into LONG's range.
LONG ClampedLong(long long value) {
    return static_cast<LONG>(std::clamp<long long>(value, std::numeric_limits<LONG>::min(),
                                                   std::numeric_limits<LONG>::max()));
}

int Window::ClientWidth() const {
    return pixels ? pixels->width : 0;
}

int Window::ClientHeight() const {
    return pixels ? pixels->height : 0;
}

// Sets ERROR_INVALID_WINDOW_HANDLE on a miss, and callers return without setting another error.
std::shared_ptr<Window> FindWindow(HWND handle) {
    auto window = LookupObjectAs<Window>(handle);
    if (!window)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

const std::vector<HWND>& AllWindows() {
    return Windows();
}

// The client area starts at the window's top-left corner, because ResizeClient takes the bars'
// room only from the width and height.
POINT ClientOrigin(const Window& window) {
    return WindowOrigin(window);
}

// The client size is the window size less the bar thickness for each shown bar, never below zero;
// for example, 200×100 with a 16-pixel vertical bar gives 184×100. The overlapping top-left pixels
// are kept and new ones set to 0xFFFFFF. The old buffer is swapped out only after the new one is
// built, so a bad_alloc, which callers catch, leaves it unchanged.
void ResizeClient(Window& window) {
    GdiBitmap& bitmap = *window.pixels;
    const int oldWidth = bitmap.width;
    const int oldHeight = bitmap.height;
    const int thickness = GetWindowSettings().scrollBarThickness;
    const long long barWidth = window.bars[SB_VERT].shown ? thickness : 0;
    const long long barHeight = window.bars[SB_HORZ].shown ? thickness : 0;
    const int width = static_cast<int>(std::max<long long>(
        0, static_cast<long long>(window.rect.right) - window.rect.left - barWidth));
    const int height = static_cast<int>(std::max<long long>(
        0, static_cast<long long>(window.rect.bottom) - window.rect.top - barHeight));
    if (width != bitmap.width || height != bitmap.height) {
        PixelVector pixels(static_cast<std::size_t>(width) * height, 0xFFFFFF);
        const int keepWidth = std::min(width, bitmap.width);
        const int keepHeight = std::min(height, bitmap.height);
        for (int y = 0; y < keepHeight; ++y)
            std::copy_n(bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.width,
                        keepWidth, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
        bitmap.pixels.swap(pixels);
        bitmap.width = width;
        bitmap.height = height;
    }
    // Newly exposed strips are invalidated with erase. For example, 100×50 growing to 120×60 adds
    // {100,0,120,60} and {0,50,120,60}; they overlap, but AddToUpdate subtracts before appending.
    if (width > oldWidth)
        AddToUpdate(window, RECT{oldWidth, 0, width, height}, true);
    if (height > oldHeight)
        AddToUpdate(window, RECT{0, oldHeight, width, height}, true);
}

void SendSize(HWND window) {
    auto found = LookupObjectAs<Window>(window);
    if (!found)
        return;
    // Each dimension is cut to 16 bits by the WORD casts. The message always says SIZE_RESTORED.
    const LPARAM size = MAKELPARAM(static_cast<WORD>(found->ClientWidth()),
                                   static_cast<WORD>(found->ClientHeight()));
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, size);
}

} // namespace platform

using namespace platform;

ATOM RegisterClassW(const WNDCLASSW* description) {
    // Refuses a missing description, name or procedure, an integer-atom name and an empty name.
    if (!description || !description->lpszClassName || !description->lpfnWndProc ||
        IS_INTRESOURCE(description->lpszClassName) || !*description->lpszClassName)
        return Fail<ATOM>(ERROR_INVALID_PARAMETER);
    auto& classes = Classes();
    const std::wstring name = description->lpszClassName;
    if (classes.count(name))
        return Fail<ATOM>(ERROR_CLASS_ALREADY_EXISTS);
    auto windowClass = std::make_shared<WindowClass>();
    windowClass->name = name;
    windowClass->style = description->style;
    windowClass->procedure = description->lpfnWndProc;
    windowClass->instance = description->hInstance;
    windowClass->cursor = description->hCursor;
    windowClass->background = description->hbrBackground;
    classes.emplace(name, windowClass);
    // Atoms count up from 0xC000, one per successful registration, and are not reused after
    // UnregisterClassW.
    static ATOM next = 0xC000;
    return next++;
}

// The instance is ignored. The class cannot go while any window of it exists.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    if (!className || IS_INTRESOURCE(className))
        return Fail<BOOL>(ERROR_CANNOT_FIND_WND_CLASS);
    auto& classes = Classes();
    auto found = classes.find(className);
    if (found == classes.end())
        return Fail<BOOL>(ERROR_CANNOT_FIND_WND_CLASS);
    if (found->second->windows > 0)
        return Fail<BOOL>(ERROR_CLASS_HAS_WINDOWS);
    classes.erase(found);
    return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter) {
    if (!className || IS_INTRESOURCE(className))
        return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS);
    auto found = Classes().find(className);
    if (found == Classes().end())
        return Fail<HWND>(ERROR_CANNOT_FIND_WND_CLASS);
    // FindWindow has already set the error for a bad parent.
    if (parent && !FindWindow(parent))
        return nullptr;
    if ((style & WS_CHILD) && !parent)
        return Fail<HWND>(ERROR_TLW_WITH_WSCHILD);
    // Negative sizes become zero before the placement check.
    width = ClampSize(width);
    height = ClampSize(height);
    if (!PlacementAllowed(x, y, width, height))
        return Fail<HWND>(ERROR_INVALID_PARAMETER);

    auto window = std::make_shared<Window>();
    window->windowClass = found->second;
    window->parent = parent;
    // The scroll style bits are cleared and then set again from the bars' shown flags, so style
    // and bars agree from the start.
    window->style = style & ~(WS_HSCROLL | WS_VSCROLL);
    window->rect = Placement(x, y, width, height);
    window->bars[SB_HORZ].shown = (style & WS_HSCROLL) != 0;
    window->bars[SB_VERT].shown = (style & WS_VSCROLL) != 0;
    if (window->bars[SB_HORZ].shown)
        window->style |= WS_HSCROLL;
    if (window->bars[SB_VERT].shown)
        window->style |= WS_VSCROLL;
    if (!MakeBuffer(*window))
        return Fail<HWND>(ERROR_NOT_ENOUGH_MEMORY);
    // Drops the update that MakeBuffer's resize added; only a WS_VISIBLE window starts with its
    // whole client area invalid.
    window->update.clear();
    window->erase = false;
    if (style & WS_VISIBLE)
        AddToUpdate(*window, window->ClientRect(), true);

    // The handle is registered, counted and linked before WM_CREATE, so the procedure can already
    // use it.
    const HWND handle = static_cast<HWND>(RegisterObject(window));
    window->handle = handle;
    window->windowClass->windows += 1;
    Windows().push_back(handle);
    if (auto parentWindow = LookupObjectAs<Window>(parent))
        parentWindow->children.push_back(handle);

    CREATESTRUCTW create{
        parameter,  instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // A WM_CREATE answer of -1 destroys the window and fails creation.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        Destroy(window);
        return nullptr;
    }
    // The WM_CREATE or WM_SIZE handler may have destroyed the window, so the handle is checked
    // again after each.
    if (!IsWindow(handle))
        return nullptr;
    SendSize(handle);
    return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    Destroy(window);
    return TRUE;
}

BOOL IsWindow(HWND handle) {
    return LookupObjectAs<Window>(handle) ? TRUE : FALSE;
}

HWND GetParent(HWND handle) {
    auto window = FindWindow(handle);
    return window ? window->parent : nullptr;
}

BOOL GetClientRect(HWND handle, RECT* rect) {
    auto window = FindWindowWith(handle, rect);
    if (!window)
        return FALSE;
    *rect = window->ClientRect();
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect) {
    auto window = FindWindowWith(handle, rect);
    if (!window)
        return FALSE;
    // The window's screen origin plus its size, clamped by Shift.
    const POINT origin = WindowOrigin(*window);
    POINT end = origin;
    Shift(end, static_cast<long long>(window->rect.right) - window->rect.left,
          static_cast<long long>(window->rect.bottom) - window->rect.top);
    *rect = RECT{origin.x, origin.y, end.x, end.y};
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point) {
    auto window = FindWindowWith(handle, point);
    if (!window)
        return FALSE;
    const POINT origin = ClientOrigin(*window);
    Shift(*point, -static_cast<long long>(origin.x), -static_cast<long long>(origin.y));
    return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point) {
    auto window = FindWindowWith(handle, point);
    if (!window)
        return FALSE;
    const POINT origin = ClientOrigin(*window);
    Shift(*point, origin.x, origin.y);
    return TRUE;
}

// A null window stands for the screen, with origin (0,0). The answer packs dx in the low word and
// dy in the high word, each cut to 16 bits. For example, origins (100,50) and (10,20) shift every
// point by (90,30).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT fromOrigin{0, 0};
    POINT toOrigin{0, 0};
    if (from) {
        auto window = FindWindow(from);
        if (!window)
            return 0;
        fromOrigin = ClientOrigin(*window);
    }
    if (to) {
        auto window = FindWindow(to);
        if (!window)
            return 0;
        toOrigin = ClientOrigin(*window);
    }
    if (count > 0 && !points)
        return Fail<int>(ERROR_INVALID_PARAMETER);
    const long long dx = static_cast<long long>(fromOrigin.x) - toOrigin.x;
    const long long dy = static_cast<long long>(fromOrigin.y) - toOrigin.y;
    for (UINT i = 0; i < count; ++i)
        Shift(points[i], dx, dy);
    // Cleared so that a zero answer from dx = dy = 0 can be told apart from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint) {
    auto window = FindWindow(handle);
    if (!window)
        return FALSE;
    width = ClampSize(width);
    height = ClampSize(height);
    if (!PlacementAllowed(x, y, width, height))
        return Fail<BOOL>(ERROR_INVALID_PARAMETER);
    const int oldWidth = window->ClientWidth();
    const int oldHeight = window->ClientHeight();
    window->rect = Placement(x, y, width, height);
    try {
        ResizeClient(*window);
    } catch (const std::bad_alloc&) {
        return Fail<BOOL>(ERROR_NOT_ENOUGH_MEMORY);
    }
    // With repaint, the whole client areas of the window and of its parent are invalidated;
    // otherwise only growth that ResizeClient exposed is marked.
    if (repaint) {
        InvalidateRect(handle, nullptr, TRUE);
        if (window->parent)
            InvalidateRect(window->parent, nullptr, TRUE);
    }
    // WM_SIZE goes out only when the client size changed, not on a pure move.
    if (window->ClientWidth() != oldWidth || window->ClientHeight() != oldHeight)
        SendSize(handle);
    return TRUE;
}

// Only the region's rectangle is kept, and the region handle is unregistered, so it is not usable
// after this call. A null region removes the window's region.
int SetWindowRgn(HWND handle, HRGN region, BOOL) {
    auto window = FindWindow(handle);
    if (!window)
        return 0;
    if (!region) {
        window->hasRegion = false;
        return 1;
    }
    auto found = LookupObjectAs<GdiRegion>(region);
    if (!found)
        return Fail<int>(ERROR_INVALID_HANDLE);
    window->hasRegion = true;
    window->region = found->rect;
    UnregisterObject(region);
    return 1;
}

int GetWindowRgnBox(HWND handle, RECT* rect) {
    auto window = FindWindowWith(handle, rect);
    if (!window)
        return 0;
    // With no region, rect is left unchanged.
    if (!window->hasRegion)
        return NULLREGION;
    *rect = window->region;
    return SIMPLEREGION;
}

LONG GetWindowLongW(HWND handle, int index) {
    auto window = FindWindow(handle);
    if (!window)
        return 0;
    // GWL_STYLE is the only index answered here.
    if (index != GWL_STYLE)
        return Fail<LONG>(ERROR_INVALID_PARAMETER);
    return static_cast<LONG>(window->style);
}

LONG_PTR GetWindowLongPtrW(HWND handle, int index) {
    auto window = FindWindow(handle);
    if (!window)
        return 0;
    if (index == GWL_STYLE)
        return static_cast<LONG_PTR>(window->style);
    if (index != GWLP_USERDATA)
        return Fail<LONG_PTR>(ERROR_INVALID_PARAMETER);
    return window->userData;
}

LONG_PTR SetWindowLongPtrW(HWND handle, int index, LONG_PTR value) {
    auto window = FindWindow(handle);
    if (!window)
        return 0;
    if (index != GWLP_USERDATA)
        return Fail<LONG_PTR>(ERROR_INVALID_PARAMETER);
    // Set first so that a previous value of 0 can be told apart from a failure. The previous value
    // is answered.
    SetLastError(ERROR_SUCCESS);
    return std::exchange(window->userData, value);
}

DWORD GetClassLongW(HWND handle, int index) {
    auto window = FindWindow(handle);
    if (!window)
        return 0;
    switch (index) {
    case GCL_HCURSOR:
        // The cursor handle is cut to 32 bits.
        return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window->windowClass->cursor));
    case GCL_STYLE:
        return window->windowClass->style;
    default:
        return Fail<DWORD>(ERROR_INVALID_PARAMETER);
    }
}

DWORD SetClassLongW(HWND handle, int index, LONG value) {
    auto window = FindWindow(handle);
    if (!window)
        return 0;
    WindowClass& windowClass = *window->windowClass;
    // Set first so that a previous value of 0 is not taken for a failure. Each case answers the
    // previous value.
    SetLastError(ERROR_SUCCESS);
    switch (index) {
    case GCL_HCURSOR: {
        const HCURSOR cursor =
            reinterpret_cast<HCURSOR>(static_cast<UINT_PTR>(static_cast<DWORD>(value)));
        // A non-null cursor must have a resource id, that is, CursorResourceId must not be
        // negative.
        if (cursor && CursorResourceId(cursor) < 0)
            return Fail<DWORD>(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(
            reinterpret_cast<UINT_PTR>(std::exchange(windowClass.cursor, cursor)));
    }
    case GCL_STYLE:
        return std::exchange(windowClass.style, static_cast<UINT>(value));
    default:
        return Fail<DWORD>(ERROR_INVALID_PARAMETER);
    }
}
