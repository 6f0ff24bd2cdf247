// Messages: direct sends, the queue and its pump, the default window procedure and the handler of
// exceptions that leave a window procedure.
#include "platform/internal/WindowObjects.h"

#include <exception>

namespace platform {
namespace {

DispatchFailureHandler& FailureHandler() {
    // Never deleted and holds no handler until SetDispatchFailureHandler sets one.
    static auto* handler = new DispatchFailureHandler;
    return *handler;
}

void ReportFailure(HWND window, UINT message, const std::string& what) {
    // Copied before the call, so a handler that replaces itself through SetDispatchFailureHandler
    // does not destroy the function still running.
    const DispatchFailureHandler handler = FailureHandler();
    if (handler)
        handler(window, message, what);
}

// Calls the window procedure; an exception leaving it is reported and the answer is 0.
LRESULT CallProcedure(const Window& window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Procedure and handle are copied first, so the catch blocks never read the window again after
    // the procedure ran.
    const WNDPROC procedure = window.windowClass->procedure;
    const HWND handle = window.handle;
    try {
        return procedure(handle, message, wParam, lParam);
    } catch (const std::exception& failure) {
        ReportFailure(handle, message, failure.what());
    } catch (...) {
        ReportFailure(handle, message, "unknown exception");
    }
    return 0;
}

bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
    // A null window matches any window, and first == last == 0 matches any message; otherwise the
    // range is inclusive.
    if (window && message.hwnd != window)
        return false;
    if (first == 0 && last == 0)
        return true;
    return message.message >= first && message.message <= last;
}

bool IsMouseMessage(UINT message) {
    // These are the messages that PeekMessageW follows with WM_SETCURSOR when it removes them.
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
           message == WM_LBUTTONDBLCLK;
}

// The first visible window, oldest first, that has something to paint.
HWND WindowToPaint(HWND filter) {
    for (HWND handle : AllWindows()) {
        if (filter && handle != filter)
            continue;
        auto window = LookupObjectAs<Window>(handle);
        if (window && !window->destroying && (window->style & WS_VISIBLE) &&
            !window->update.empty())
            return handle;
    }
    return nullptr;
}

LRESULT EraseBackground(HWND handle, HDC dc) {
    auto window = FindWindow(handle);
    if (!window || !window->windowClass->background)
        return 0;
    // Fills the pending erase rectangles, or the whole client rect when there are none. It returns
    // 0 with no class brush, meaning nothing was erased.
    std::vector<RECT> region = window->erasing;
    if (region.empty())
        region.push_back(window->ClientRect());
    for (const RECT& r : region)
        FillRect(dc, &r, window->windowClass->background);
    return 1;
}

LRESULT DefaultSetCursor(HWND handle, WPARAM wParam, LPARAM lParam) {
    auto window = FindWindow(handle);
    // Sets the class cursor only when wParam names this window itself and the hit-test code is
    // HTCLIENT.
    if (!window || reinterpret_cast<HWND>(wParam) != handle ||
        LOWORD(static_cast<UINT_PTR>(lParam)) != HTCLIENT || !window->windowClass->cursor)
        return FALSE;
    SetCursor(window->windowClass->cursor);
    return TRUE;
}

} // namespace

void SetDispatchFailureHandler(DispatchFailureHandler handler) {
    // Passing an empty handler turns reporting off.
    FailureHandler() = std::move(handler);
}

} // namespace platform

using namespace platform;

LRESULT SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs the procedure at once, without queueing. An unknown handle gives 0, the same answer a
    // procedure can return.
    auto window = FindWindow(handle);
    if (!window)
        return 0;
    return CallProcedure(*window, message, wParam, lParam);
}

BOOL PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!FindWindow(handle))
        return FALSE;
    // Posted messages share one queue, in order, with mouse and key input; time and point stay
    // zero.
    Input().queue.push_back(MSG{handle, message, wParam, lParam, 0, POINT{0, 0}});
    return TRUE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& queue = Input().queue;
    // The first match from the front wins. Without PM_REMOVE it stays queued. A removed mouse
    // message is followed by WM_SETCURSOR to its window unless capture is set.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, window, first, last))
            continue;
        *message = *it;
        if (remove & PM_REMOVE) {
            queue.erase(it);
            if (IsMouseMessage(message->message) && !GetCapture())
                SendMessageW(message->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(message->hwnd),
                             MAKELPARAM(HTCLIENT, static_cast<WORD>(message->message)));
        }
        return TRUE;
    }
    // WM_PAINT is made up only when no queued message matched and the range includes it. It is
    // never queued, so PM_REMOVE has no effect, and it keeps coming until the update region is
    // empty.
    if (first != 0 || last != 0)
        if (WM_PAINT < first || WM_PAINT > last)
            return FALSE;
    if (HWND paint = WindowToPaint(window)) {
        *message = MSG{paint, WM_PAINT, 0, 0, 0, POINT{0, 0}};
        return TRUE;
    }
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* message) {
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto window = FindWindow(message->hwnd);
    if (!window)
        return 0;
    if (message->message != WM_PAINT)
        return CallProcedure(*window, message->message, message->wParam, message->lParam);
    // If the procedure never cleared its update region, the whole client rect is validated, so
    // PeekMessageW does not return the same WM_PAINT forever.
    window->painted = false;
    const LRESULT answer = CallProcedure(*window, WM_PAINT, message->wParam, message->lParam);
    if (!window->painted && !window->destroying)
        SubtractFromUpdate(*window, window->ClientRect());
    return answer;
}

LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!FindWindow(handle))
        return 0;
    switch (message) {
    case WM_ERASEBKGND:
        return EraseBackground(handle, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
        // Only begins and ends painting, drawing nothing itself.
        PAINTSTRUCT paint{};
        if (BeginPaint(handle, &paint))
            EndPaint(handle, &paint);
        return 0;
    }
    case WM_SETCURSOR:
        return DefaultSetCursor(handle, wParam, lParam);
    default:
        // All other messages get 0 and no default action.
        return 0;
    }
}
