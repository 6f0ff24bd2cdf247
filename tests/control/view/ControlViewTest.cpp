/*
 * Tests of the hosted viewer control's scrolling, zooming, mouse wheel and centring, driven by
 * window messages, host scroll actions and calls through its dispatch interface. The fixture loads
 * a 1000 x 800 oblique sample into the default host window, whose view is 400 x 300. It hides the
 * overlays and decodes the same file as the reference for pixel checks. It then clears the
 * recorded events, so each test sees only the ViewUpdated and Zoom events it causes. Most tests
 * act, pump the host's messages, then compare the scroll position, the event list and the window
 * pixels against the decoded image. The WheelZoom test calls the zoom-step function directly,
 * without a window.
 */
#include "control/view/WheelZoom.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace viewertest;

namespace {

// The event list a single pan fires: one ViewUpdated with value 1, which marks the view as still
// moving; 0 marks it finished.
const std::vector<EventValue> Moving{{ViewUpdatedEvent, 1.0}};

class ControlView : public ::testing::Test {
protected:
    // Overlays are hidden before the load so the window pixels can match the decoded image. Events
    // are cleared last, so whatever the load fired is not counted by any test.
    void SetUp() override {
        sample = viewer.Write(ObliqueSample(L"view", 1000, 800));
        viewer.HideOverlays();
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        image = DecodedPixels(sample.imagePath);
        viewer.ClearEvents();
    }

    // Posts nothing: the message is sent straight to the control window, and the pump afterwards
    // lets any queued repaint run before pixels are read.
    void Scroll(UINT message, int code, int position) {
        SendMessageW(viewer.Window(), message, MakeScrollWParam(code, position), 0);
        viewer.host->Pump();
    }

    // Window pixels that differ from the image at the zoom, the scroll position giving the
    // image point at the window's corner.
    int Mismatches(double zoom, int slack = 0) {
        // The scroll position is in zoomed pixels, so dividing by the zoom gives the image point
        // at the window's top-left corner; at zoom 2 with scroll (800, 650) that is image (400,
        // 325). The slack is passed on to CountMismatches, over the 400 x 300 client area.
        const XYPair<int> scroll = viewer.ScrollPosition();
        return CountMismatches(viewer.Pixels(), image,
                               XYPair<double>(scroll.x / zoom, scroll.y / zoom), zoom,
                               RECT{0, 0, 400, 300}, slack);
    }

    // Built with the host's default size, which is the 400 x 300 view that every expected position
    // here assumes.
    ViewerInHost viewer;
    sampleimages::SampleResult sample;
    // Decoded from the same file the control loaded; this is the reference that Mismatches
    // compares against.
    QVTImaging::ImageBitmap image;
};

// Each thumb-track message fires a moving ViewUpdated(1). The end-scroll adds one more
// ViewUpdated(1) and then the finishing ViewUpdated(0). The vertical position stays at the load's
// 250.
TEST_F(ControlView, DraggingTheThumbFiresMovingThenFinishedAndShowsTheScrolledPart) {
    for (int position : {320, 410, 505})
        Scroll(WM_HSCROLL, SB_THUMBTRACK, position);
    EXPECT_EQ(viewer.Events(), std::vector<EventValue>(3, EventValue{ViewUpdatedEvent, 1.0}));
    Scroll(WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{ViewUpdatedEvent, 1.0},
                                                        {ViewUpdatedEvent, 1.0},
                                                        {ViewUpdatedEvent, 1.0},
                                                        {ViewUpdatedEvent, 1.0},
                                                        {ViewUpdatedEvent, 0.0}}));
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(505, 250));
    EXPECT_EQ(Mismatches(1.0), 0);
    // The view's centre followed the bars: a zoom keeps the image point in the middle.
    viewer.CallI4(ZoomInId);
    // The window middle was image x 505 + 200 = 705 and y 250 + 150 = 400. At zoom 2 that becomes
    // 1410 − 200 = 1210 and 800 − 150 = 650.
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(1210, 650));
}

// A vertical line is 8 pixels (250 → 258) and a horizontal page 100 (300 → 200). The bottom is 800
// − 300 = 500. The last event is the finishing ViewUpdated(0).
TEST_F(ControlView, TheVerticalBarAndTheHostsBarActionsScrollByLinesAndPages) {
    viewer.host->ScrollAction(SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(300, 258));
    viewer.host->ScrollAction(SB_HORZ, SB_PAGEUP);
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(200, 258));
    viewer.host->ScrollAction(SB_VERT, SB_BOTTOM);
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(200, 500));
    EXPECT_EQ(Mismatches(1.0), 0);
    EXPECT_EQ(viewer.Events().back(), (EventValue{ViewUpdatedEvent, 0.0}));
}

