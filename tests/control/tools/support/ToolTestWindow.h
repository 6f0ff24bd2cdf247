// A window, a control type and an attached ortho sample for the tool user-interface tests:
// the tools draw into the window's own pixels and fire their events into the control.
#pragma once

#include "control/paint/TransientDrawing.h"
#include "drawing/view/ImageViewInfo.h"
#include "foundation/measures/LengthMeasure.h"
#include "imagemodel/ortho/OrthoImageData.h"
#include "platform/window.h"
#include "tests/support/WindowViewInfo.h"
#include "tools/samples/SampleImages.h"
#include "tools/samples/SampleScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace tooltest {

// A view state that scrolls the window; it only records where auto-scrolling was asked.
class ScrollingViewInfo : public drawingtest::WindowViewInfo {
public:
    using WindowViewInfo::WindowViewInfo;
    bool AutoScroll(const XYPair<int>& point) {
        autoScrolls.push_back(point);
        return true;
    }
    std::vector<XYPair<int>> autoScrolls;
};

struct FiredEvent {
    int dispid = 0;
    double value = 0.0;
};

class TestControl {
public:
    using ScrollViewInfo = ScrollingViewInfo;

    HWND GetSafeHwnd() const { return window; }
    void DrawTransient(const UITypes::TransientFigure& figure) {
        UITypes::DrawTransientFigure(window, scroll, figure);
    }
    void FireMeasureEvent(int dispid, double value) { events.push_back({dispid, value}); }
    HINSTANCE GetResourceHandle() const { return module; }
    void SetWindowCursor(HCURSOR shown) { cursor = shown; }
    bool GetElevationAt(const Location&, LengthMeasure&) {
        ++elevationQueries;
        return false;
    }

    HWND window = nullptr;
    HINSTANCE module = nullptr;
    HCURSOR cursor = nullptr;
    XYPair<int> scroll;
    std::vector<FiredEvent> events;
    int elevationQueries = 0;
};

// A 400 x 300 window filled with one colour, showing a 400 x 300 ortho sample at zoom 1 with
// half-metre pixels.
class ToolWindowTest : public ::testing::Test {
protected:
    static constexpr int Width = 400;
    static constexpr int Height = 300;
    static constexpr COLORREF Background = 0x00C08040;
    // The background as the window stores it: blue, green, red from the lowest byte.
    static constexpr std::uint32_t BackgroundPixel =
        ((Background & 0xFF) << 16) | (Background & 0xFF00) | ((Background >> 16) & 0xFF);

    void SetUp() override {
        static const WNDCLASSW windowClass{CS_DBLCLKS, DefWindowProcW, nullptr,
                                           nullptr,    nullptr,        L"ToolTestWindow"};
        static const ATOM registered = RegisterClassW(&windowClass);
        ASSERT_NE(registered, 0);
        control.module = ModuleHandle();
        for (const WORD id : {202, 203, 204, 205, 206, 207, 208, 209, 215, 216})
            platform::AddCursorResource(control.module, id);
        control.window = CreateWindowExW(0, L"ToolTestWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                         Width, Height, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(control.window, nullptr);
        const HDC dc = GetDC(control.window);
        const HBRUSH brush = CreateSolidBrush(Background);
        const RECT all{0, 0, Width, Height};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(control.window, dc);
        ValidateRect(control.window, nullptr);

        sampleimages::OrthoSetup spec;
        spec.pixelSize = 0.5;
        imageData = std::make_shared<QuorvantelInternalUseOnlyTypes::OrthoImageData>(
            sampleimages::BuildOrthoModel(spec, Width, Height, scene));
        viewInfo = std::make_shared<ScrollingViewInfo>(XYPair<unsigned>(Width, Height),
                                                       XYPair<int>(Width, Height));
    }
    void TearDown() override {
        for (const int key : keysDown)
            platform::PostKeyInput(key, false, 0);
        if (GetCapture())
            ReleaseCapture();
        DestroyWindow(control.window);
    }

    // The ground Location under a window point.
    Location GroundAt(const XYPair<int>& point) {
        return imageData->PixelToGround(viewInfo->ViewToImage(point));
    }
    // The ground Location under the centre of a window pixel.
    Location GroundAtCentre(const XYPair<int>& point) {
        const XYPair<double> image = viewInfo->ViewToImage(point);
        return imageData->PixelToGround(XYPair<double>(image.x + 0.5, image.y + 0.5));
    }
    std::vector<std::uint32_t> Pixels() const {
        platform::WindowPixels pixels;
        EXPECT_TRUE(platform::ReadWindowPixels(control.window, pixels));
        return pixels.pixels;
    }
    // The number of pixels that differ from the background.
    int MarkedPixels() const {
        const std::vector<std::uint32_t> pixels = Pixels();
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) {
            return (p & 0xFFFFFF) != BackgroundPixel;
        }));
    }
    // Holds a key down in the key-state table until released or the test ends.
    void SetKey(int virtualKey, bool down) {
        platform::PostKeyInput(virtualKey, down, 0);
        if (down)
            keysDown.push_back(virtualKey);
    }
    static HINSTANCE ModuleHandle() {
        static char module;
        return reinterpret_cast<HINSTANCE>(&module);
    }

    sampleimages::GroundScene scene{sampleimages::StandardOrigin()};
    TestControl control;
    std::shared_ptr<QuorvantelInternalUseOnlyTypes::ImageData> imageData;
    std::shared_ptr<ScrollingViewInfo> viewInfo;
    std::vector<int> keysDown;
};

} // namespace tooltest
