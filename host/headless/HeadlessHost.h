// The headless container: a host window of a given size on a virtual screen, holding one child
// window that fills it; the message pump; input as a person would give it (mouse, wheel, keys,
// scroll-bar actions, capture loss, resizes) on a virtual clock the host advances; snapshots of
// what the host shows, as pixels or as a PNG file.
//
// Every input call queues what the system would deliver and then pumps until nothing is left to
// do, paints included. Points are in the host window's client coordinates. Time only moves with
// Advance, so double-clicks depend on the calls alone.
//
// One host at a time: it installs the window settings and the dispatch failure handler for its
// lifetime and restores the previous ones when destroyed.
#pragma once

#include "platform/window.h"

#include <string>
#include <vector>

namespace headless {

struct HostOptions {
    int width = 400;
    int height = 300;
    POINT screenOrigin{100, 50}; // where the host window sits on the virtual screen
    // Bars of 0 pixels, so that tests compute in whole client pixels; 17 for a person's window.
    platform::WindowSettings settings{0, 500, 4, 4, 3};
    COLORREF background = RGB(192, 192, 192); // the host window's own area
};

// An exception that left a window procedure.
struct DispatchFailure {
    HWND window;
    UINT message;
    std::string what;
};

class HeadlessHost {
public:
    explicit HeadlessHost(const HostOptions& options = HostOptions{});
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    HWND HostWindow() const { return host_; }
    // Creates the child window of a registered class, filling the host's client area
    // (WS_CHILD | WS_VISIBLE | extraStyle), with the parameter as CREATESTRUCTW::lpCreateParams.
    // Answers null when creation failed (WM_CREATE answered -1). The host keeps one child: a
    // second creation destroys the first.
    HWND CreateChild(LPCWSTR className, LPVOID parameter = nullptr, DWORD extraStyle = 0);
    HWND Child() const { return child_; }

    // The virtual clock, in milliseconds.
    DWORD Now() const { return now_; }
    void Advance(DWORD milliseconds) { now_ += milliseconds; }

    // Dispatches queued messages, then paints, until nothing is left; answers how many messages
    // were dispatched.
    int Pump();

    // Mouse. modifiers (MK_SHIFT, MK_CONTROL) press those keys before the event and release them
    // after it, as a person would (the focus window receives their WM_KEYDOWN), unless they are
    // held already.
    void MouseMove(POINT point, WPARAM modifiers = 0);
    void MouseDown(POINT point, WPARAM modifiers = 0);
    void MouseUp(POINT point, WPARAM modifiers = 0);
    // A press and a release at the same point.
    void Click(POINT point, WPARAM modifiers = 0);
    // Press at from, moves in steps (the last at to), release at to.
    void Drag(POINT from, POINT to, int steps, WPARAM modifiers = 0);
    // The wheel by delta (WHEEL_DELTA a notch; positive away from the user) at a point.
    void Wheel(int delta, POINT point, WPARAM modifiers = 0);

    // Keys: a press followed by repeats auto-repeats (each with the repeat bit); held keys stay
    // down in the key-state table until KeyUp.
    void KeyDown(int virtualKey, int repeats = 0);
    void KeyUp(int virtualKey);
    void KeyPress(int virtualKey);

    // Scroll-bar actions on the child's SB_HORZ or SB_VERT bar, as the bar sends them: the code
    // (SB_LINEUP .. SB_BOTTOM) then SB_ENDSCROLL.
    void ScrollAction(int bar, int code);
    // Dragging the thumb: SB_THUMBTRACK at each position, SB_THUMBPOSITION at the last, then
    // SB_ENDSCROLL.
    void DragThumb(int bar, const std::vector<int>& positions);

    // The host takes the mouse capture away from whichever window holds it.
    void TakeCapture();
    // Resizes the host window; the child follows.
    void Resize(int width, int height);

    // What the host shows: its own area, the child's client pixels clipped to the child's
    // region, and grey bars where the child shows scroll bars.
    platform::WindowPixels Snapshot() const;
    // Writes the snapshot as an 8-bit RGB PNG; false when the file cannot be written or the host
    // has no area.
    bool WritePng(const std::string& path) const;

    // The cursor a person sees (its resource id through platform::CursorResourceId).
    HCURSOR ShownCursor() const { return platform::ShownCursor(); }
    // Exceptions that left window procedures, oldest first.
    const std::vector<DispatchFailure>& Failures() const { return failures_; }

private:
    POINT ToScreen(POINT point) const;
    void Mouse(UINT message, POINT point, WPARAM modifiers, int wheelDelta = 0);
    void Scroll(int bar, int code, int position);

    HostOptions options_;
    platform::WindowSettings previousSettings_;
    HBRUSH background_ = nullptr;
    HWND host_ = nullptr;
    HWND child_ = nullptr;
    DWORD now_ = 0;
    std::vector<DispatchFailure> failures_;
};

} // namespace headless
