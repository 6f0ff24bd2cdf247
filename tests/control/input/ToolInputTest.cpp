// The distance and area tools driven through the headless host on an ortho sample of
// half-metre pixels: what the container receives and what the window shows. Reference
// distances and areas from GeographicLib on GRS80.
#include "control/events/ControlEvents.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "tests/support/ViewerInHost.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using viewertest::EventValue;
using viewertest::ViewerInHost;

namespace {

// The dispatch id of the control's tool property, read and written through IDispatch by SetTool,
// GetTool and the two-control test.
constexpr DISPID ToolId = 5;
constexpr DISPID DistanceEvent = ControlEvents::EventId::Distance;
constexpr DISPID AreaEvent = ControlEvents::EventId::Area;
constexpr int ArrowCursorId = 32512;

// One shared GRS80 ellipsoid (equatorial radius and flattening) gives the reference distances and
// areas that the control's results are checked against.
const GeographicLib::Geodesic& Grs80() {
    static const GeographicLib::Geodesic grs80{6378137.0, 1.0 / 298.257222101};
    return grs80;
}

// Locations from the control hold radians, but GeographicLib takes degrees, so each coordinate
// passes through here first.
double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

class ToolInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        sampleimages::SampleRequest spec;
        spec.name = L"ortho";
        // Pixels of half a metre make the expected ground sizes simple: 100 window pixels come to
        // 50 m at the scale the tests assume.
        spec.model = sampleimages::OrthoSetup{0.5, {5.0, 5.0}};
        sample = viewer.Write(spec);
    }
    void LoadSample() {
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        // Overlays are hidden and the events from loading are cleared, so later pixel and event
        // checks see only what the tool does.
        viewer.HideOverlays();
        viewer.host->Pump();
        viewer.ClearEvents();
    }
    void SetTool(LONG tool) {
        EXPECT_EQ(test_support::Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK);
        viewer.host->Pump();
    }
    LONG GetTool() {
        ScopedVariant result;
        EXPECT_EQ(test_support::Get(viewer.Dispatch(), ToolId, &result), S_OK);
        // A result that is not VT_I4 reads as -1, so a badly typed property value fails every
        // comparison against a tool code.
        return result.vt == VT_I4 ? result.lVal : -1;
    }
    // The cursor a person sees with the pointer over the window.
    int ShownCursorId() const {
        // Moving the pointer makes the control set its cursor, so the cursor read just after is
        // the one for the current tool.
        viewer.host->MouseMove({300, 250});
        return platform::CursorResourceId(platform::ShownCursor());
    }
    // The ground under a window point, as the control converts it.
    Location GroundAt(POINT point) {
        CQuorvantelViewerCtrl& control = viewer.Control();
        // The test uses the control's own view-to-image and image-to-ground conversions, so the
        // reference measurements start from the same ground points the tool measured.
        const XYPair<double> image =
            control.GetViewInfo()->ViewToImage(XYPair<int>(point.x, point.y));
        return control.GetImage()->GetImageData()->PixelToGround(image);
    }
    double Geodesic(const std::vector<POINT>& path) {
        // Adds up the geodesic length of each segment in turn; an empty or one-point path sums to
        // 0.
        double sum = 0.0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const Location p = GroundAt(path[i]);
            const Location q = GroundAt(path[i + 1]);
            double metres = 0.0;
            // Location y is passed as latitude and x as longitude.
            Grs80().Inverse(Degrees(p.y), Degrees(p.x), Degrees(q.y), Degrees(q.x), metres);
            sum += metres;
        }
        return sum;
    }
    std::vector<EventValue> EventsOf(DISPID id) const {
        std::vector<EventValue> events;
        for (const EventValue& event : viewer.Events())
            if (event.id == id)
                events.push_back(event);
        return events;
    }

    ViewerInHost viewer;
    sampleimages::SampleResult sample;
};

