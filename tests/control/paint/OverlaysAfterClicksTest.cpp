// Presses that take no capture, or come while a drag still holds it: a double-click (the second
// press of two within the double-click time) and a plain press, with every tool, released inside
// the window or beyond it, where no window of the control receives the release; and a second
// press, or a double-click, that comes while a drag waits for its release. Whatever ends them, the
// window shows the compass and the copyright line a rendering shows, no band is left over it, the
// capture is given back and DisplayCompass reads what the container set. The oracle is a second
// control given the same image, tool and input and the overlays the container set, then rendered
// afresh; it reads nothing of the first control's painter.
#include "tests/control/paint/FreshControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace viewertest;
using namespace freshcontrol;

namespace {

constexpr int HostWidth = 400;
constexpr int HostHeight = 300;
constexpr POINT Inside{300, 105};
constexpr POINT Beyond{470, 105}; // right of the host window: no window is there

using Act = std::function<void(ViewerInHost&)>;

void ShowOverlays(ViewerInHost& viewer, bool compass, bool copyright) {
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(compass)), S_OK);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(copyright ? 1 : 0)});
}

// A control in a 400 x 300 host with 17-pixel bars showing the picture, both overlays on, with
// the tool.
void Prepare(ViewerInHost& viewer, Picture picture, LONG tool) {
    EXPECT_EQ(viewer.Load(PathOf(picture)), 0);
    ShowOverlays(viewer, true, true);
    freshcontrol::SetTool(viewer, tool);
    viewer.host->Pump();
}

// A second control given the same picture, tool and input, then the overlays switched off and
// on and a whole rendering.
platform::WindowPixels Afresh(Picture picture, LONG tool, const Act& act) {
    ViewerInHost fresh(HostWidth, HostHeight, Bar);
    Place(fresh.host->HostWindow(), SIZE{HostWidth, HostHeight}, FreshHostOrigin);
    Prepare(fresh, picture, tool);
    act(fresh);
    ShowOverlays(fresh, false, false);
    ShowOverlays(fresh, true, true);
    fresh.CallVoid(RedrawControlId);
    fresh.host->Pump();
    return fresh.Pixels();
}

// The input acted on a control, against a second control given the same: the pixels that
// differ. The capture is given back and DisplayCompass reads what the container set.
int DifferencesFromASecondControl(Picture picture, LONG tool, const Act& act) {
    ViewerInHost viewer(HostWidth, HostHeight, Bar);
    Prepare(viewer, picture, tool);
    act(viewer);
    viewer.host->Pump();
    EXPECT_NE(GetCapture(), viewer.Window());
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
    return CountDifferences(viewer.Pixels(), Afresh(picture, tool, act));
}

struct ToolName {
    LONG tool;
    const char* name;
};

constexpr ToolName AllTools[] = {
    {0, "none"}, {1, "search"},    {2, "distance"}, {3, "bearing"}, {4, "area"}, {5, "height"},
    {6, "zoom"}, {7, "elevation"}, {8, "navigate"}, {9, "extract"}, {10, "pan"},
};

// A drag, then a second press at its start a second later or at once (a double-click), a move
// and a release at the point.
Act DragThenPress(bool doubleClick, POINT releasedAt) {
    return [doubleClick, releasedAt](ViewerInHost& viewer) {
        viewer.host->Advance(1000);
        viewer.host->MouseDown(POINT{100, 100});
        viewer.host->MouseMove(POINT{300, 214});
        viewer.host->MouseUp(POINT{300, 214});
        viewer.host->Advance(doubleClick ? 100 : 1000);
        viewer.host->MouseDown(POINT{100, 100});
        viewer.host->MouseMove(releasedAt);
        viewer.host->MouseUp(releasedAt);
    };
}