// Zoom in doubles: the image centre (500, 400) × 2 minus the half window (200, 150) gives (800,
// 650). Two more calls reach 8. Four zoom outs halve it back to 0.5, where the centre gives (250,
// 200) − (200, 150) = (50, 50).
TEST_F(ControlView, ZoomInAndOutFireZoomAndFinishedAndRedraw) {
    EXPECT_EQ(viewer.CallI4(ZoomInId), 0);
    viewer.host->Pump();
    EXPECT_EQ(viewer.Events(),
              (std::vector<EventValue>{{ZoomEvent, 2.0}, {ViewUpdatedEvent, 0.0}}));
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 2.0);
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(800, 650));
    // The stretch of the inclusive source rectangle may show a pixel's neighbour.
    EXPECT_EQ(Mismatches(2.0, 1), 0);
    viewer.CallI4(ZoomInId);
    viewer.CallI4(ZoomInId);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 8.0);
    viewer.ClearEvents();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(viewer.CallI4(ZoomOutId), 0);
    viewer.host->Pump();
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 0.5);
    // With a Zoom and a ViewUpdated(0) from each of the four calls, index 6 is the fourth call's
    // Zoom event.
    EXPECT_EQ(viewer.Events()[6], (EventValue{ZoomEvent, 0.5}));
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(50, 50));
    EXPECT_EQ(Mismatches(0.5, 1), 0);
}

// Any positive zoom is taken and announced. After Unload the control answers 0, and a later put
// fires no event.
TEST_F(ControlView, ZoomfactorSetsAnyZoomAndAnswersItsOwn) {
    EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(1.5)), S_OK);
    EXPECT_EQ(viewer.Events(),
              (std::vector<EventValue>{{ZoomEvent, 1.5}, {ViewUpdatedEvent, 0.0}}));
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.5);
    EXPECT_EQ(viewer.CallI4(UnloadId), 0);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 0.0);
    viewer.ClearEvents();
    EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(3.0)), S_OK);
    EXPECT_TRUE(viewer.Events().empty());
}

// A zoom that is not a finite number above 0 is refused; one at which the window cannot draw
// the image exactly is held where it can: every side at least a pixel (1 / 800 here), the
// scaled image within the int range of the scroll position (2147483647 / 1000).
TEST_F(ControlView, ZoomfactorRefusesWhatCannotScaleAndHoldsWhatCannotBeDrawn) {
    // 1 / 800 keeps the 800-pixel image height at one window pixel or more. 2147483647 / 1000
    // keeps the 1000-pixel width within the int range.
    constexpr double Smallest = 1.0 / 800.0;
    constexpr double Largest = 2147483647.0 / 1000.0;
    EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(1.5)), S_OK);
    // Zero, negative, NaN and infinite values return S_OK but leave 1.5 in place and fire nothing.
    for (double refused : {0.0, -2.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        SCOPED_TRACE(refused);
        viewer.ClearEvents();
        EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(refused)), S_OK);
        EXPECT_TRUE(viewer.Events().empty());
        EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.5);
    }
    struct Case {
        double wanted;
        double held;
        DISPID next;      // ZoomIn or ZoomOut: past the limit it stays
        double afterNext; // the zoom it leaves
    };
    const Case cases[] = {
        {1e-9, Smallest, ZoomOutId, Smallest},
        {Smallest / 2, Smallest, ZoomInId, 2 * Smallest},
        {1e12, Largest, ZoomInId, Largest},
        {Largest * 2, Largest, ZoomOutId, Largest / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(c.wanted)), S_OK);
        viewer.host->Pump();
        EXPECT_DOUBLE_EQ(viewer.Zoom(), c.held);
        // The image's centre stays in the middle of the window (within a window pixel), and
        // the window shows it.
        const XYPair<double> middle =
            viewer.Control().GetViewInfo()->ViewToImage(XYPair<int>(200, 150));
        // Below zoom 1 a window pixel spans 1 / zoom image pixels, 800 at the smallest zoom. At or
        // above zoom 1 one image pixel is allowed.
        const double pixel = std::max(1.0, 1.0 / c.held);
        EXPECT_NEAR(middle.x, 500.0, pixel);
        EXPECT_NEAR(middle.y, 400.0, pixel);
        EXPECT_FALSE(IsWhite(viewer.Pixels()));
        EXPECT_EQ(viewer.CallI4(c.next), 0);
        EXPECT_DOUBLE_EQ(viewer.Zoom(), c.afterNext);
    }
}

// One notch down is 3 lines of 8 pixels, so 250 → 274. Two notches up are −48, so 274 → 226. The
// zoom is not touched.
TEST_F(ControlView, TheWheelScrollsThreeLinesANotch) {
    viewer.host->Click(POINT{200, 150}); // the wheel goes to the window with the focus
    viewer.host->Wheel(-WHEEL_DELTA, POINT{200, 150});
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(300, 274));
    viewer.host->Wheel(2 * WHEEL_DELTA, POINT{200, 150});
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(300, 226));
    EXPECT_EQ(Mismatches(1.0), 0);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.0);
}

