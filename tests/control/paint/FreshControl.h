// A second viewer control that shows afresh what a container set on a first one: the windows'
// sizes, the image, the zoom and the bars' positions the container reads back, the tool,
// DisplayCompass, DisplayCopyright and the crosshair, and the last measuring drag played again
// from where it began with the tool that made it (for the annotation it leaves). A load renders the
// compass only while DisplayCompass is on, so the fresh control loads with the value the first one
// had at its load. It reads nothing the first control's painter or overlays hold. Used by
// SequencePictureTest.
#pragma once

#include "tests/support/ViewerInHost.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace freshcontrol {

using namespace viewertest;

inline constexpr int Bar = 17;
inline constexpr DISPID ToolId = 5;
inline constexpr LONG NoTool = 0;
inline constexpr LONG DistanceTool = 2;
inline constexpr LONG ZoomTool = 6;
inline constexpr LONG PanTool = 10;
inline constexpr double NoCrosshair = -10000.0;
// Where the second control's host stands: away from anything the first one's input reaches.
inline constexpr POINT FreshHostOrigin{2400, 100};

// The two images, written once: an oblique whose horizon is in view (its upper third is sky)
// that fits only at the smallest zooms, and an ortho that fits below zoom 0.8.
enum class Picture { None, Oblique, Ortho };

struct Samples {
    TempFolder folder;
    sampleimages::SampleResult oblique;
    sampleimages::SampleResult ortho;
};

inline constexpr SIZE ObliqueSize{1000, 750};
inline constexpr SIZE OrthoSize{480, 360};

inline const Samples& SharedSamples() {
    static const std::unique_ptr<Samples> samples = [] {
        auto made = std::make_unique<Samples>();
        sampleimages::SampleRequest oblique =
            ObliqueSample(L"sequence-oblique", ObliqueSize.cx, ObliqueSize.cy);
        sampleimages::CameraSetup camera;
        // Looking 3 degrees down through a 50 mm lens (15 degrees up and down from the centre):
        // the level ray at row 0.5 - tan(3) 50 / 27 = 0.40 of the height.
        camera.tilt = 3.0;
        camera.focalLength = 50.0;
        camera.altitude = 120.0;
        oblique.model = camera;
        EXPECT_TRUE(
            sampleimages::WriteSample(oblique, made->folder.Wide(""), made->oblique).IsSuccess());
        sampleimages::SampleRequest ortho =
            ObliqueSample(L"sequence-ortho", OrthoSize.cx, OrthoSize.cy);
        ortho.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}};
        EXPECT_TRUE(
            sampleimages::WriteSample(ortho, made->folder.Wide(""), made->ortho).IsSuccess());
        return made;
    }();
    return *samples;
}

inline const std::wstring& PathOf(Picture picture) {
    return picture == Picture::Oblique ? SharedSamples().oblique.imagePath
                                       : SharedSamples().ortho.imagePath;
}

inline SIZE SizeOf(Picture picture) {
    return picture == Picture::Oblique ? ObliqueSize : OrthoSize;
}

// ---- What the container sees of the view and sets

inline SIZE WindowSize(HWND window) {
    RECT rectangle{};
    GetWindowRect(window, &rectangle);
    return SIZE{rectangle.right - rectangle.left, rectangle.bottom - rectangle.top};
}

inline void Place(HWND window, SIZE size, POINT at) {
    MoveWindow(window, at.x, at.y, size.cx, size.cy, TRUE);
}

inline POINT ScreenCorner(HWND window) {
    RECT rectangle{};
    GetWindowRect(window, &rectangle);
    return POINT{rectangle.left, rectangle.top};
}

// The sizes of the host and of the control's window, the zoom and the bars' positions, as the
// container reads them back.
struct ViewSetting {
    SIZE host{};
    SIZE control{};
    double zoom = 0.0;
    XYPair<int> scroll{0, 0};
};

inline ViewSetting ReadView(ViewerInHost& viewer, bool imageLoaded) {
    ViewSetting setting;
    setting.host = WindowSize(viewer.host->HostWindow());
    setting.control = WindowSize(viewer.Window());
    setting.zoom = imageLoaded ? viewer.Zoom() : 0.0;
    setting.scroll = viewer.ScrollPosition();
    return setting;
}

inline bool operator==(SIZE a, SIZE b) {
    return a.cx == b.cx && a.cy == b.cy;
}

inline void PlaceWindows(ViewerInHost& viewer, const ViewSetting& setting) {
    if (!(WindowSize(viewer.host->HostWindow()) == setting.host))
        Place(viewer.host->HostWindow(), setting.host, ScreenCorner(viewer.host->HostWindow()));
    if (!(WindowSize(viewer.Window()) == setting.control))
        Place(viewer.Window(), setting.control, POINT{0, 0});
    viewer.host->Pump();
}

inline void SetZoomAndBars(ViewerInHost& viewer, const ViewSetting& setting) {
    if (viewer.Zoom() != setting.zoom) {
        EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(setting.zoom)), S_OK);
    }
    if (viewer.ScrollPosition().x != setting.scroll.x)
        viewer.host->DragThumb(SB_HORZ, {setting.scroll.x});
    if (viewer.ScrollPosition().y != setting.scroll.y)
        viewer.host->DragThumb(SB_VERT, {setting.scroll.y});
}

inline void SetTool(ViewerInHost& viewer, LONG tool) {
    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK);
}

