// Windows: window classes and window objects, messages and the message queue, scroll bars, mouse
// capture, focus and the key-state table, cursors, the update region and painting, and device
// contexts over a window's own pixels.
//
// A window has a class (style, window procedure, cursor, background brush), a rectangle in its
// parent's client coordinates (in screen coordinates for a window without parent) and a client
// area: the window rectangle less the scroll bars shown at its right and bottom edges. Its
// client area has a 32-bit pixel buffer of its own (bytes B, G, R, x, top row first) that window
// device contexts draw into and the host reads back.
//
// Messages are delivered synchronously on the host's thread: SendMessageW calls the window
// procedure directly (a procedure may send to its own window, re-entering itself); input and
// PostMessageW go through one message queue that PeekMessageW/DispatchMessageW empty, and
// PeekMessageW makes a WM_PAINT for a window with a non-empty update region only when no other
// message waits. An exception leaving a window procedure is caught where the message was
// delivered, handed to the dispatch failure handler (platform::SetDispatchFailureHandler) and the
// message answers 0.
//
// Every call on a null, destroyed or foreign handle fails (0, FALSE or null), sets the last error
// to ERROR_INVALID_WINDOW_HANDLE and changes nothing, except where a null window has a meaning
// of its own (the screen for GetDC and MapWindowPoints, no focus for SetFocus). Windows, their
// queue and the input state belong to the host's thread: none of these calls may run on another
// thread.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using WPARAM = UINT_PTR;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LONG_PTR = std::intptr_t;
using SHORT = std::int16_t;
using ATOM = WORD;

struct HINSTANCE__;
struct HCURSOR__;
struct HMENU__;
using HINSTANCE = HINSTANCE__*;
using HCURSOR = HCURSOR__*;
using HMENU = HMENU__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// Word and byte packing of message parameters.
constexpr WORD LOWORD(UINT_PTR value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(UINT_PTR value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
constexpr BYTE LOBYTE(UINT_PTR value) {
    return static_cast<BYTE>(value & 0xFF);
}
constexpr BYTE HIBYTE(UINT_PTR value) {
    return static_cast<BYTE>((value >> 8) & 0xFF);
}
constexpr WORD MAKEWORD(BYTE low, BYTE high) {
    return static_cast<WORD>(low | (high << 8));
}
constexpr DWORD MAKELONG(WORD low, WORD high) {
    return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return MAKELONG(low, high);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(MAKELONG(low, high));
}
// The signed coordinates of a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM value) {
    return static_cast<SHORT>(LOWORD(static_cast<UINT_PTR>(value)));
}
constexpr int GET_Y_LPARAM(LPARAM value) {
    return static_cast<SHORT>(HIWORD(static_cast<UINT_PTR>(value)));
}
// The signed wheel distance and the key flags of a WM_MOUSEWHEEL's wParam.
constexpr SHORT GET_WHEEL_DELTA_WPARAM(WPARAM value) {
    return static_cast<SHORT>(HIWORD(value));
}
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM value) {
    return LOWORD(value);
}

// WM_HSCROLL/WM_VSCROLL wParam: the scroll code in the low word and the thumb position as a
// full 32-bit int above it (bits 16 to 47), so positions beyond 16 bits arrive whole; HIWORD
// still answers the position's low 16 bits.
constexpr WPARAM MakeScrollWParam(int code, int position) {
    return static_cast<WPARAM>(static_cast<WORD>(code)) |
           (static_cast<WPARAM>(static_cast<std::uint32_t>(position)) << 16);
}
constexpr int ScrollCodeOf(WPARAM value) {
    return LOWORD(value);
}
constexpr int ScrollPositionOf(WPARAM value) {
    return static_cast<int>(static_cast<std::uint32_t>(value >> 16));
}

// Resource names given as integers.
inline LPCWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(id));
}
inline bool IS_INTRESOURCE(LPCWSTR name) {
    return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0;
}

