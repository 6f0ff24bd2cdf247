// Changes of the view a container makes from inside the control's events, and zooms that start
// from an image fitted into the window. Each ends with the window showing what a second control
// shows when it is given afresh what the container set: the client size, the image, the zoom
// and the bars' positions.
#include "control/view/FlagScope.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace viewertest;

namespace {

constexpr int BarThickness = 17;

// The page and range of both bars and whether they show.
struct Bars {
    SCROLLINFO horizontal{};
    SCROLLINFO vertical{};
    LONG shown = 0;
};

Bars BarsOf(HWND window) {
    Bars bars;
    bars.horizontal.cbSize = sizeof(SCROLLINFO);
    bars.horizontal.fMask = SIF_PAGE | SIF_RANGE;
    bars.vertical = bars.horizontal;
    GetScrollInfo(window, SB_HORZ, &bars.horizontal);
    GetScrollInfo(window, SB_VERT, &bars.vertical);
    bars.shown = GetWindowLongW(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL);
    return bars;
}

void ExpectSameBars(const Bars& shown, const Bars& fresh) {
    EXPECT_EQ(shown.shown, fresh.shown);
    if (fresh.shown & WS_HSCROLL) {
        EXPECT_EQ(shown.horizontal.nMax, fresh.horizontal.nMax);
        EXPECT_EQ(shown.horizontal.nPage, fresh.horizontal.nPage);
    }
    if (fresh.shown & WS_VSCROLL) {
        EXPECT_EQ(shown.vertical.nMax, fresh.vertical.nMax);
        EXPECT_EQ(shown.vertical.nPage, fresh.vertical.nPage);
    }
}

// What a window shows and where its bars stand.
struct Picture {
    platform::WindowPixels pixels;
    XYPair<int> scroll;
    Bars bars;
    XYPair<int> clientSize;
};

Picture PictureOf(const ViewerInHost& viewer) {
    RECT client{};
    GetClientRect(viewer.Window(), &client);
    return Picture{viewer.Pixels(), viewer.ScrollPosition(), BarsOf(viewer.Window()),
                   XYPair<int>(client.right, client.bottom)};
}

// What the container set, given afresh to a second control.
struct ContainerState {
    std::wstring imagePath;
    XYPair<int> windowSize;
    double zoom = 1.0;
    // Where the bars were moved; the load's centring when none.
    std::optional<XYPair<int>> barPositions;
};

// A second control in a host of the window's size: the image loaded, the overlays off, the
// zoom and the bars' positions set, and a whole rendering shown.
Picture FreshPicture(const ContainerState& state) {
    ViewerInHost fresh(state.windowSize.x, state.windowSize.y, BarThickness);
    fresh.HideOverlays();
    EXPECT_EQ(fresh.Load(state.imagePath), 0);
    if (state.zoom != 1.0) {
        EXPECT_EQ(Put(fresh.Dispatch(), ZoomfactorId, ScopedVariant::R8(state.zoom)), S_OK);
    }
    if (state.barPositions) {
        fresh.host->DragThumb(SB_HORZ, {state.barPositions->x});
        fresh.host->DragThumb(SB_VERT, {state.barPositions->y});
    }
    fresh.CallVoid(RedrawControlId);
    fresh.host->Pump();
    return PictureOf(fresh);
}

void ExpectSamePicture(const Picture& shown, const Picture& fresh) {
    EXPECT_EQ(shown.clientSize, fresh.clientSize);
    EXPECT_EQ(shown.scroll, fresh.scroll);
    ExpectSameBars(shown.bars, fresh.bars);
    EXPECT_EQ(CountDifferences(shown.pixels, fresh.pixels), 0);
}

// Sample images written for the whole program, so that a second control can load them after
// the first one's host is gone.
class SampleFiles {
public:
    static const std::wstring& Ortho(std::uint32_t width, std::uint32_t height) {
        static SampleFiles files;
        const std::wstring name =
            L"ortho-" + std::to_wstring(width) + L"x" + std::to_wstring(height);
        for (const auto& [written, path] : files.written)
            if (written == name)
                return path;
        sampleimages::SampleRequest spec = ObliqueSample(name, width, height);
        spec.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}};
        sampleimages::SampleResult result;
        EXPECT_TRUE(sampleimages::WriteSample(spec, files.folder.Wide(""), result).IsSuccess());
        files.written.emplace_back(name, result.imagePath);
        return files.written.back().second;
    }

private:
    TempFolder folder;
    std::vector<std::pair<std::wstring, std::wstring>> written;
};

// A viewer with 17-pixel bars and the overlays off, showing the image.
struct ViewerShowing {
    ViewerShowing(const std::wstring& path, int width, int height)
        : viewer(width, height, BarThickness) {
        viewer.HideOverlays();
        EXPECT_EQ(viewer.Load(path), 0);
        viewer.ClearEvents();
    }
    ViewerInHost viewer;
};

