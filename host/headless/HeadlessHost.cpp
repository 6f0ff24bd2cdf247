// The headless container: host window, pump, input synthesis and snapshots.
#include "host/headless/HeadlessHost.h"

#include "host/headless/PngFile.h"

#include <algorithm>

namespace headless {
namespace {

constexpr wchar_t kHostClass[] = L"HeadlessHostWindow";
// This grey fills the strips of the child's window rectangle that lie outside its client area.
constexpr std::uint32_t kBarPixel = 0xE0E0E0;

// The host window erases with the brush its creation parameter points to.
LRESULT HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // lpCreateParams is the address of the host's brush member, stored so that later erases can
    // read it; the host cannot be copied, so that address stays valid.
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    if (message == WM_ERASEBKGND) {
        const auto* brush =
            reinterpret_cast<const HBRUSH*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        RECT client{};
        GetClientRect(window, &client);
        // Answering 1 tells the system the background is erased; without a brush, or when filling
        // fails, default handling runs.
        if (brush && FillRect(reinterpret_cast<HDC>(wParam), &client, *brush))
            return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterHostClass() {
    static const bool registered = [] {
        WNDCLASSW description{};
        description.lpfnWndProc = HostProcedure;
        description.lpszClassName = kHostClass;
        return RegisterClassW(&description) != 0;
    }();
    (void)registered; // once a process; creating a window reports a missing class
}

void CopyClipped(platform::WindowPixels& target, const platform::WindowPixels& source, POINT at,
                 const RECT& clip) {
    // The copied area is the overlap of the target, the source placed at at, and the clip moved by
    // at; long long keeps the sums from overflowing. For at (10,5), a 100x50 source with a full
    // clip and a 400x300 target, x runs 10..109 and y runs 5..54.
    const long long left = std::max<long long>({0, at.x, static_cast<long long>(at.x) + clip.left});
    const long long top = std::max<long long>({0, at.y, static_cast<long long>(at.y) + clip.top});
    const long long right =
        std::min<long long>({target.width, static_cast<long long>(at.x) + source.width,
                             static_cast<long long>(at.x) + clip.right});
    const long long bottom =
        std::min<long long>({target.height, static_cast<long long>(at.y) + source.height,
                             static_cast<long long>(at.y) + clip.bottom});
    for (long long y = top; y < bottom; ++y)
        for (long long x = left; x < right; ++x)
            target.pixels[y * target.width + x] =
                source.pixels[(y - at.y) * source.width + (x - at.x)];
}

} // namespace

HeadlessHost::HeadlessHost(const HostOptions& options)
    : options_(options), previousSettings_(platform::GetWindowSettings()) {
    platform::SetWindowSettings(options.settings);
    // The handler is installed before any window exists, so failures during creation are recorded
    // too.
    platform::SetDispatchFailureHandler([this](HWND window, UINT message, const std::string& what) {
        failures_.push_back(DispatchFailure{window, message, what});
    });
    RegisterHostClass();
    // The brush must exist before the window, whose first erase reads it.
    background_ = CreateSolidBrush(options.background);
    host_ = CreateWindowExW(0, kHostClass, L"", WS_POPUP | WS_VISIBLE, options.screenOrigin.x,
                            options.screenOrigin.y, options.width, options.height, nullptr, nullptr,
                            nullptr, &background_);
    Pump();
}

HeadlessHost::~HeadlessHost() {
    // Keys still down in the key-state table (the high bit of GetKeyState is set) are released, so
    // no key stays pressed after the host is gone.
    for (int key = 1; key <= 0xFF; ++key)
        if (GetKeyState(key) < 0)
            platform::PostKeyInput(key, false, now_);
    if (GetCapture())
        ReleaseCapture();
    DestroyWindow(host_);
    Pump();
    // The brush is deleted only after the window is destroyed and its messages are pumped, since
    // erasing reads it.
    DeleteObject(background_);
    // The handler captures this, so it is removed before the host goes away.
    platform::SetDispatchFailureHandler(nullptr);
    platform::SetWindowSettings(previousSettings_);
}

HWND HeadlessHost::CreateChild(LPCWSTR className, LPVOID parameter, DWORD extraStyle) {
    if (child_)
        DestroyWindow(child_);
    RECT client{};
    GetClientRect(host_, &client);
    child_ = CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | extraStyle, 0, 0,
                             client.right, client.bottom, host_, nullptr, nullptr, parameter);
    Pump();
    // child_ is null when creation failed or when Pump found the window already destroyed.
    return child_;
}

int HeadlessHost::Pump() {
    int dispatched = 0;
    MSG message{};
    // PeekMessageW also hands out WM_PAINT once the queue is empty and a region is invalid, so the
    // loop covers paints.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
        ++dispatched;
    }
    if (child_ && !IsWindow(child_))
        child_ = nullptr;
    return dispatched;
}

POINT HeadlessHost::ToScreen(POINT point) const {
    ClientToScreen(host_, &point);
    return point;
}

void HeadlessHost::Mouse(UINT message, POINT point, WPARAM modifiers, int wheelDelta) {
    // Each modifier key is pressed and pumped before the mouse event and released after it, all at
    // the current virtual time.
    const std::vector<int> held = platform::ModifierKeysToHold(modifiers);
    for (int key : held)
        platform::PostKeyInput(key, true, now_);
    platform::PostMouseInput(message, ToScreen(point), now_, wheelDelta);
    Pump();
    for (int key : held)
        platform::PostKeyInput(key, false, now_);
    Pump();
}