// Every tool on the ortho (and the distance and elevation tools on the oblique, whose sky is
// under the presses): the second press a second later or at once, released inside the window or
// beyond its right edge.
TEST(OverlaysAfterClicks, APressReleasedAnywhereLeavesTheOverlaysARenderingShows) {
    struct Case {
        Picture picture;
        ToolName tool;
    };
    std::vector<Case> cases;
    for (const ToolName& tool : AllTools)
        cases.push_back({Picture::Ortho, tool});
    cases.push_back({Picture::Oblique, AllTools[2]});
    cases.push_back({Picture::Oblique, AllTools[7]});
    for (const Case& c : cases)
        for (const bool doubleClick : {false, true})
            for (const POINT releasedAt : {Inside, Beyond}) {
                SCOPED_TRACE(std::string(c.picture == Picture::Oblique ? "oblique" : "ortho") +
                             ", " + c.tool.name + ", " + (doubleClick ? "double-click" : "press") +
                             " released " + (releasedAt.x < HostWidth ? "inside" : "outside"));
                EXPECT_EQ(DifferencesFromASecondControl(c.picture, c.tool.tool,
                                                        DragThenPress(doubleClick, releasedAt)),
                          0);
            }
}

// A drag beyond the window's edge whose release never came: the host delivers a second press
// while the capture is held, a second later or at once (a double-click); then the drag's release
// inside or outside, a loss of the capture or a change of Tool. The second press ends the drag.
TEST(OverlaysAfterClicks, APressInTheMiddleOfADragEndsIt) {
    struct End {
        const char* name;
        Act act;
    };
    const End ends[] = {
        {"released inside", [](ViewerInHost& v) { v.host->MouseUp(Inside); }},
        {"released outside", [](ViewerInHost& v) { v.host->MouseUp(Beyond); }},
        {"capture taken", [](ViewerInHost& v) { v.host->TakeCapture(); }},
        {"tool changed", [](ViewerInHost& v) { freshcontrol::SetTool(v, NoTool); }},
    };
    for (const ToolName& tool : {AllTools[2], AllTools[6], AllTools[9], AllTools[10]})
        for (const bool doubleClick : {false, true})
            for (const End& end : ends) {
                SCOPED_TRACE(std::string(tool.name) + ", " +
                             (doubleClick ? "double-click" : "press") + ", " + end.name);
                const Act act = [doubleClick, &end](ViewerInHost& viewer) {
                    viewer.host->Advance(1000);
                    viewer.host->MouseDown(POINT{100, 100});
                    viewer.host->MouseMove(POINT{200, 150});
                    viewer.host->MouseMove(POINT{-300, 500}); // the view scrolls
                    viewer.host->Advance(doubleClick ? 100 : 1000);
                    viewer.host->MouseDown(POINT{100, 100});
                    viewer.host->MouseMove(POINT{250, 150});
                    end.act(viewer);
                };
                EXPECT_EQ(DifferencesFromASecondControl(Picture::Ortho, tool.tool, act), 0);
            }
}

// Clicks beyond the window reach no window of the control (it holds no capture), so a press
// at the point of the last one that did, with no time between, is the second of a double-click.
// The distance tool: a drag from the top edge released far outside, clicks far outside with
// Shift and Ctrl held and property reads between, a move inside, the same again.
TEST(OverlaysAfterClicks, ADragAfterClicksOutsideTheWindowLeavesTheOverlays) {
    const Act act = [](ViewerInHost& viewer) {
        for (int round = 0; round < 2; ++round) {
            viewer.host->MouseDown(POINT{60, 0});
            viewer.host->MouseMove(POINT{200, 100});
            viewer.host->MouseMove(POINT{900, 700});
            viewer.host->MouseUp(POINT{900, 700});
            for (const POINT far : {POINT{900, 700}, POINT{-300, 500}}) {
                viewer.host->Click(far, MK_SHIFT | MK_CONTROL);
                (void)viewer.Zoom();
            }
            viewer.host->MouseMove(POINT{91, 64});
            (void)viewer.DisplayCompass();
        }
    };
    for (const Picture picture : {Picture::Oblique, Picture::Ortho}) {
        SCOPED_TRACE(picture == Picture::Oblique ? "oblique" : "ortho");
        EXPECT_EQ(DifferencesFromASecondControl(picture, DistanceTool, act), 0);
    }
}

} // namespace