TEST_F(ToolInputTest, DistanceDragFiresEachStepAndLeavesTheAnnotationWithoutTheBand) {
    SetTool(2);
    LoadSample();
    const platform::WindowPixels before = viewer.Pixels();
    const POINT from{60, 70};
    const POINT to{320, 230};

    viewer.host->MouseDown(from);
    EXPECT_EQ(GetCapture(), viewer.Window());
    viewer.host->MouseMove({150, 120});
    viewer.host->MouseMove({250, 200});
    viewer.host->MouseMove(to);
    EXPECT_EQ(GetCapture(), viewer.Window());
    viewer.host->MouseUp(to);
    EXPECT_EQ(GetCapture(), nullptr);

    const std::vector<EventValue> distances = EventsOf(DistanceEvent);
    // One event for the press, one for each of the three moves and one for the release; the press
    // measures nothing yet, so the first value is 0.
    ASSERT_EQ(distances.size(), 5u);
    EXPECT_EQ(distances.front().value, 0.0);
    // The second event follows the first move, so it covers only the first leg; 0.5 m is the
    // tolerance on each geodesic check.
    EXPECT_NEAR(distances[1].value, Geodesic({from, {150, 120}}), 0.5);
    EXPECT_NEAR(distances.back().value, Geodesic({from, to}), 0.5);
    EXPECT_EQ(viewer.Control().GetAnnotations().size(), 1u);

    // Every pixel that changed belongs to the blue annotation line; nothing is inverted.
    const platform::WindowPixels after = viewer.Pixels();
    // The alpha byte is masked off below, so only colour changes count.
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    int changed = 0;
    for (std::size_t i = 0; i < after.pixels.size(); ++i) {
        if ((after.pixels[i] & 0xFFFFFF) == (before.pixels[i] & 0xFFFFFF))
            continue;
        ++changed;
        EXPECT_EQ(after.pixels[i] & 0xFFFFFF, 0x0000FFu) << i; // blue: B, G, R from the lowest byte
    }
    // More than 300 changed pixels shows that a line was really drawn, not just that nothing went
    // wrong.
    EXPECT_GT(changed, 300);
}

// Tool 2 is the one whose results come through the distance event.
TEST_F(ToolInputTest, ShiftAddsAVertexAndCAtTheReleaseClosesThePath) {
    SetTool(2);
    LoadSample();
    const POINT a{50, 50};
    const POINT b{250, 50};
    const POINT c{250, 200};
    viewer.host->MouseDown(a);
    viewer.host->MouseMove(b);
    viewer.host->MouseMove(c, MK_SHIFT); // b becomes a vertex
    viewer.host->MouseMove(c);
    // C is held down while the button is released and let go only after it.
    viewer.host->KeyDown('C');
    viewer.host->MouseUp(c);
    viewer.host->KeyUp('C');
    const std::vector<EventValue> distances = EventsOf(DistanceEvent);
    ASSERT_FALSE(distances.empty());
    EXPECT_NEAR(distances.back().value, Geodesic({a, b, c, a}), 0.5);
    const auto& points = viewer.Control().GetDistanceTool().GetPoints();
    // The closed path a, b, c, a holds four points, and its first and last points are equal.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points.front(), points.back());
}

TEST_F(ToolInputTest, AreaAroundARectangleOfKnownGroundSize) {
    // Tool 4 is the one whose results come through the area event.
    SetTool(4);
    LoadSample();
    // 200 x 150 pixels of half a metre: 100 m x 75 m.
    const std::vector<POINT> corners = {{100, 80}, {300, 80}, {300, 230}, {100, 230}};
    viewer.host->MouseDown(corners[0]);
    viewer.host->MouseMove(corners[1]);
    // Each move made with Shift fixes the corner before it as a vertex, as with the distance tool.
    viewer.host->MouseMove(corners[2], MK_SHIFT);
    viewer.host->MouseMove(corners[2]);
    viewer.host->MouseMove(corners[3], MK_SHIFT);
    viewer.host->MouseUp(corners[3]);
    const std::vector<EventValue> areas = EventsOf(AreaEvent);
    ASSERT_FALSE(areas.empty());
    EXPECT_NEAR(areas.back().value, 7500.0, 75.0);

    GeographicLib::PolygonArea polygon(Grs80());
    for (const POINT& corner : corners) {
        const Location p = GroundAt(corner);
        polygon.AddPoint(Degrees(p.y), Degrees(p.x));
    }
    double perimeter = 0.0;
    double area = 0.0;
    // With sign set, the area's sign depends on the order of the vertices, and window y grows
    // downward, so only its absolute value is compared, within 1 %.
    polygon.Compute(false, true, perimeter, area);
    EXPECT_NEAR(areas.back().value, std::abs(area), std::abs(area) * 0.01);
}

TEST_F(ToolInputTest, ToolPropertyChoosesTheCursor) {
    LoadSample();
    SetTool(2);
    EXPECT_EQ(GetTool(), 2);
    EXPECT_EQ(ShownCursorId(), 205);
    SetTool(4);
    EXPECT_EQ(ShownCursorId(), 203);
    // 11 and -1 are not kept as given: afterwards the property reads back 0 and the arrow cursor
    // shows.
    SetTool(11);
    EXPECT_EQ(GetTool(), 0);
    EXPECT_EQ(ShownCursorId(), ArrowCursorId);
    SetTool(-1);
    EXPECT_EQ(GetTool(), 0);
}

