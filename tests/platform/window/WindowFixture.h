// A fixture for window tests: whole-pixel settings (no bar thickness), recorded dispatch
// failures, and every window made through it destroyed afterwards with the queue drained.
#pragma once

#include "tests/support/TestWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::GetWindowSettings();
        platform::WindowSettings settings;
        settings.scrollBarThickness = 0;
        platform::SetWindowSettings(settings);
        platform::SetDispatchFailureHandler([this](HWND, UINT message, const std::string& what) {
            failures.push_back(std::to_string(message) + ": " + what);
        });
    }
    void TearDown() override {
        for (auto& recorder : windows_)
            if (IsWindow(recorder.window))
                DestroyWindow(recorder.window);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        platform::SetDispatchFailureHandler(nullptr);
        platform::SetWindowSettings(previous_);
    }

    // A top-level test window at (100, 50) on the screen, or a child of parent at (x, y).
    windowtest::TestWindow& Make(int width, int height, HWND parent = nullptr, int x = 100,
                                 int y = 50) {
        windows_.emplace_back();
        windows_.back().Create(width, height, parent, x, y);
        return windows_.back();
    }

    static void SetThickness(int thickness) {
        platform::WindowSettings settings = platform::GetWindowSettings();
        settings.scrollBarThickness = thickness;
        platform::SetWindowSettings(settings);
    }

    // Dispatches until nothing is left; answers the number of messages.
    static int Pump() {
        int count = 0;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
            ++count;
        }
        return count;
    }

    std::vector<std::string> failures;

private:
    platform::WindowSettings previous_;
    std::deque<windowtest::TestWindow> windows_;
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