// Forward and backward notches move the same number of lines; only the system's page-wise
// setting moves pages. A line is 8 pixels here, a page 80.
TEST_F(ControlView, BothWheelDirectionsMoveAlikeUnlessTheSystemScrollsByPages) {
    // The system's lines-per-notch setting is changed for each case. ViewCenter puts the view back
    // to (300, 250) before every notch.
    struct Case {
        UINT lines;
        int delta;
        int expectedY; // from 250
    };
    const Case cases[] = {
        {1, WHEEL_DELTA, 242},
        {1, -WHEEL_DELTA, 258},
        {3, WHEEL_DELTA, 226},
        {3, -WHEEL_DELTA, 274},
        {1, -WHEEL_DELTA / 3, 250}, // a third of a notch rounds to no line
        {20, -WHEEL_DELTA, 330},    // at most a page
        {WHEEL_PAGESCROLL, WHEEL_DELTA, 170},
        {WHEEL_PAGESCROLL, -WHEEL_DELTA, 330},
    };
    viewer.host->Click(POINT{200, 150}); // the wheel goes to the window with the focus
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, delta " << c.delta);
        platform::WindowSettings settings = platform::GetWindowSettings();
        settings.wheelScrollLines = c.lines;
        platform::SetWindowSettings(settings);
        viewer.CallI4(ViewCenterId);
        viewer.host->Pump();
        ASSERT_EQ(viewer.ScrollPosition(), XYPair<int>(300, 250));
        viewer.host->Wheel(c.delta, POINT{200, 150});
        EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(300, c.expectedY));
    }
}

// The cases expect a fifth added for each forward notch (0.9 → 1.1, 4 → 6 after 10 notches). Each
// backward notch takes off a tenth of the zoom (2 × 0.7 = 1.4). Ten or more backward notches leave
// the zoom as it was.
TEST(WheelZoom, StepsOfAFifthAboveOneAndOfATenthBelow) {
    struct Case {
        double zoom;
        int notches;
        double expected;
    };
    const Case cases[] = {
        {1.0, 1, 1.2},  {1.0, -1, 0.9},  {0.9, -1, 0.81}, {0.9, 1, 1.1},
        {1.0, 0, 1.0},  {2.0, -3, 1.4},  {1.2, -2, 0.96}, {4.0, 10, 6.0},
        {1.0, -9, 0.1}, {1.0, -10, 1.0}, {0.5, -40, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UITypes::WheelZoom(c.zoom, c.notches), c.expected, 1e-12)
            << c.zoom << " " << c.notches;
}

// A zero-width WM_SIZE fires only the finishing ViewUpdated(0) and leaves both bars hidden.
TEST_F(ControlView, ResizingToNoWidthResetsTheScrollSizesAndFinishes) {
    SendMessageW(viewer.Window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 300));
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{ViewUpdatedEvent, 0.0}}));
    EXPECT_FALSE(GetWindowLongW(viewer.Window(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
}

// From x 10, a pan of +30 can only move the position 10 back to 0, so it answers −10 and fires the
// moving event. A further pan at the edge answers zero and fires nothing.
TEST_F(ControlView, PanningIsClampedAndReportsTheDistanceMoved) {
    viewer.Control().GetViewInfo()->SetScrollPosition(XYPair<int>(10, 100));
    viewer.ClearEvents();
    EXPECT_EQ(viewer.Control().ScrollByAndNotify(XYPair<int>(30, 0)), XYPair<int>(-10, 0));
    EXPECT_EQ(viewer.Events(), Moving);
    viewer.ClearEvents();
    EXPECT_EQ(viewer.Control().ScrollByAndNotify(XYPair<int>(5, 0)), XYPair<int>(0, 0));
    EXPECT_TRUE(viewer.Events().empty());
}

// The crosshair is set with y before x. ViewCrosshair scrolls its pixel to the window middle (200,
// 150) and fires one ViewUpdated(0). ViewCenter returns to the load's (300, 250).
TEST_F(ControlView, ViewCrosshairCentresTheCrosshairAndViewCenterTheImage) {
    const Location ground = sample.scene->GridCrossing(1, 0);
    const XYPair<double> pixel = viewer.Control().GetImage()->GroundToPixel(ground);
    viewer.CallI4(DoSetCrosshairLocationId,
                  {ScopedVariant::R8(ground.y), ScopedVariant::R8(ground.x)});
    viewer.ClearEvents();
    EXPECT_EQ(viewer.CallI4(ViewCrosshairId), 0);
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{ViewUpdatedEvent, 0.0}}));
    const XYPair<int> scroll = viewer.ScrollPosition();
    EXPECT_NEAR(scroll.x, pixel.x - 200, 1.0);
    EXPECT_NEAR(scroll.y, pixel.y - 150, 1.0);
    EXPECT_EQ(viewer.CallI4(ViewCenterId), 0);
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(300, 250));
}

// One horizontal line moved the view to x 310. With no crosshair set, ViewCrosshair still fires
// ViewUpdated(0) but keeps that position.
TEST_F(ControlView, ViewCrosshairWithoutACrosshairKeepsTheView) {
    viewer.host->ScrollAction(SB_HORZ, SB_LINEDOWN);
    viewer.ClearEvents();
    EXPECT_EQ(viewer.CallI4(ViewCrosshairId), 0);
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{ViewUpdatedEvent, 0.0}}));
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(310, 250));
}

} // namespace