// Last errors of the window calls.
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr DWORD ERROR_NO_SCROLLBARS = 1447;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_CAPTURECHANGED = 0x0215;
inline constexpr UINT WM_PRINT = 0x0317;
inline constexpr UINT WM_PRINTCLIENT = 0x0318;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE types; WM_SETCURSOR hit-test code; WM_PRINT flags.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WORD HTCLIENT = 1;
inline constexpr LPARAM PRF_CLIENT = 0x0004;

// Mouse message key flags.
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr int WHEEL_DELTA = 120;
inline constexpr UINT WHEEL_PAGESCROLL = 0xFFFFFFFFu;

// WM_KEYDOWN lParam: repeat count in bits 0 to 15; bit 30 (0x4000 of the flags word, the high
// word) set when the key was already down: an auto-repeat.
inline constexpr LPARAM KF_REPEAT_LPARAM = 0x40000000;
inline constexpr WORD KF_REPEAT = 0x4000;

// Virtual keys.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;

// Scroll bars and scroll codes.
inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SB_CTL = 2;
inline constexpr int SB_BOTH = 3;
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_LEFT = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_RIGHT = 7;
inline constexpr int SB_ENDSCROLL = 8;

inline constexpr UINT SIF_RANGE = 0x0001;
inline constexpr UINT SIF_PAGE = 0x0002;
inline constexpr UINT SIF_POS = 0x0004;
inline constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
inline constexpr UINT SIF_TRACKPOS = 0x0010;
inline constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO {
    UINT cbSize; // sizeof(SCROLLINFO), 28
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);

// Window and class styles; window and class value indices.
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr UINT CS_DBLCLKS = 0x0008;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWLP_USERDATA = -21;
inline constexpr int GCL_HCURSOR = -12;
inline constexpr int GCL_STYLE = -26;

// System metrics and parameters.
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;

// GetDCEx flags (all answer the same client device context here).
inline constexpr DWORD DCX_WINDOW = 0x0001;
inline constexpr DWORD DCX_CACHE = 0x0002;
inline constexpr DWORD DCX_CLIPCHILDREN = 0x0008;
inline constexpr DWORD DCX_CLIPSIBLINGS = 0x0010;

// PeekMessageW removal.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Region kinds of GetWindowRgnBox (0 on failure).
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;

// The system's cursors.
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);

struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    HINSTANCE hInstance;
    HCURSOR hCursor;       // the class cursor, shown by DefWindowProcW's WM_SETCURSOR
    HBRUSH hbrBackground;  // fills the update region in DefWindowProcW's WM_ERASEBKGND
    LPCWSTR lpszClassName; // compared without regard to case
};

// WM_CREATE's lParam.
struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt; // screen position of the mouse for input messages
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase; // TRUE when the background still needs erasing (WM_ERASEBKGND answered 0)
    RECT rcPaint;
};

// Classes. A class name is unique per process; a class with windows cannot be unregistered.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);

// Windows. Width and height are 0 to 16384 (a negative size counts as 0). Creation sends
// WM_CREATE (an answer of -1 destroys the window and answers null), then one WM_SIZE with the
// client size; a WS_VISIBLE window starts wholly invalid, to be erased. A WS_CHILD window needs
// a parent and is placed in the parent's client coordinates.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID parameter);
// The window gets WM_DESTROY, then its children are destroyed the same way; during WM_DESTROY
// IsWindow still answers TRUE. A destroyed window loses the capture, the focus and its queued
// messages.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
HWND GetParent(HWND window);

// (0, 0, client width, client height).
BOOL GetClientRect(HWND window, RECT* rect);
// The window rectangle in screen coordinates.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);
// From one window's client coordinates to another's; a null window is the screen. Answers the
// horizontal offset in the low word and the vertical in the high word (0 on failure).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
// Moves and sizes the window in its parent's client coordinates. A change of client size sends
// one WM_SIZE and invalidates the uncovered part of the client area; repaint also invalidates
// the parent's client area.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
// Clips what the host shows of the window to a region in window coordinates (null: no region).
// The window takes the region: its handle is deleted. Answers nonzero on success.
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// The bounding box of the window's region: SIMPLEREGION, or NULLREGION when it has none.
int GetWindowRgnBox(HWND window, RECT* rect);

