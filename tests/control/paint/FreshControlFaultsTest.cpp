// Sequences after which the window once showed what no rendering of the container's settings
// shows: the copyright line left off after a drag that scrolled or a bar step nobody ended, a
// part of it left behind by a still bar step, white reused after a resize and back, overlays
// drawn twice after a size with no client. The oracle is a second control given
// what the container set (image, size, zoom, both bars, DisplayCompass, DisplayCopyright) and
// nothing else, so it reads none of the first control's flags.
#include "tests/control/paint/FreshControl.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace viewertest;

namespace {

using freshcontrol::Bar;
using freshcontrol::DistanceTool;
using freshcontrol::NoTool;
constexpr int HostWidth = 400;
constexpr int HostHeight = 300;

// What a container sets; the oracle is built from it alone.
struct ContainerSettings {
    std::wstring image;
    double zoom = 1.0;
    XYPair<int> bars{0, 0};
    bool compass = true;
    bool copyright = true;
    std::optional<Location> crosshair;
};

void SetTool(ViewerInHost& viewer, LONG tool) {
    freshcontrol::SetTool(viewer, tool);
    viewer.host->Pump();
}

void SetOverlays(ViewerInHost& viewer, bool compass, bool copyright) {
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(compass)), S_OK);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(copyright ? 1 : 0)});
    viewer.host->Pump();
}

void SetCrosshair(ViewerInHost& viewer, const Location& at) {
    freshcontrol::SetCrosshair(viewer, at.y, at.x);
    viewer.host->Pump();
}

// A second control in a host of the same size, given the settings.
platform::WindowPixels FreshRendering(const ContainerSettings& settings) {
    ViewerInHost fresh(HostWidth, HostHeight, Bar);
    EXPECT_EQ(fresh.Load(settings.image), 0);
    if (settings.zoom != 1.0) {
        EXPECT_EQ(Put(fresh.Dispatch(), ZoomfactorId, ScopedVariant::R8(settings.zoom)), S_OK);
        fresh.host->Pump();
    }
    fresh.host->DragThumb(SB_HORZ, {settings.bars.x});
    fresh.host->DragThumb(SB_VERT, {settings.bars.y});
    EXPECT_EQ(fresh.ScrollPosition(), settings.bars);
    SetOverlays(fresh, settings.compass, settings.copyright);
    if (settings.crosshair)
        SetCrosshair(fresh, *settings.crosshair);
    return fresh.Pixels();
}

// How many window pixels differ from a second control given the settings and where the first
// control's bars stand.
int DifferencesFromASecondControl(ViewerInHost& viewer, ContainerSettings settings) {
    viewer.host->Pump();
    const platform::WindowPixels shown = viewer.Pixels();
    settings.bars = viewer.ScrollPosition();
    settings.zoom = viewer.Zoom();
    return CountDifferences(shown, FreshRendering(settings));
}

// The 1600 x 1200 ortho in a 400 x 300 host with 17-pixel bars, both overlays on.
struct OrthoViewer {
    OrthoViewer() : viewer(HostWidth, HostHeight, Bar) {
        sampleimages::SampleRequest spec = ObliqueSample(L"fresh", 1600, 1200);
        spec.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}};
        settings.image = viewer.Write(spec).imagePath;
        EXPECT_EQ(viewer.Load(settings.image), 0);
        SetOverlays(viewer, true, true);
    }
    ViewerInHost viewer;
    ContainerSettings settings;
};

void SendScroll(ViewerInHost& viewer, int bar, int code, int position = 0) {
    SendMessageW(viewer.Window(), bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL,
                 MakeScrollWParam(code, position), 0);
    viewer.host->Pump();
}

// The distance tool dragged 20 pixels beyond the client's right edge scrolls the view; after
// the release the copyright line is back.
TEST(FreshControlFaults, TheCopyrightLineComesBackAfterADragThatScrolled) {
    OrthoViewer ortho;
    ViewerInHost& viewer = ortho.viewer;
    SetTool(viewer, DistanceTool);
    const int x = viewer.ScrollPosition().x;
    viewer.host->MouseDown(POINT{200, 150});
    viewer.host->MouseMove(POINT{HostWidth - Bar + 20, 150});
    EXPECT_GT(viewer.ScrollPosition().x, x);
    viewer.host->MouseMove(POINT{200, 150});
    viewer.host->MouseUp(POINT{200, 150});
    SetTool(viewer, NoTool); // drops the measurement's annotations
    EXPECT_EQ(DifferencesFromASecondControl(viewer, ortho.settings), 0);
}

// A container's line step without SB_ENDSCROLL ends with the next input: the copyright line is
// back after a click.
TEST(FreshControlFaults, TheCopyrightLineComesBackAfterALoneStepAndAClick) {
    for (const LONG tool : {NoTool, DistanceTool}) {
        SCOPED_TRACE(tool);
        OrthoViewer ortho;
        ViewerInHost& viewer = ortho.viewer;
        SetTool(viewer, tool);
        SendScroll(viewer, SB_VERT, SB_LINEDOWN);
        viewer.host->Click(POINT{120, 90});
        SetTool(viewer, NoTool);
        EXPECT_EQ(DifferencesFromASecondControl(viewer, ortho.settings), 0);
    }
}