void HeadlessHost::MouseMove(POINT point, WPARAM modifiers) {
    Mouse(WM_MOUSEMOVE, point, modifiers);
}

void HeadlessHost::MouseDown(POINT point, WPARAM modifiers) {
    Mouse(WM_LBUTTONDOWN, point, modifiers);
}

void HeadlessHost::MouseUp(POINT point, WPARAM modifiers) {
    Mouse(WM_LBUTTONUP, point, modifiers);
}

void HeadlessHost::Click(POINT point, WPARAM modifiers) {
    MouseDown(point, modifiers);
    MouseUp(point, modifiers);
}

void HeadlessHost::Drag(POINT from, POINT to, int steps, WPARAM modifiers) {
    MouseDown(from, modifiers);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Each step lies at the fraction i/steps of the way, truncated: from (0,0) to (10,0) in 3
        // steps moves to x 3, 6 and 10.
        const POINT at{
            static_cast<LONG>(from.x + (static_cast<long long>(to.x) - from.x) * i / steps),
            static_cast<LONG>(from.y + (static_cast<long long>(to.y) - from.y) * i / steps)};
        MouseMove(at, modifiers);
    }
    MouseUp(to, modifiers);
}

void HeadlessHost::Wheel(int delta, POINT point, WPARAM modifiers) {
    Mouse(WM_MOUSEWHEEL, point, modifiers, delta);
}

void HeadlessHost::KeyDown(int virtualKey, int repeats) {
    // The loop runs repeats + 1 times, with negative repeats counting as 0; repeats 2 posts three
    // key-down inputs, then pumps once.
    for (int i = 0; i <= std::max(repeats, 0); ++i)
        platform::PostKeyInput(virtualKey, true, now_);
    Pump();
}

void HeadlessHost::KeyUp(int virtualKey) {
    platform::PostKeyInput(virtualKey, false, now_);
    Pump();
}

void HeadlessHost::KeyPress(int virtualKey) {
    KeyDown(virtualKey);
    KeyUp(virtualKey);
}

void HeadlessHost::Scroll(int bar, int code, int position) {
    if (!child_ || (bar != SB_HORZ && bar != SB_VERT))
        return;
    // SendMessageW delivers at once; an lParam of 0 marks the window's standard bar rather than a
    // scroll-bar control.
    SendMessageW(child_, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MakeScrollWParam(code, position),
                 0);
}

void HeadlessHost::ScrollAction(int bar, int code) {
    Scroll(bar, code, 0);
    Scroll(bar, SB_ENDSCROLL, 0);
    Pump();
}

void HeadlessHost::DragThumb(int bar, const std::vector<int>& positions) {
    for (int position : positions)
        Scroll(bar, SB_THUMBTRACK, position);
    // With no positions, only SB_ENDSCROLL is sent.
    if (!positions.empty())
        Scroll(bar, SB_THUMBPOSITION, positions.back());
    Scroll(bar, SB_ENDSCROLL, 0);
    Pump();
}

void HeadlessHost::TakeCapture() {
    // Taking the capture sends WM_CAPTURECHANGED to the window that held it; the host then lets go
    // at once.
    SetCapture(host_);
    ReleaseCapture();
    Pump();
}

void HeadlessHost::Resize(int width, int height) {
    RECT screen{};
    // The host keeps its screen position; only its size changes.
    GetWindowRect(host_, &screen);
    MoveWindow(host_, screen.left, screen.top, width, height, TRUE);
    if (child_) {
        RECT client{};
        GetClientRect(host_, &client);
        MoveWindow(child_, 0, 0, client.right, client.bottom, TRUE);
    }
    Pump();
}

platform::WindowPixels HeadlessHost::Snapshot() const {
    platform::WindowPixels view;
    platform::ReadWindowPixels(host_, view);
    if (!child_)
        return view;
    platform::WindowPixels child;
    platform::ReadWindowPixels(child_, child);
    POINT origin{0, 0};
    // origin is the child's client origin in host client coordinates, which is where its pixels
    // are placed.
    MapWindowPoints(child_, host_, &origin, 1);
    RECT window{};
    GetWindowRect(child_, &window);
    RECT clip{0, 0, window.right - window.left, window.bottom - window.top};
    // clip starts as the whole window rectangle and may be replaced by the box of the child's
    // region; an empty region falls back to the whole rectangle.
    if (GetWindowRgnBox(child_, &clip) == NULLREGION)
        clip = RECT{0, 0, window.right - window.left, window.bottom - window.top};
    // The bar strips: the window rectangle outside the client area.
    platform::WindowPixels frame;
    frame.width = window.right - window.left;
    frame.height = window.bottom - window.top;
    frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, kBarPixel);
    // The child's client pixels go to the frame's top left; what stays grey is the bar strips.
    CopyClipped(frame, child, POINT{0, 0}, RECT{0, 0, child.width, child.height});
    CopyClipped(view, frame, origin, clip);
    return view;
}

bool HeadlessHost::WritePng(const std::string& path) const {
    return WritePngFile(path, Snapshot());
}

} // namespace headless