// GWL_STYLE (WS_HSCROLL/WS_VSCROLL follow the bars shown) and GWLP_USERDATA.
LONG GetWindowLongW(HWND window, int index);
LONG_PTR GetWindowLongPtrW(HWND window, int index);
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value); // GWLP_USERDATA only
// GCL_HCURSOR (the handle value; cursor handles fit in 32 bits) and GCL_STYLE of the window's
// class; SetClassLongW changes the class cursor of every window of the class and answers the
// previous one.
DWORD GetClassLongW(HWND window, int index);
DWORD SetClassLongW(HWND window, int index, LONG value);

// Messages.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queued messages first, oldest first; then, when none waits, a WM_PAINT for a visible window
// whose update region is not empty. FALSE when there is nothing to do. A filter window or range
// limits what is answered (0, 0: every message).
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// Calls the window procedure. A WM_PAINT whose procedure neither paints nor validates
// validates the window, so that the pump does not paint it forever.
LRESULT DispatchMessageW(const MSG* message);
// The default answers: WM_ERASEBKGND fills the update region with the class brush (1; 0 without
// brush); WM_PAINT paints nothing and validates; WM_SETCURSOR over the client area shows the
// class cursor (TRUE); everything else answers 0.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Scroll bars of a window: per bar a range [min, max], a page and a position kept within
// [min, max - max(page - 1, 0)], and whether it is shown. The scroll functions never show or
// hide a bar; the redraw flags are accepted and ignored (the host draws the bars).
// SIF_RANGE, SIF_PAGE, SIF_POS in any combination; cbSize must be 28. Answers the position.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
// Answers the previous position.
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);
int GetScrollPos(HWND window, int bar);
// max - min must not exceed INT_MAX.
BOOL SetScrollRange(HWND window, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* min, int* max);
// The largest position: max - max(page - 1, 0), computed in 64 bits.
int GetScrollLimit(HWND window, int bar);
// Shows or hides SB_HORZ, SB_VERT or SB_BOTH. The client area shrinks or grows by the bar
// thickness (SM_CXVSCROLL, SM_CYHSCROLL) and, when its size changed, one WM_SIZE is sent.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// A window without scroll-bar controls shows or hides its own bars.
void EnableScrollBarCtrl(HWND window, int bar, BOOL enable);

// Host settings (platform::SetWindowSettings): bar thickness, double-click time and rectangle,
// wheel lines.
int GetSystemMetrics(int index);
BOOL SystemParametersInfoW(UINT action, UINT parameter, LPVOID value, UINT winIni);
UINT GetDoubleClickTime();

// Mouse capture: while a window holds it, every mouse message goes to it in its client
// coordinates. Taking or releasing it sends WM_CAPTURECHANGED (lParam: the new holder) to the
// window that loses it. SetCapture answers the previous holder.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Keyboard focus: keys and the wheel go to the focus window; a button press gives the focus to
// the window pressed. SetFocus answers the previous focus window.
HWND SetFocus(HWND window);
HWND GetFocus();

// The key-state table: the high bit (0x8000) while the key is down, the low bit toggled by each
// press.
SHORT GetKeyState(int virtualKey);
// The virtual key of a character on a US keyboard in the low byte and 1 in the high byte when it
// needs Shift; -1 for a character without key. Letters, digits, space and the punctuation keys.
SHORT VkKeyScanW(wchar_t character);