// ---------------------------------------------------------------------------------------------
// A resize inside the ViewUpdated event a resize fires

// The window position of the image's top-left pixel.
XYPair<int> ImageCorner(const ViewerInHost& viewer) {
    return viewer.Control().GetViewInfo()->ImageToView(XYPair<double>(0.0, 0.0));
}

// The container's handler moves the control to each size in turn, one at each ViewUpdated(0).
void ResizeAtEachFinishedUpdate(ViewerInHost& viewer, std::vector<XYPair<int>> sizes) {
    viewer.sink.reaction = [&viewer, sizes, next = std::size_t{0}](DISPID id) mutable {
        if (id != ViewUpdatedEvent || next >= sizes.size())
            return;
        const std::vector<EventValue> events = viewer.Events();
        if (events.empty() || events.back().value != 0.0)
            return;
        const XYPair<int> size = sizes[next++];
        MoveWindow(viewer.Window(), 0, 0, size.x, size.y, TRUE);
    };
}

TEST(ContainerViewChanges, AResizeInsideTheEventOfAResizeIsTheSizeTheViewTakes) {
    struct Case {
        std::uint32_t imageWidth;
        std::uint32_t imageHeight;
        std::vector<XYPair<int>> handlerSizes; // the handler's sizes, one per event
    };
    const Case cases[] = {
        {300, 200, {{360, 270}}},
        {1600, 1200, {{360, 270}}},
        {1600, 1200, {{360, 270}, {300, 220}}},
        {300, 200, {{250, 180}, {460, 350}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.imageWidth << " x " << c.imageHeight << ", "
                                        << c.handlerSizes.size() << " sizes");
        const std::wstring& path = SampleFiles::Ortho(c.imageWidth, c.imageHeight);
        const XYPair<int> last = c.handlerSizes.back();
        Picture shown;
        {
            ViewerShowing showing(path, 400, 300);
            ViewerInHost& viewer = showing.viewer;
            ResizeAtEachFinishedUpdate(viewer, c.handlerSizes);
            viewer.host->Resize(520, 400);
            viewer.sink.reaction = nullptr;
            viewer.host->Pump();
            auto* view = viewer.Control().GetViewInfo().get();
            RECT client{};
            GetClientRect(viewer.Window(), &client);
            EXPECT_EQ(XYPair<int>(static_cast<int>(view->GetViewSize().x),
                                  static_cast<int>(view->GetViewSize().y)),
                      XYPair<int>(client.right, client.bottom));
            if (c.imageWidth < static_cast<std::uint32_t>(last.x)) {
                const XYPair<int> centred((last.x - static_cast<int>(c.imageWidth)) / 2,
                                          (last.y - static_cast<int>(c.imageHeight)) / 2);
                EXPECT_EQ(ImageCorner(viewer), centred);
            }
            shown = PictureOf(viewer);
        }
        ExpectSamePicture(shown, FreshPicture({path, last, 1.0, std::nullopt}));
    }
}

// A handler that resizes the control at every event it gets: the resize handler stops, and
// the view takes the size the window has when it does.
TEST(ContainerViewChanges, AHandlerThatAlwaysResizesEndsWithTheViewAtTheWindowsSize) {
    const std::wstring& path = SampleFiles::Ortho(1600, 1200);
    ViewerShowing showing(path, 400, 300);
    ViewerInHost& viewer = showing.viewer;
    int resizes = 0;
    viewer.sink.reaction = [&](DISPID id) {
        if (id != ViewUpdatedEvent)
            return;
        ++resizes;
        const int width = resizes % 2 == 0 ? 360 : 380;
        MoveWindow(viewer.Window(), 0, 0, width, 270, TRUE);
    };
    viewer.host->Resize(520, 400);
    viewer.sink.reaction = nullptr;
    viewer.host->Pump();
    EXPECT_GT(resizes, 1);
    RECT client{};
    GetClientRect(viewer.Window(), &client);
    auto* view = viewer.Control().GetViewInfo().get();
    EXPECT_EQ(static_cast<LONG>(view->GetViewSize().x), client.right);
    EXPECT_EQ(static_cast<LONG>(view->GetViewSize().y), client.bottom);
    EXPECT_EQ(DifferencesFromAFreshRendering(viewer), 0);
}

// ---------------------------------------------------------------------------------------------
// A window smaller than its bars

// A 1 x 1 control in a host with 17-pixel bars, made larger (its bars show) and 1 x 1 again by
// the container, whose handler meanwhile scrolls to the bars' ends at every ViewUpdated(0): the
// bars that no longer fit go and the client area keeps its one pixel, as a control made at that
// size shows it.
TEST(ContainerViewChanges, AOnePixelControlMadeLargerAndSmallAgainShowsItsPixel) {
    struct Case {
        XYPair<int> larger;
        bool handlerScrolls;
    };
    const Case cases[] = {
        {{201, 201}, false}, {{201, 201}, true}, {{30, 30}, true},
        {{18, 18}, false},   {{1, 300}, true},
    };
    const std::wstring& path = SampleFiles::Ortho(300, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.larger.x << " x " << c.larger.y
                                        << (c.handlerScrolls ? ", scrolled by the handler" : ""));
        Picture shown;
        double zoom = 0.0;
        {
            ViewerShowing showing(path, 1, 1);
            ViewerInHost& viewer = showing.viewer;
            if (c.handlerScrolls) {
                // Not again for the ViewUpdated(0) its own scroll actions end with.
                viewer.sink.reaction = [&viewer, scrolling = false](DISPID id) mutable {
                    const std::vector<EventValue> events = viewer.Events();
                    if (scrolling || id != ViewUpdatedEvent || events.back().value != 0.0)
                        return;
                    const UITypes::FlagScope during(scrolling, true);
                    for (UINT message : {WM_HSCROLL, WM_VSCROLL}) {
                        SendMessageW(viewer.Window(), message, MakeScrollWParam(SB_BOTTOM, 0), 0);
                        SendMessageW(viewer.Window(), message, MakeScrollWParam(SB_ENDSCROLL, 0),
                                     0);
                    }
                };
            }
            viewer.host->Resize(c.larger.x, c.larger.y);
            viewer.host->Resize(1, 1);
            viewer.sink.reaction = nullptr;
            viewer.host->Pump();
            zoom = viewer.Zoom();
            shown = PictureOf(viewer);
        }
        EXPECT_EQ(shown.clientSize, XYPair<int>(1, 1));
        EXPECT_EQ(shown.bars.shown, 0);
        ExpectSamePicture(shown, FreshPicture({path, {1, 1}, zoom, shown.scroll}));
    }
}