inline void SetCrosshair(ViewerInHost& viewer, double latitude, double longitude) {
    viewer.CallI4(DoSetCrosshairLocationId,
                  {ScopedVariant::R8(latitude), ScopedVariant::R8(longitude)});
}

// A step as it acts on a viewer: on the walked one, and again on a fresh one when it belongs to
// the measuring drag that the fresh one plays.
using Action = std::function<void(ViewerInHost&)>;

// A step of a drag, and the view the container read back after it.
struct DragStep {
    Action action;
    ViewSetting after;
};

// A measuring drag with where it began and the view after each step: its annotation is what
// the fresh control needs. (A zoom keeps the point the view last centred on, which the bars
// need not show: the view is set again after each step.)
struct Measurement {
    Picture picture = Picture::None;
    int loadCount = 0; // which load of the walk it began on
    ViewSetting begun;
    std::vector<DragStep> steps;
    LONG tool = DistanceTool; // the measuring tool that made it
};

// What the container set, beside what the control holds.
struct Expected {
    Picture picture = Picture::None;
    int loadCount = 0;
    // A load renders the compass only while DisplayCompass is on.
    bool compassAtLoad = true;
    LONG tool = NoTool;
    bool compass = true;
    bool copyright = true;
    bool crosshair = false;
    Location crosshairAt;
    // The annotation on the image is that of this drag.
    std::optional<Measurement> measured;
};

// A bar's state as the host shows it.
struct BarState {
    bool shown = false;
    SCROLLINFO info{};
    bool operator==(const BarState& other) const {
        return shown == other.shown &&
               (!shown || (info.nMin == other.info.nMin && info.nMax == other.info.nMax &&
                           info.nPage == other.info.nPage && info.nPos == other.info.nPos));
    }
};

inline std::ostream& operator<<(std::ostream& out, const BarState& bar) {
    if (!bar.shown)
        return out << "hidden";
    return out << bar.info.nMin << ".." << bar.info.nMax << " page " << bar.info.nPage << " at "
               << bar.info.nPos;
}

inline BarState ReadBar(HWND window, int bar) {
    BarState state;
    state.shown = (static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) &
                   (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    state.info.cbSize = sizeof(SCROLLINFO);
    state.info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetScrollInfo(window, bar, &state.info);
    return state;
}

// What the host shows of a viewer: the windows' sizes, the client's pixels and the bars.
struct Shown {
    SIZE host{};
    SIZE control{};
    platform::WindowPixels picture;
    BarState horizontal;
    BarState vertical;
    platform::WindowPixels snapshot; // the host's whole picture, taken when asked
};

inline Shown ShownBy(ViewerInHost& viewer, bool withSnapshot = false) {
    Shown shown{
        WindowSize(viewer.host->HostWindow()), WindowSize(viewer.Window()),       viewer.Pixels(),
        ReadBar(viewer.Window(), SB_HORZ),     ReadBar(viewer.Window(), SB_VERT), {}};
    if (withSnapshot)
        shown.snapshot = viewer.host->Snapshot();
    return shown;
}

// A second control given what the container set and shown afresh: the windows' sizes, the
// image, the last measuring drag played from where it began, the zoom and the bars, the tool,
// the overlays and the crosshair, then a redraw.
inline Shown ShownAfresh(const Expected& expected, const ViewSetting& now, bool withSnapshot) {
    ViewerInHost fresh(now.host.cx, now.host.cy, Bar);
    Place(fresh.host->HostWindow(), now.host, FreshHostOrigin);
    const auto load = [&fresh, &expected](Picture picture) {
        EXPECT_EQ(
            Put(fresh.Dispatch(), DisplayCompassId, ScopedVariant::Bool(expected.compassAtLoad)),
            S_OK);
        // Shown once the view is set: the paints come after.
        EXPECT_EQ(fresh.CallI4(LoadId, {ScopedVariant::Text(PathOf(picture))}), 0);
    };
    if (expected.measured) {
        const Measurement& drag = *expected.measured;
        PlaceWindows(fresh, drag.begun);
        load(drag.picture);
        SetZoomAndBars(fresh, drag.begun);
        SetTool(fresh, drag.tool);
        for (const DragStep& step : drag.steps) {
            step.action(fresh);
            PlaceWindows(fresh, step.after);
            SetZoomAndBars(fresh, step.after);
        }
        if (drag.loadCount != expected.loadCount) {
            fresh.CallI4(UnloadId);
            if (expected.picture != Picture::None)
                load(expected.picture);
        }
        PlaceWindows(fresh, now);
    } else {
        PlaceWindows(fresh, now);
        if (expected.picture != Picture::None)
            load(expected.picture);
    }
    if (expected.picture != Picture::None)
        SetZoomAndBars(fresh, now);
    if (expected.tool != (expected.measured ? expected.measured->tool : NoTool))
        SetTool(fresh, expected.tool);
    // Each switched both ways, so that it ends as set whatever the control held.
    for (const bool compass : {!expected.compass, expected.compass})
        EXPECT_EQ(Put(fresh.Dispatch(), DisplayCompassId, ScopedVariant::Bool(compass)), S_OK);
    for (const bool copyright : {!expected.copyright, expected.copyright})
        fresh.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(copyright ? 1 : 0)});
    if (expected.crosshair)
        SetCrosshair(fresh, expected.crosshairAt.y, expected.crosshairAt.x);
    else
        SetCrosshair(fresh, NoCrosshair, NoCrosshair);
    fresh.CallVoid(RedrawControlId);
    fresh.host->Pump();
    return ShownBy(fresh, withSnapshot);
}

} // namespace freshcontrol