// Cursors. A null instance with IDC_ARROW or IDC_WAIT loads a system cursor; a module instance
// loads one of its cursor resources (platform::AddCursorResource). The same cursor answers the
// same handle every time; cursors are never destroyed.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// The cursor shown; answers the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// The update region (a union of rectangles in client coordinates) and its erase flag.
// A null rectangle means the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
// The bounding box of the update region; answers whether it is not empty (erase is ignored).
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND window);
// A device context over the window's pixels. Sends WM_ERASEBKGND with it first when the update
// region is to be erased; validates the whole update region, whose bounding box is rcPaint.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// Moves the client pixels by (dx, dy) (rect and clip: null, the whole client area, or a
// rectangle that limits both), moves the update region with them and adds the uncovered strips
// to it, to be erased.
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* rect, const RECT* clip);

// A device context over the window's client pixels, with its own state (viewport origin, raster
// operation, selected objects), clipped to the client area; released with ReleaseDC. The clip
// region and the flags are accepted and change nothing. GetDC (gdi.h) answers the same.
HDC GetDCEx(HWND window, HRGN clip, DWORD flags);

namespace platform {

// Settings a host chooses.
struct WindowSettings {
    int scrollBarThickness = 17; // SM_CXVSCROLL and SM_CYHSCROLL
    UINT doubleClickTime = 500;  // milliseconds
    int doubleClickWidth = 4;    // SM_CXDOUBLECLK: the second press lies within half of it
    int doubleClickHeight = 4;   // SM_CYDOUBLECLK
    UINT wheelScrollLines = 3;
};
void SetWindowSettings(const WindowSettings& settings);
WindowSettings GetWindowSettings();

// Input from the host, as the system delivers it, queued for PeekMessageW. A mouse event at a
// screen point goes to the capture holder, else to the topmost visible window under the point
// (inside its region); its key flags follow the key-state table, whose VK_LBUTTON entry the
// button events set. A press within the double-click time (measured on the host's clock, time
// in milliseconds) and rectangle of the previous press on the same window of a CS_DBLCLKS
// class arrives as WM_LBUTTONDBLCLK. A press gives the focus to its window. Each mouse message
// is preceded by WM_SETCURSOR (hit-test HTCLIENT) when no window holds the capture.
// message: WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP or WM_MOUSEWHEEL (with wheelDelta).
// Answers FALSE when no window receives the event (outside every window, over a scroll bar, or a
// wheel without focus window); such a press counts only as the previous press of the next one,
// which is then no double-click.
BOOL PostMouseInput(UINT message, POINT screen, DWORD time, int wheelDelta = 0);
// Sets the key in the key-state table; a press posts WM_KEYDOWN to the focus window with
// repeat count 1 and the repeat bit when the key was already down.
void PostKeyInput(int virtualKey, bool down, DWORD time);
// The keys of the modifier flags (MK_SHIFT, MK_CONTROL) that the key-state table does not hold
// yet: a host presses them around a mouse event that carries those flags.
std::vector<int> ModifierKeysToHold(WPARAM modifiers);

// The cursor a person sees: the wait cursor while a wait is in progress, else the cursor set.
HCURSOR ShownCursor();
// The resource id of a cursor (32512 for IDC_ARROW, ...), or -1 for no cursor.
int CursorResourceId(HCURSOR cursor);
// Makes a cursor resource of a module loadable by LoadCursorW(module, MAKEINTRESOURCEW(id)).
BOOL AddCursorResource(HINSTANCE module, WORD id);
// Nested waits: while the count is above 0 the wait cursor is shown.
void BeginWaitCursor();
void EndWaitCursor();

// Receives each exception that left a window procedure: the window, the message and what()
// (or "unknown exception"). Null restores the default, which ignores it.
using DispatchFailureHandler =
    std::function<void(HWND window, UINT message, const std::string& what)>;
void SetDispatchFailureHandler(DispatchFailureHandler handler);

// A copy of a window's client pixels (B, G, R, x, top row first).
struct WindowPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};
bool ReadWindowPixels(HWND window, WindowPixels& out);

// The rectangles of a window's update region (empty when valid).
std::vector<RECT> UpdateRegionRects(HWND window);

} // namespace platform