// A line click, then a thumb drag whose first step stands still and whose second moves on:
// one copyright line, where a rendering puts it.
TEST(FreshControlFaults, AStillThumbStepAfterALineClickLeavesNoPartOfTheLine) {
    struct Case {
        int lineBar;
        int thumbBar;
        int on;
    };
    for (const Case& c :
         {Case{SB_VERT, SB_HORZ, 30}, Case{SB_VERT, SB_HORZ, 120}, Case{SB_HORZ, SB_VERT, 20}}) {
        SCOPED_TRACE(c.on);
        OrthoViewer ortho;
        ViewerInHost& viewer = ortho.viewer;
        viewer.host->ScrollAction(c.lineBar, SB_LINEDOWN);
        const int at =
            c.thumbBar == SB_HORZ ? viewer.ScrollPosition().x : viewer.ScrollPosition().y;
        viewer.host->DragThumb(c.thumbBar, {at, at + c.on});
        EXPECT_EQ(DifferencesFromASecondControl(viewer, ortho.settings), 0);
    }
}

// A lone SB_THUMBPOSITION where the thumb stands after a line click: a print shows the window.
TEST(FreshControlFaults, APrintAfterALoneStillThumbPositionShowsTheWindow) {
    OrthoViewer ortho;
    ViewerInHost& viewer = ortho.viewer;
    viewer.host->ScrollAction(SB_VERT, SB_LINEDOWN);
    SendScroll(viewer, SB_HORZ, SB_THUMBPOSITION, viewer.ScrollPosition().x);
    const platform::WindowPixels shown = viewer.Pixels();
    EXPECT_EQ(CountDifferences(viewer.Printed(shown.width, shown.height), shown), 0);
    viewer.host->ScrollAction(SB_HORZ, SB_ENDSCROLL);
    EXPECT_EQ(DifferencesFromASecondControl(viewer, ortho.settings), 0);
}

// After a whole rendering straight into the window, the control made smaller (or degenerate)
// and its old size again before any paint: the paint renders what the settings show.
TEST(FreshControlFaults, ASizeThatComesBackBeforeAPaintShowsARendering) {
    struct Case {
        int width;
        int height;
        bool overlays;
    };
    for (const Case& c :
         {Case{150, 110, false}, Case{150, 110, true}, Case{390, 300, false}, Case{0, 0, false},
          Case{0, 0, true}, Case{1, 4096, true}, Case{4096, 1, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        OrthoViewer ortho;
        ViewerInHost& viewer = ortho.viewer;
        ortho.settings.compass = c.overlays;
        ortho.settings.copyright = c.overlays;
        SetOverlays(viewer, c.overlays, c.overlays);
        viewer.CallVoid(RedrawControlId);
        viewer.host->Pump();
        MoveWindow(viewer.Window(), 0, 0, c.width, c.height, TRUE);
        MoveWindow(viewer.Window(), 0, 0, HostWidth, HostHeight, TRUE);
        EXPECT_EQ(DifferencesFromASecondControl(viewer, ortho.settings), 0);
    }
}

// With a crosshair the renderings go through the back buffer, overlays and all; the control
// sized to nothing and back before any paint puts back what the overlays covered there, so
// the copyright line is not drawn twice over itself.
TEST(FreshControlFaults, OverlaysInTheBufferAreErasedBySizesWithNoClient) {
    for (const bool compass : {false, true}) {
        SCOPED_TRACE(compass ? "compass on" : "compass off");
        OrthoViewer ortho;
        ViewerInHost& viewer = ortho.viewer;
        ortho.settings.compass = compass;
        ortho.settings.crosshair = viewer.Control().GetImage()->PixelToGround({800.0, 600.0});
        SetOverlays(viewer, compass, true);
        SetCrosshair(viewer, *ortho.settings.crosshair);
        MoveWindow(viewer.Window(), 0, 0, 0, 0, TRUE);
        MoveWindow(viewer.Window(), 0, 0, HostWidth, HostHeight, TRUE);
        EXPECT_EQ(DifferencesFromASecondControl(viewer, ortho.settings), 0);
    }
}

// A layer line drawn at once (its second point added over the last rendering) down the right
// of the view, under the compass and the copyright line: they stay on top, as a second control
// given the same line draws them.
TEST(FreshControlFaults, ALayerDrawnAtOnceLiesUnderTheOverlays) {
    constexpr DISPID AddLayerPointId = 35;
    OrthoViewer ortho;
    ViewerInHost& viewer = ortho.viewer;
    const XYPair<int> scroll = viewer.ScrollPosition();
    const auto& image = viewer.Control().GetImage();
    const int x = HostWidth - Bar - 40;
    const std::vector<Location> line = {
        image->PixelToGround({double(scroll.x + x), double(scroll.y)}),
        image->PixelToGround({double(scroll.x + x), double(scroll.y + HostHeight - Bar)})};
    const auto addLine = [&](ViewerInHost& v) {
        for (const Location& point : line)
            EXPECT_EQ(
                v.CallI4(AddLayerPointId, {ScopedVariant::R8(point.y), ScopedVariant::R8(point.x)}),
                0);
        v.host->Pump();
    };
    addLine(viewer);

    ViewerInHost fresh(HostWidth, HostHeight, Bar);
    ASSERT_EQ(fresh.Load(ortho.settings.image), 0);
    fresh.host->DragThumb(SB_HORZ, {scroll.x});
    fresh.host->DragThumb(SB_VERT, {scroll.y});
    SetOverlays(fresh, true, true);
    addLine(fresh);
    fresh.CallVoid(RedrawControlId);
    fresh.host->Pump();
    EXPECT_EQ(CountDifferences(viewer.Pixels(), fresh.Pixels()), 0);
}

} // namespace