// ---------------------------------------------------------------------------------------------
// Zooms from an image fitted into the window

enum class ZoomCall { In, Out, OneToOne };

void Zoom(ViewerInHost& viewer, ZoomCall call) {
    switch (call) {
    case ZoomCall::In:
        EXPECT_EQ(viewer.CallI4(ZoomInId), 0);
        break;
    case ZoomCall::Out:
        EXPECT_EQ(viewer.CallI4(ZoomOutId), 0);
        break;
    case ZoomCall::OneToOne:
        EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(1.0)), S_OK);
        break;
    }
    viewer.host->Pump();
}

// An 800 x 600 image in a 400 x 300 window, both bars moved to their ends (or to 0), a zoom at
// which the image fits, then the viewer's Zoom in, Zoom out or 1:1: the image's middle stays
// in the middle of the window.
TEST(ContainerViewChanges, AZoomFromAFittedImageKeepsItsMiddleInTheMiddle) {
    struct Case {
        const char* name;
        int barsTo; // SB_BOTTOM or SB_TOP
        ZoomCall call;
        double zoom; // the zoom it leaves
    };
    const Case cases[] = {
        {"ends, zoom in", SB_BOTTOM, ZoomCall::In, 0.6},
        {"0, zoom in", SB_TOP, ZoomCall::In, 0.6},
        {"ends, 1:1", SB_BOTTOM, ZoomCall::OneToOne, 1.0},
        {"0, 1:1", SB_TOP, ZoomCall::OneToOne, 1.0},
        {"ends, zoom out", SB_BOTTOM, ZoomCall::Out, 0.15},
    };
    const std::wstring& path = SampleFiles::Ortho(800, 600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture shown;
        {
            ViewerShowing showing(path, 400, 300);
            ViewerInHost& viewer = showing.viewer;
            viewer.host->ScrollAction(SB_HORZ, c.barsTo);
            viewer.host->ScrollAction(SB_VERT, c.barsTo);
            EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(0.3)), S_OK);
            viewer.host->Pump();
            ASSERT_EQ(BarsOf(viewer.Window()).shown, 0);
            Zoom(viewer, c.call);
            EXPECT_DOUBLE_EQ(viewer.Zoom(), c.zoom);
            RECT client{};
            GetClientRect(viewer.Window(), &client);
            const XYPair<double> middle = viewer.Control().GetViewInfo()->ViewToImage(
                XYPair<int>(client.right / 2, client.bottom / 2));
            EXPECT_NEAR(middle.x, 400.0, 1.0 / c.zoom);
            EXPECT_NEAR(middle.y, 300.0, 1.0 / c.zoom);
            shown = PictureOf(viewer);
        }
        ExpectSamePicture(shown, FreshPicture({path, {400, 300}, c.zoom, std::nullopt}));
    }
}

} // namespace
