// The objects behind window handles and the state the window calls share: classes, windows,
// the message queue and the input state.
#pragma once

#include "platform/internal/GdiObjects.h"
#include "platform/window.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr int kMaxWindowSize = 16384;

class WindowClass {
public:
    std::wstring name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    int windows = 0; // live windows of the class
};

struct ScrollBarState {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    bool shown = false;
};

class Window : public KernelObject {
public:
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    HWND parent = nullptr;
    std::vector<HWND> children; // oldest first: the last is on top
    DWORD style = 0;
    LONG_PTR userData = 0;
    RECT rect{}; // in the parent's client coordinates (screen coordinates without parent)
    ScrollBarState bars[2];
    std::shared_ptr<GdiBitmap> pixels; // the client area
    std::vector<RECT> update;          // the update region, in client coordinates
    bool erase = false;                // the update region is to be erased
    bool painted = false;              // BeginPaint ran since the last WM_PAINT dispatch
    std::vector<RECT> erasing;         // the region BeginPaint has WM_ERASEBKGND erase
    bool hasRegion = false;
    RECT region{}; // window coordinates
    bool destroying = false;

    // The client size is the size of the pixel buffer (ResizeClient keeps it).
    int ClientWidth() const;
    int ClientHeight() const;
    RECT ClientRect() const { return RECT{0, 0, ClientWidth(), ClientHeight()}; }
};

// The window of a handle, or null with ERROR_INVALID_WINDOW_HANDLE set; a window being destroyed
// is still found.
std::shared_ptr<Window> FindWindow(HWND handle);
// The live windows, oldest first.
const std::vector<HWND>& AllWindows();
// Client origin of a window in screen coordinates.
POINT ClientOrigin(const Window& window);
// Sizes the pixel buffer to the window rectangle less the bars shown, keeping the overlap, and
// invalidates what became uncovered. Sends no message; throws std::bad_alloc.
void ResizeClient(Window& window);
// A coordinate computed in 64 bits, clamped into LONG.
LONG ClampedLong(long long value);
// Sends WM_SIZE with the client size.
void SendSize(HWND window);

// Update region arithmetic.
bool IsEmpty(const RECT& r);
RECT Intersect(const RECT& a, const RECT& b);
void Subtract(std::vector<RECT>& rects, const RECT& rect);
void AddToUpdate(Window& window, const RECT& rect, bool erase);
void SubtractFromUpdate(Window& window, const RECT& rect);

// Input state shared by the queue and the input calls.
struct InputState {
    std::deque<MSG> queue;
    HWND capture = nullptr;
    HWND focus = nullptr;
    HCURSOR cursor = nullptr;
    int waits = 0;
    BYTE keys[256] = {}; // 0x80 down, 0x01 toggled
    // The last press, for double-clicks.
    HWND lastPressWindow = nullptr;
    DWORD lastPressTime = 0;
    POINT lastPress{};
    bool lastPressCounts = false;
};
InputState& Input();

// Forgets a window in the input state (capture, focus, queued messages).
void ForgetWindowInput(HWND window);

} // namespace platform
