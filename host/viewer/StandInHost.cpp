#include "host/viewer/StandInHost.h"

#include <vector>

namespace viewer {

namespace {

constexpr wchar_t HostClass[] = L"ViewerHostWindow";

void RegisterHostClass() {
    // Runs once per process, the first time a host is built; later hosts reuse the class.
    static const bool registered = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = DefWindowProcW;
        description.lpszClassName = HostClass;
        return RegisterClassW(&description) != 0;
    }();
    (void)registered;
}

} // namespace

StandInHost::StandInHost(const platform::WindowSettings& settings, int width, int height)
    : previousSettings(platform::GetWindowSettings()) {
    platform::SetWindowSettings(settings);
    platform::SetDispatchFailureHandler([this](HWND, UINT, const std::string& what) {
        if (failureHandler)
            failureHandler(what);
    });
    RegisterHostClass();
    host = CreateWindowExW(0, HostClass, L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                           nullptr, nullptr, nullptr);
    Pump();
}

StandInHost::~StandInHost() {
    // Keys and capture are given up while the window still exists; the failure handler is cleared
    // only after the last pump, so failures during teardown still reach it.
    ReleaseKeys(0);
    if (GetCapture())
        ReleaseCapture();
    DestroyWindow(host);
    Pump();
    platform::SetDispatchFailureHandler(nullptr);
    platform::SetWindowSettings(previousSettings);
}

int StandInHost::Pump() {
    int dispatched = 0;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
        ++dispatched;
    }
    return dispatched;
}

void StandInHost::Resize(int width, int height) {
    MoveWindow(host, 0, 0, width, height, TRUE);
    Pump();
}

void StandInHost::Mouse(UINT message, POINT point, DWORD time, WPARAM modifiers, int wheelDelta) {
    const std::vector<int> held = platform::ModifierKeysToHold(modifiers);
    // The modifier keys go down before the mouse event and up after it, with a pump between, so
    // the control sees them held for this event.
    for (int key : held)
        platform::PostKeyInput(key, true, time);
    ClientToScreen(host, &point);
    platform::PostMouseInput(message, point, time, wheelDelta);
    Pump();
    for (int key : held)
        platform::PostKeyInput(key, false, time);
    Pump();
}

void StandInHost::Key(int virtualKey, bool down, DWORD time) {
    platform::PostKeyInput(virtualKey, down, time);
    Pump();
}

void StandInHost::Scroll(HWND window, int bar, int code, int position) {
    if (window == nullptr || (bar != SB_HORZ && bar != SB_VERT))
        return;
    SendMessageW(window, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MakeScrollWParam(code, position),
                 0);
}

void StandInHost::TakeCapture() {
    // Capturing to the host and then releasing at once leaves no window holding the capture.
    SetCapture(host);
    ReleaseCapture();
    Pump();
}

void StandInHost::ReleaseKeys(DWORD time) {
    // Every virtual key code from 1 to 255 is checked except the left button's; a negative key
    // state means the key is down.
    for (int key = 1; key <= 0xFF; ++key)
        if (key != VK_LBUTTON && GetKeyState(key) < 0)
            platform::PostKeyInput(key, false, time);
    Pump();
}

} // namespace viewer
