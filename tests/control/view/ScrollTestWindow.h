// A small scrolling window for the view tests: a top-level window of a given client size whose
// procedure scrolls with the scroll helpers and counts what it receives, and which sets its
// scroll sizes as the control does.
#pragma once

#include "control/view/ScrollBars.h"
#include "platform/window.h"

#include <vector>

namespace viewtest {

// Owns one window whose user data points back at this object, which is why copying is deleted. The
// scroll helpers read the bars from the handle, while page and line keep the steps from the last
// SetScrollSizes for use when scroll messages arrive.
class ScrollTestWindow {
public:
    ScrollTestWindow(int width, int height, int barThickness = 0) {
        platform::WindowSettings settings = platform::GetWindowSettings();
        // The thickness goes into the process-wide window settings before the window is made, so
        // it stays in force for later windows until changed again.
        settings.scrollBarThickness = barThickness;
        platform::SetWindowSettings(settings);
        // The static initialiser registers the class once, on the first construction.
        static const bool registered = [] {
            WNDCLASSW windowClass{};
            windowClass.style = CS_DBLCLKS;
            windowClass.lpfnWndProc = &ScrollTestWindow::Procedure;
            windowClass.lpszClassName = L"ScrollTestWindow";
            return RegisterClassW(&windowClass) != 0;
        }();
        (void)registered;
        handle = CreateWindowExW(0, L"ScrollTestWindow", L"", WS_VISIBLE, 0, 0, width, height,
                                 nullptr, nullptr, nullptr, nullptr);
        // The back pointer is set only after creation, so messages sent during CreateWindowExW
        // find a null self and go to DefWindowProcW.
        SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~ScrollTestWindow() { DestroyWindow(handle); }
    ScrollTestWindow(const ScrollTestWindow&) = delete;
    ScrollTestWindow& operator=(const ScrollTestWindow&) = delete;

    HWND GetSafeHwnd() const { return handle; }
    // Both (10, 10) pairs are fixed here, and the helper writes the derived page and line steps
    // into the members.
    void SetScrollSizes(int width, int height) {
        UITypes::SetScrollSizes(handle, XYPair<int>(width, height), XYPair<int>(10, 10),
                                XYPair<int>(10, 10), page, line);
    }

    XYPair<int> Position() const { return UITypes::GetDeviceScrollPosition(handle); }
    bool Shows(DWORD bar) const {
        return (static_cast<DWORD>(GetWindowLongW(handle, GWL_STYLE)) & bar) != 0;
    }
    SCROLLINFO Info(int bar) const {
        SCROLLINFO info{};
        info.cbSize = sizeof(SCROLLINFO);
        info.fMask = SIF_ALL;
        GetScrollInfo(handle, bar, &info);
        return info;
    }

    HWND handle = nullptr;
    XYPair<int> page{20, 20};
    XYPair<int> line{2, 2};
    // The scroll codes received, WM_HSCROLL ones as code, WM_VSCROLL ones as 0x100 + code.
    std::vector<int> scrollCodes;

private:
    // Each scroll message is recorded and then repacked with 0xFE in the other axis's byte, so
    // OnScroll moves only the axis the message names, using this window's page and line steps.
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<ScrollTestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr && (message == WM_HSCROLL || message == WM_VSCROLL)) {
            const int code = ScrollCodeOf(wParam);
            const bool horizontal = message == WM_HSCROLL;
            self->scrollCodes.push_back(horizontal ? code : 0x100 + code);
            const unsigned packed = horizontal ? MAKEWORD(static_cast<BYTE>(code), 0xFE)
                                               : MAKEWORD(0xFE, static_cast<BYTE>(code));
            UITypes::OnScroll(window, packed, ScrollPositionOf(wParam), self->page, self->line);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

} // namespace viewtest