// Two controls side by side in one container: each shows its own tool's cursor.
TEST(ToolCursor, EachControlInAContainerShowsItsOwnToolsCursor) {
    ViewerInHost viewer(800, 300);
    // The first control is narrowed to the left 400 pixels so the second, created at x 400 in the
    // same parent, takes the right half.
    ASSERT_TRUE(MoveWindow(viewer.Window(), 0, 0, 400, 300, TRUE));
    test_support::ViewerControl second;
    const HWND secondWindow = CreateWindowExW(
        0, COleControl::WindowClassName(), L"", WS_CHILD | WS_VISIBLE, 400, 0, 400, 300,
        GetParent(viewer.Window()), nullptr, nullptr, static_cast<COleControl*>(&second.Control()));
    ASSERT_NE(secondWindow, nullptr);
    viewer.host->Pump();
    const auto sample = viewer.Write(viewertest::ObliqueSample(L"cursor", 500, 400));
    const auto choose = [](IDispatch* control, LONG tool) {
        EXPECT_EQ(test_support::Put(control, ToolId, ScopedVariant::I4(tool)), S_OK);
    };
    // Each control loads the sample through its own dispatch Load call, and a result of 0 is
    // expected.
    for (IDispatch* control : {viewer.Dispatch(), second.Dispatch()}) {
        ScopedVariant loaded;
        EXPECT_EQ(test_support::Call(control, viewertest::LoadId,
                                     {ScopedVariant::Text(sample.imagePath)}, &loaded),
                  S_OK);
        EXPECT_EQ(loaded.lVal, 0);
    }
    viewer.host->Pump();
    choose(viewer.Dispatch(), 2);
    choose(second.Dispatch(), 4);
    const auto shownOver = [&](POINT point) {
        viewer.host->MouseMove(point);
        return platform::CursorResourceId(platform::ShownCursor());
    };
    // x 200 lies over the first control and x 600 over the second; changing the second control's
    // tool must leave the first control's cursor as it was.
    EXPECT_EQ(shownOver({200, 150}), 205);
    EXPECT_EQ(shownOver({600, 150}), 203);
    choose(second.Dispatch(), 11);
    EXPECT_EQ(shownOver({600, 150}), ArrowCursorId);
    EXPECT_EQ(shownOver({200, 150}), 205);
    DestroyWindow(secondWindow);
}

TEST_F(ToolInputTest, ToolChosenBeforeTheLoadMeasuresAtOnce) {
    SetTool(2);
    LoadSample();
    EXPECT_EQ(ShownCursorId(), 205);
    // A 100-pixel horizontal drag at half a metre per pixel should measure 50 m.
    viewer.host->Drag({10, 10}, {110, 10}, 2);
    ASSERT_FALSE(EventsOf(DistanceEvent).empty());
    EXPECT_NEAR(EventsOf(DistanceEvent).back().value, 50.0, 0.5);
}

TEST_F(ToolInputTest, AnnotationsStayForTheZoomToolAndGoForTheDistanceTool) {
    SetTool(2);
    LoadSample();
    viewer.host->Drag({10, 10}, {110, 60}, 2);
    ASSERT_EQ(viewer.Control().GetAnnotations().size(), 1u);
    // Switching to tool 6 keeps the distance annotation; choosing the distance tool again clears
    // it.
    SetTool(6);
    EXPECT_EQ(viewer.Control().GetAnnotations().size(), 1u);
    SetTool(2);
    EXPECT_TRUE(viewer.Control().GetAnnotations().empty());
}

TEST_F(ToolInputTest, AfterUnloadADragFiresNothingAndTheWindowStaysWhite) {
    SetTool(2);
    LoadSample();
    viewer.CallI4(viewertest::UnloadId);
    viewer.host->Pump();
    viewer.ClearEvents();
    viewer.host->MouseDown({50, 50});
    // With no image loaded, pressing the button does not capture the mouse, and the drag leaves no
    // events, annotations or drawing behind.
    EXPECT_EQ(GetCapture(), nullptr);
    viewer.host->MouseMove({200, 150});
    viewer.host->MouseUp({200, 150});
    EXPECT_TRUE(viewer.Events().empty());
    EXPECT_TRUE(viewer.Control().GetAnnotations().empty());
    EXPECT_TRUE(viewertest::IsWhite(viewer.Pixels()));
}

TEST_F(ToolInputTest, VKeyWithoutADragFiresNothing) {
    SetTool(2);
    LoadSample();
    // Focus is set so the key press goes to the control; with no drag under way, V must fire
    // nothing.
    SetFocus(viewer.Window());
    viewer.host->KeyPress('V');
    EXPECT_TRUE(viewer.Events().empty());
}

} // namespace
