// A gesture's steps paint the window alone and its end completes the overlays there, leaving the
// back buffer behind. Whatever reads or draws next (a print, a paint of part of the window, a
// tool's press), or a container that acts inside the gesture's events, finds the picture a
// rendering from scratch gives; also where the compass and the copyright line overlap.
#include "tests/support/BitmapPixels.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>

using namespace viewertest;

namespace {

constexpr DISPID ToolId = 5;
constexpr DISPID SetLayerColorId = 48;
constexpr LONG DistanceTool = 2;

// A layer of east-west lines every 6 window rows, from 120 rows above the window to 120 below
// it, so that some cross every part of the window after any of the gestures; answers its id.
ULONG AddHatchLayer(ViewerInHost& viewer) {
    double c[8]{}; // top-left, top-right, bottom-right, bottom-left: latitude, longitude
    const std::wstring corners = viewer.Control().GetViewPolygon();
    EXPECT_EQ(std::swscanf(corners.c_str(), L"%lf, %lf, %lf, %lf, %lf, %lf, %lf, %lf", &c[0], &c[1],
                           &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]),
              8);
    CQuorvantelViewerCtrl& control = viewer.Control();
    const int layer = control.AddLayer(0x00FF00, 2);
    EXPECT_EQ(control.SetLayerVisible(layer, true), 0);
    RECT client{};
    GetClientRect(viewer.Window(), &client);
    for (int row = -120; row <= client.bottom + 120; row += 6) {
        const double t = static_cast<double>(row) / client.bottom;
        control.CreateGroupLine(layer, c[0] + (c[6] - c[0]) * t, c[1] + (c[7] - c[1]) * t,
                                c[2] + (c[4] - c[2]) * t, c[3] + (c[5] - c[3]) * t);
    }
    return static_cast<ULONG>(layer);
}

struct Gesture {
    const char* name;
    std::function<void(ViewerInHost&)> act;
};

const Gesture kGestures[] = {
    {"a line click", [](ViewerInHost& v) { v.host->ScrollAction(SB_VERT, SB_LINEDOWN); }},
    {"a thumb drag",
     [](ViewerInHost& v) {
         const int x = v.ScrollPosition().x;
         v.host->DragThumb(SB_HORZ, {x + 7, x + 19});
     }},
    {"a wheel notch",
     [](ViewerInHost& v) {
         v.host->Wheel(-WHEEL_DELTA, POINT{40, 40});
     }},
};

// The client area printed into a bitmap.
platform::WindowPixels Printed(ViewerInHost& viewer) {
    platform::WindowPixels printed;
    RECT client{};
    GetClientRect(viewer.Window(), &client);
    printed.width = client.right;
    printed.height = client.bottom;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(printed.width, printed.height, 1, 32, nullptr);
    HGDIOBJ previous = SelectObject(memory, target);
    SendMessageW(viewer.Window(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    printed.pixels = test_support::BitmapPixels(memory, target, printed.width, printed.height);
    SelectObject(memory, previous);
    DeleteObject(target);
    DeleteDC(memory);
    return printed;
}

// What follows the gesture, or what the container does inside its ViewUpdated events (set as
// the sink's reaction before the gesture and cleared after it).
struct Follow {
    const char* name;
    std::function<void(ViewerInHost&)> inside; // may be empty
    std::function<void(ViewerInHost&)> after;  // may be empty
};

std::vector<Follow> Follows(ULONG layer) {
    return {
        {"nothing", {}, {}},
        {"a print",
         {},
         [](ViewerInHost& v) { EXPECT_EQ(CountDifferences(Printed(v), v.Pixels()), 0); }},
        {"part of the window painted again",
         {},
         [](ViewerInHost& v) {
             const RECT part{10, 20, 210, 120};
             InvalidateRect(v.Window(), &part, FALSE);
             v.host->Pump();
         }},
        {"a press and release of the distance tool",
         {},
         [](ViewerInHost& v) {
             EXPECT_EQ(Put(v.Dispatch(), ToolId, ScopedVariant::I4(DistanceTool)), S_OK);
             v.host->Advance(1000);
             v.host->MouseDown(POINT{30, 30});
             v.host->MouseUp(POINT{60, 50});
             EXPECT_EQ(Put(v.Dispatch(), ToolId, ScopedVariant::I4(0)), S_OK);
             v.host->Pump();
         }},
        {"the container prints inside the events", [](ViewerInHost& v) { (void)Printed(v); }, {}},
        {"the container switches the compass off inside the events",
         [](ViewerInHost& v) {
             EXPECT_EQ(Put(v.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
         },
         [](ViewerInHost& v) {
             EXPECT_EQ(Put(v.Dispatch(), DisplayCompassId, ScopedVariant::Bool(true)), S_OK);
             v.host->Pump();
         }},
        {"the container recolours a layer without a redraw inside the events",
         [layer](ViewerInHost& v) {
             static LONG colour = 0x0000FF;
             colour ^= 0xFF00FF;
             v.CallI4(SetLayerColorId, {ScopedVariant::UI4(layer), ScopedVariant::UI4(colour),
                                        ScopedVariant::Bool(false)});
         },
         {}},
        {"the container switches the copyright line off inside the events",
         [](ViewerInHost& v) { v.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)}); },
         [](ViewerInHost& v) {
             v.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(1)});
             v.host->Pump();
         }},
    };
}

struct Size {
    int width;
    int height; // 150 x 110: the compass and the copyright line overlap
};

class GestureEnd : public ::testing::TestWithParam<Size> {};

TEST_P(GestureEnd, WhatFollowsFindsAFreshRendering) {
    const Size size = GetParam();
    ViewerInHost viewer(size.width, size.height);
    sampleimages::SampleRequest spec = ObliqueSample(L"gesture-end", 1600, 1200);
    spec.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}}; // pixels a scroll may keep
    const auto sample = viewer.Write(spec);
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(true)), S_OK);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(1)});
    const ULONG layer = AddHatchLayer(viewer);
    viewer.CallVoid(RedrawControlId);
    viewer.host->Click(POINT{20, 20}); // the wheel goes to the window with the focus
    viewer.host->Pump();

    for (const Follow& follow : Follows(layer))
        for (const Gesture& gesture : kGestures) {
            const XYPair<int> before = viewer.ScrollPosition();
            bool acted = false;
            if (follow.inside)
                viewer.sink.reaction = [&](DISPID id) {
                    if (id == ViewUpdatedEvent && !acted) {
                        acted = true;
                        follow.inside(viewer);
                    }
                };
            gesture.act(viewer);
            viewer.sink.reaction = nullptr;
            EXPECT_NE(viewer.ScrollPosition(), before) << gesture.name;
            if (follow.after)
                follow.after(viewer);
            const platform::WindowPixels shown = viewer.Pixels();
            viewer.CallVoid(RedrawControlId);
            viewer.host->Pump();
            EXPECT_EQ(CountDifferences(shown, viewer.Pixels()), 0)
                << gesture.name << ", then " << follow.name;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GestureEnd, ::testing::Values(Size{400, 300}, Size{150, 110}));

} // namespace
