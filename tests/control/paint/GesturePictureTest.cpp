// After every scroll gesture, at any zoom and with the compass and the copyright line shown, the
// window shows what a rendering from scratch at the same scroll position shows: the image
// resampled the same way, each overlay once, where a fresh rendering puts it.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <functional>

using namespace viewertest;

namespace {

constexpr DISPID ToolId = 5;
constexpr LONG DistanceTool = 2;

struct Gesture {
    const char* name;
    std::function<void(ViewerInHost&)> act;
};

// Each gesture ends as a person ends it: the bar's end of scroll, the wheel's notch, the
// button's release.
const std::vector<Gesture>& Gestures() {
    static const std::vector<Gesture> gestures{
        {"line down", [](ViewerInHost& v) { v.host->ScrollAction(SB_VERT, SB_LINEDOWN); }},
        {"line right", [](ViewerInHost& v) { v.host->ScrollAction(SB_HORZ, SB_LINEDOWN); }},
        {"line down again", [](ViewerInHost& v) { v.host->ScrollAction(SB_VERT, SB_LINEDOWN); }},
        {"line up", [](ViewerInHost& v) { v.host->ScrollAction(SB_VERT, SB_LINEUP); }},
        {"page right", [](ViewerInHost& v) { v.host->ScrollAction(SB_HORZ, SB_PAGEDOWN); }},
        {"page down", [](ViewerInHost& v) { v.host->ScrollAction(SB_VERT, SB_PAGEDOWN); }},
        {"thumb drag",
         [](ViewerInHost& v) {
             const int x = v.ScrollPosition().x;
             v.host->DragThumb(SB_HORZ, {x + 7, x + 30, x + 61});
         }},
        {"thumb drag back by odd steps",
         [](ViewerInHost& v) {
             const int y = v.ScrollPosition().y;
             v.host->DragThumb(SB_VERT, {y - 3, y - 11, y - 23});
         }},
        {"wheel towards the user",
         [](ViewerInHost& v) {
             v.host->Click(POINT{200, 150}); // the wheel goes to the window with the focus
             v.host->Wheel(-WHEEL_DELTA, POINT{200, 150});
         }},
        {"auto-scroll to the left and up",
         [](ViewerInHost& v) {
             EXPECT_EQ(Put(v.Dispatch(), ToolId, ScopedVariant::I4(DistanceTool)), S_OK);
             v.host->Advance(1000); // no double-click with an earlier press
             v.host->MouseDown(POINT{200, 150});
             for (int step = 0; step < 3; ++step)
                 v.host->MouseMove(POINT{0, 0});
             v.host->MouseUp(POINT{0, 0});
             EXPECT_EQ(Put(v.Dispatch(), ToolId, ScopedVariant::I4(0)), S_OK);
             v.host->Pump();
         }},
        {"line left", [](ViewerInHost& v) { v.host->ScrollAction(SB_HORZ, SB_LINEUP); }},
    };
    return gestures;
}

class GesturePicture : public ::testing::TestWithParam<double> {};

TEST_P(GesturePicture, AfterEveryGestureTheWindowEqualsAFreshRendering) {
    const double zoom = GetParam();
    ViewerInHost viewer;
    sampleimages::SampleRequest spec = ObliqueSample(L"gestures", 1600, 1200);
    spec.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}};
    const auto sample = viewer.Write(spec);
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(zoom)), S_OK);
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(true)), S_OK);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(1)});
    viewer.host->Pump();
    ASSERT_DOUBLE_EQ(viewer.Zoom(), zoom);

    for (const Gesture& gesture : Gestures()) {
        const XYPair<int> before = viewer.ScrollPosition();
        gesture.act(viewer);
        const platform::WindowPixels shown = viewer.Pixels();
        EXPECT_NE(viewer.ScrollPosition(), before) << gesture.name;
        viewer.CallVoid(RedrawControlId);
        viewer.host->Pump();
        const int differences = CountDifferences(shown, viewer.Pixels());
        EXPECT_EQ(differences, 0) << gesture.name << " at zoom " << zoom;
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, GesturePicture, ::testing::Values(0.37, 0.7, 1.0, 1.3, 2.5));

} // namespace
