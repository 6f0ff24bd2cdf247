// The window stand-in's side of the person's viewer: a host window on the virtual screen that
// holds the control's window, the message pump, and a person's input posted as the system
// delivers it. Points are in the host window's client coordinates; times are the person's
// clock in milliseconds.
//
// One host at a time: it installs the window settings and a dispatch failure handler for its
// lifetime and restores the previous ones when destroyed.
#pragma once

#include "platform/window.h"

#include <functional>
#include <string>

namespace viewer {

class StandInHost {
public:
    using FailureHandler = std::function<void(const std::string& what)>;

    StandInHost(const platform::WindowSettings& settings, int width, int height);
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    HWND HostWindow() const { return host; }
    // Receives each exception that left a window procedure.
    void SetFailureHandler(FailureHandler handler) { failureHandler = std::move(handler); }

    // Dispatches queued messages, then paints, until nothing is left; answers how many
    // messages were dispatched.
    int Pump();
    void Resize(int width, int height);

    // WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP or WM_MOUSEWHEEL. Modifier flags (MK_SHIFT,
    // MK_CONTROL) whose keys are not down yet are pressed around the event.
    void Mouse(UINT message, POINT point, DWORD time, WPARAM modifiers, int wheelDelta = 0);
    void Key(int virtualKey, bool down, DWORD time);
    // A scroll code on a bar of the window (WM_HSCROLL for SB_HORZ, WM_VSCROLL for SB_VERT).
    void Scroll(HWND window, int bar, int code, int position);
    // The host takes the capture away from whichever window holds it.
    void TakeCapture();
    // Releases every key still down.
    void ReleaseKeys(DWORD time);

private:
    platform::WindowSettings previousSettings;
    FailureHandler failureHandler;
    HWND host = nullptr;
};

} // namespace viewer
