// A small window procedure for tests: it records every message its window receives and lets a
// test answer chosen messages itself; everything else goes to DefWindowProcW. The class has
// CS_DBLCLKS and a white background brush.
#pragma once

#include "platform/window.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace windowtest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class TestWindow {
public:
    // Answers a message itself, or nullopt to let the default handling run.
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    static LPCWSTR ClassName() {
        static const bool registered = [] {
            WNDCLASSW description{};
            description.style = CS_DBLCLKS;
            description.lpfnWndProc = &TestWindow::Procedure;
            description.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            description.lpszClassName = L"TestWindow";
            return RegisterClassW(&description) != 0;
        }();
        (void)registered;
        return L"TestWindow";
    }

    // A window of this recorder; a child of parent when given, else a top-level window at
    // (x, y) on the screen.
    HWND Create(int width, int height, HWND parent = nullptr, int x = 0, int y = 0,
                DWORD style = WS_VISIBLE) {
        if (parent)
            style |= WS_CHILD;
        window = CreateWindowExW(0, ClassName(), L"", style, x, y, width, height, parent, nullptr,
                                 nullptr, this);
        return window;
    }

    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_CREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self) {
            self->log.push_back(Received{message, wParam, lParam});
            if (self->handler)
                if (auto answer = self->handler(window, message, wParam, lParam))
                    return *answer;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // The messages received among the given ones, in order.
    std::vector<Received> Of(std::initializer_list<UINT> messages) const {
        std::vector<Received> found;
        for (const Received& r : log)
            if (std::find(messages.begin(), messages.end(), r.message) != messages.end())
                found.push_back(r);
        return found;
    }
    std::vector<UINT> Sequence(std::initializer_list<UINT> messages) const {
        std::vector<UINT> sequence;
        for (const Received& r : Of(messages))
            sequence.push_back(r.message);
        return sequence;
    }
    std::size_t Count(UINT message) const { return Of({message}).size(); }

    HWND window = nullptr;
    Handler handler;
    std::vector<Received> log;
};

} // namespace windowtest
