// A whole rendering without a crosshair goes straight into the window; whatever comes next (a
// paint, a scroll of the window's pixels, the overlays erased, a crosshair, a print, a resize)
// finds the picture a rendering from scratch gives, as it did through the back buffer.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <functional>

using namespace viewertest;

namespace {

struct NextStep {
    const char* name;
    std::function<void(ViewerInHost&)> act;
    // The window keeps the rendering's pixels; otherwise it equals a fresh rendering after.
    bool unchanged = false;
};

// Sends a scroll-bar message with the scroll code in the low word of wParam and a zero position,
// with no scroll-bar handle in lParam, so the window treats it as coming from its own bar. The
// pump afterwards lets any paint the scroll queued reach the window before its pixels are read.
void SendScroll(ViewerInHost& viewer, UINT message, int code) {
    SendMessageW(viewer.Window(), message, MAKEWPARAM(code, 0), 0);
    viewer.host->Pump();
}

// The client area printed into a bitmap equals the window.
void ExpectPrintEqualsWindow(ViewerInHost& viewer) {
    const platform::WindowPixels shown = viewer.Pixels();
    HDC memory = CreateCompatibleDC(nullptr);
    // The bitmap is made compatible with the screen's DC, not with the memory DC, whose default
    // bitmap is monochrome; this gives it the screen's colour format, so GetPixel can be compared
    // with the window's colours.
    HBITMAP target = CreateCompatibleBitmap(GetDC(nullptr), shown.width, shown.height);
    HGDIOBJ previous = SelectObject(memory, target);
    // PRF_CLIENT asks the control to draw only its client area into the memory DC, at the same
    // size as the window picture.
    SendMessageW(viewer.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    int differences = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const COLORREF printed = GetPixel(memory, x, y);
            const Bgr window = WindowBgr(shown, x, y);
            // Each pixel whose printed colour differs from the window's adds one, so any mismatch
            // at all fails the expectation below.
            differences += printed != RGB(window.red, window.green, window.blue);
        }
    EXPECT_EQ(differences, 0);
    // The earlier object is selected back before the bitmap is deleted, because a bitmap still
    // selected into a DC must not be deleted.
    SelectObject(memory, previous);
    DeleteObject(target);
    DeleteDC(memory);
}

// The crosshair location is captured by value, so the last step's lambda still holds it after this
// call returns.
std::vector<NextStep> NextSteps(const Location& crosshair) {
    return {
        {"part of the window painted again",
         [](ViewerInHost& v) {
             // Only part of the window is invalidated, and FALSE leaves its background unerased.
             // Repainting must reproduce the kept rendering exactly, so this step is compared with
             // the pixels from before it.
             const RECT part{10, 20, 210, 120};
             InvalidateRect(v.Window(), &part, FALSE);
             v.host->Pump();
         },
         true},
        {"the view centred again a little way off",
         [](ViewerInHost& v) {
             // Centres, scrolls a line down and a line left, ends only the horizontal scroll,
             // redraws and centres again. The result is compared with a fresh rendering of
             // wherever the view ends up.
             v.CallI4(ViewCenterId);
             SendScroll(v, WM_VSCROLL, SB_LINEDOWN);
             SendScroll(v, WM_HSCROLL, SB_LINEUP);
             SendScroll(v, WM_HSCROLL, SB_ENDSCROLL);
             v.CallVoid(RedrawControlId);
             v.host->Pump();
             v.CallI4(ViewCenterId);
             v.host->Pump();
         }},
        {"a line down on the bar, unended until the next call",
         [](ViewerInHost& v) {
             // The vertical scroll gets no SB_ENDSCROLL; reading Zoom is the next automation call,
             // and its value is discarded.
             SendScroll(v, WM_VSCROLL, SB_LINEDOWN);
             (void)v.Zoom();
             v.host->Pump();
         }},
        {"a line right, ended",
         [](ViewerInHost& v) {
             SendScroll(v, WM_HSCROLL, SB_LINEDOWN);
             SendScroll(v, WM_HSCROLL, SB_ENDSCROLL);
         }},
        {"printed", [](ViewerInHost& v) { ExpectPrintEqualsWindow(v); }, true},
        {"the host resized",
         [](ViewerInHost& v) {
             v.host->Resize(380, 290);
             v.host->Pump();
         }},
        {"the compass switched off and on",
         [](ViewerInHost& v) {
             // The compass is switched off and then on, so this step always ends with it shown,
             // even in the setting that started without overlays.
             for (const bool shown : {false, true}) {
                 EXPECT_EQ(Put(v.Dispatch(), DisplayCompassId, ScopedVariant::Bool(shown)), S_OK);
                 v.host->Pump();
             }
         }},
        {"a crosshair placed",
         [crosshair](ViewerInHost& v) {
             v.CallI4(DoSetCrosshairLocationId,
                      {ScopedVariant::R8(crosshair.y), ScopedVariant::R8(crosshair.x)});
             v.host->Pump();
         }},
    };
}

struct Setting {
    double zoom;
    bool overlays; // without them a scroll may move the kept rendering
};

class WindowRendering : public ::testing::TestWithParam<Setting> {};

TEST_P(WindowRendering, WhatFollowsAWholeRenderingFindsItsPicture) {
    const Setting setting = GetParam();
    ViewerInHost viewer;
    sampleimages::SampleRequest spec = ObliqueSample(L"window-rendering", 1600, 1200);
    spec.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}}; // pixels a scroll may keep
    const auto sample = viewer.Write(spec);
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(setting.zoom)), S_OK);
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(setting.overlays)),
              S_OK);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(setting.overlays ? 1 : 0)});
    viewer.host->Pump();

    // Every step starts right after RedrawControl, so it always follows a whole rendering made
    // without a crosshair. The crosshair step uses grid crossing (0, 0) of the sample's scene.
    for (const NextStep& step : NextSteps(sample.scene->GridCrossing(0, 0))) {
        viewer.CallVoid(RedrawControlId);
        viewer.host->Pump();
        const platform::WindowPixels rendered = viewer.Pixels();
        step.act(viewer);
        const platform::WindowPixels after = viewer.Pixels();
        // Steps marked unchanged must leave the rendered pixels as they were, so no fresh
        // rendering is needed for them.
        if (step.unchanged) {
            EXPECT_EQ(CountDifferences(after, rendered), 0) << step.name;
            continue;
        }
        // For every other step, a rendering from scratch of the resulting state is the reference
        // the window must match.
        viewer.CallVoid(RedrawControlId);
        viewer.host->Pump();
        EXPECT_EQ(CountDifferences(after, viewer.Pixels()), 0) << step.name;
    }
}

// Runs at zoom 0.7 and 1.0 with the overlays shown, and at 1.0 without them.
INSTANTIATE_TEST_SUITE_P(Settings, WindowRendering,
                         ::testing::Values(Setting{0.7, true}, Setting{1.0, true},
                                           Setting{1.0, false}));

} // namespace
