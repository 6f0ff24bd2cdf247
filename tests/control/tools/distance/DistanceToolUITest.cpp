// The distance and area tools driven like a person drives them, in a test window over an ortho
// sample; reference distances and areas from GeographicLib (GRS80).
#include "control/events/ControlEvents.h"
#include "control/tools/distance/DistanceToolUICtrl.h"
#include "drawing/annotations/LineAnnotation.h"
#include "tests/control/tools/support/ToolTestWindow.h"

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/PolygonArea.hpp>
#include <gtest/gtest.h>

#include <numbers>

using namespace QuorvantelInternalUseOnlyTypes;
using tooltest::TestControl;

namespace {

using DistanceUI = UITypes::DistanceToolUICtrl<TestControl>;
using AreaUI = UITypes::AreaToolUI<TestControl>;

// One GRS80 ellipsoid, built on first use and shared by the length and area references.
const GeographicLib::Geodesic& Grs80() {
    static const GeographicLib::Geodesic grs80{6378137.0, 1.0 / 298.257222101};
    return grs80;
}

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

class DistanceToolUITest : public tooltest::ToolWindowTest {
protected:
    // A tool must get the fixture's view and image data before it reacts. An unattached tool fires
    // no events.
    template <class Tool> void Attach(Tool& ui) {
        ui.SetViewInfo(viewInfo);
        ui.SetImageData(imageData);
    }
    // Sums the geodesic lengths of the legs between window pixels. Each pixel is taken to ground
    // by GroundAt, with y used as latitude and x as longitude.
    double Geodesic(const std::vector<XYPair<int>>& path) {
        double sum = 0.0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const Location p = GroundAt(path[i]);
            const Location q = GroundAt(path[i + 1]);
            double metres = 0.0;
            Grs80().Inverse(Degrees(p.y), Degrees(p.x), Degrees(q.y), Degrees(q.x), metres);
            sum += metres;
        }
        return sum;
    }
    // PolygonArea closes the ring itself, so the first point need not be repeated.
    double GeodesicArea(const std::vector<XYPair<int>>& ring) {
        GeographicLib::PolygonArea polygon(Grs80());
        for (const XYPair<int>& point : ring) {
            const Location p = GroundAt(point);
            polygon.AddPoint(Degrees(p.y), Degrees(p.x));
        }
        double perimeter = 0.0;
        double area = 0.0;
        // With sign set to true the area is signed by the ring's direction, so callers take its
        // absolute value.
        polygon.Compute(false, true, perimeter, area);
        return area;
    }
    // Event ids in the order they were fired.
    std::vector<int> EventIds() const {
        std::vector<int> ids;
        for (const tooltest::FiredEvent& event : control.events)
            ids.push_back(event.dispid);
        return ids;
    }

    DistanceUI tool{&control, scene.GetCoordSys()};
};

TEST_F(DistanceToolUITest, DragFiresZeroAtThePressOnePerMoveAndTheDistanceAtTheRelease) {
    Attach(tool);
    const std::vector<std::uint32_t> before = Pixels();
    // The press fires one Distance event of 0 and captures the mouse to the control's window.
    tool.OnLButtonDown(MK_LBUTTON, {50, 60});
    ASSERT_EQ(control.events.size(), 1u);
    EXPECT_EQ(control.events[0].dispid, ControlEvents::EventId::Distance);
    EXPECT_EQ(control.events[0].value, 0.0);
    EXPECT_EQ(GetCapture(), control.window);

    for (const XYPair<int>& p :
         {XYPair<int>(100, 80), XYPair<int>(200, 150), XYPair<int>(330, 210)}) {
        tool.OnMouseMove(MK_LBUTTON, p);
        EXPECT_GT(MarkedPixels(), 0); // the band shows
        // Each move fires one event carrying the straight distance from the press.
        EXPECT_NEAR(control.events.back().value, Geodesic({{50, 60}, p}), 1e-3);
    }
    EXPECT_EQ(control.events.size(), 4u);

    tool.OnLButtonUp(0, {330, 210});
    EXPECT_EQ(control.events.size(), 5u);
    EXPECT_EQ(EventIds(), std::vector<int>(5, ControlEvents::EventId::Distance));
    EXPECT_NEAR(control.events.back().value, Geodesic({{50, 60}, {330, 210}}), 1e-3);
    EXPECT_EQ(GetCapture(), nullptr);
    // The release fires the fifth event and drops the capture. The XOR band is erased, so the
    // pixels match the earlier snapshot.
    EXPECT_EQ(Pixels(), before); // no trace of the band
}

// A tool that was never attached fires nothing, takes no capture and draws nothing.
TEST_F(DistanceToolUITest, NothingBeforeTheToolIsAttached) {
    tool.OnLButtonDown(MK_LBUTTON, {50, 60});
    tool.OnMouseMove(MK_LBUTTON, {150, 60});
    tool.OnLButtonUp(0, {150, 60});
    EXPECT_TRUE(control.events.empty());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(MarkedPixels(), 0);
}

TEST_F(DistanceToolUITest, ShiftAddsAVertexAndCAtTheReleaseClosesThePath) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {50, 50});
    tool.OnMouseMove(MK_LBUTTON, {250, 50});
    // The first Shift move turns the previous end (250, 50) into a vertex.
    tool.OnMouseMove(MK_LBUTTON | MK_SHIFT, {250, 200});
    tool.OnMouseMove(MK_LBUTTON | MK_SHIFT, {240, 210}); // still the same Shift press
    tool.OnMouseMove(MK_LBUTTON, {250, 200});
    // Moving back without Shift measures start, vertex, then end.
    EXPECT_NEAR(control.events.back().value, Geodesic({{50, 50}, {250, 50}, {250, 200}}), 1e-3);
    // Holding C at the release closes the path back to the start.
    SetKey('C', true);
    tool.OnLButtonUp(0, {250, 200});
    const std::vector<Location>& points = tool.GetPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1], GroundAt({250, 50}));
    EXPECT_EQ(points.back(), points.front());
    EXPECT_NEAR(control.events.back().value, Geodesic({{50, 50}, {250, 50}, {250, 200}, {50, 50}}),
                1e-3);
    EXPECT_EQ(MarkedPixels(), 0);
}

TEST_F(DistanceToolUITest, CtrlDragMeasuresABoxPerimeter) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {50, 50});
    // Ctrl on a move requests a box with its corner at (250, 50). The perimeter is twice the
    // 200-pixel and 100-pixel sides.
    tool.OnMouseMove(MK_LBUTTON | MK_CONTROL, {250, 50});
    tool.OnMouseMove(MK_LBUTTON, {250, 150});
    EXPECT_GT(MarkedPixels(), 0);
    tool.OnLButtonUp(0, {250, 150});
    EXPECT_EQ(tool.GetSegmentMode(), BoxSegment);
    EXPECT_NEAR(control.events.back().value, 2.0 * Geodesic({{50, 50}, {250, 50}, {250, 150}}),
                0.01);
    EXPECT_EQ(MarkedPixels(), 0);
}

TEST_F(DistanceToolUITest, AltTracesEveryMoveAndCompactsThePath) {
    Attach(tool);
    // Alt held at the press selects trace mode.
    SetKey(VK_MENU, true);
    tool.OnLButtonDown(MK_LBUTTON, {50, 50});
    for (int x = 60; x <= 150; x += 10)
        tool.OnMouseMove(MK_LBUTTON, {x, 50}); // one straight row
    tool.OnMouseMove(MK_LBUTTON, {150, 120});
    tool.OnLButtonUp(0, {150, 120});
    EXPECT_EQ(tool.GetSegmentMode(), TraceSegment);
    const std::vector<Location>& points = tool.GetPoints();
    // The row's collinear points collapse at the release, so at most four points remain and the
    // length is the two-leg path.
    EXPECT_LE(points.size(), 4u);
    EXPECT_EQ(points.front(), GroundAt({50, 50}));
    EXPECT_EQ(points.back(), GroundAt({150, 120}));
    EXPECT_NEAR(control.events.back().value, Geodesic({{50, 50}, {150, 50}, {150, 120}}), 1e-3);
}

TEST_F(DistanceToolUITest, VKeyAddsAVertexOnlyDuringADrag) {
    Attach(tool);
    // Before a press, V is not handled and fires nothing.
    EXPECT_FALSE(tool.OnKeyDown('V', 1, 0));
    EXPECT_TRUE(control.events.empty());

    tool.OnLButtonDown(MK_LBUTTON, {50, 50});
    tool.OnMouseMove(MK_LBUTTON, {150, 50});
    control.events.clear();
    EXPECT_FALSE(tool.OnKeyDown('X', 1, 0));
    // V during a drag is handled. It fires a recompute and then the committed length.
    EXPECT_TRUE(tool.OnKeyDown('V', 1, 0));
    // The recompute, then the committed length.
    ASSERT_EQ(control.events.size(), 2u);
    EXPECT_NEAR(control.events[1].value, Geodesic({{50, 50}, {150, 50}}), 1e-3);
    EXPECT_TRUE(
        tool.OnKeyDown('V', 1, UITypes::DistanceToolUI<TestControl, DistanceTool>::RepeatFlag));
    // A key repeat is still handled, but it fires only the recompute.
    EXPECT_EQ(control.events.size(), 3u); // a repeat fires the recompute only
    EXPECT_EQ(tool.GetPoints().size(), 3u);
    tool.OnLButtonUp(0, {150, 50});

    control.events.clear();
    // After the release, V is not handled.
    EXPECT_FALSE(tool.OnKeyDown('V', 1, 0)); // the measurement is finished
    EXPECT_TRUE(control.events.empty());
}

TEST_F(DistanceToolUITest, AnnotationIsThePath) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {50, 50});
    tool.OnMouseMove(MK_LBUTTON, {150, 60});
    tool.OnLButtonUp(0, {150, 60});
    UITypes::AnnotationList annotations;
    ASSERT_TRUE(tool.MakeAnnotations(annotations).IsSuccess());
    ASSERT_EQ(annotations.size(), 1u);
    const auto* line = dynamic_cast<const QuorvantelInternalUseOnlyAnnotation::LineAnnotation*>(
        annotations[0].get());
    ASSERT_NE(line, nullptr);
    // The annotation's points are exactly the tool's points.
    EXPECT_EQ(line->points, tool.GetPoints());
}

TEST_F(DistanceToolUITest, PressAndReleaseInPlaceMeasureZero) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {70, 70});
    tool.OnLButtonUp(0, {70, 70});
    EXPECT_EQ(control.events.back().value, 0.0);
    EXPECT_EQ(tool.GetPoints().size(), 2u);
}

TEST_F(DistanceToolUITest, SecondPressStartsAFreshMeasurementAtZero) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {10, 10});
    tool.OnMouseMove(MK_LBUTTON, {390, 290});
    tool.OnLButtonUp(0, {390, 290});
    control.events.clear();
    tool.OnLButtonDown(MK_LBUTTON, {200, 200});
    ASSERT_EQ(control.events.size(), 1u);
    EXPECT_EQ(control.events[0].value, 0.0);
    tool.OnLButtonUp(0, {200, 200});
}

TEST_F(DistanceToolUITest, PlusKeyContinuesThePreviousPath) {
    Attach(tool);
    tool.OnLButtonDown(MK_LBUTTON, {50, 50});
    tool.OnMouseMove(MK_LBUTTON, {150, 50});
    tool.OnLButtonUp(0, {150, 50});
    // With the plus key held at the press, the path continues from the previous end (150, 50)
    // rather than from (300, 250).
    SetKey(VK_ADD, true);
    tool.OnLButtonDown(MK_LBUTTON, {300, 250});
    SetKey(VK_ADD, false);
    // The continue flag is cleared once that press has used it.
    EXPECT_FALSE(tool.GetContinuePath()); // for that press only
    tool.OnMouseMove(MK_LBUTTON, {150, 150});
    tool.OnLButtonUp(0, {150, 150});
    // The length includes the first measurement's leg.
    EXPECT_NEAR(control.events.back().value, Geodesic({{50, 50}, {150, 50}, {150, 150}}), 1e-3);
}

class AreaToolUITest : public DistanceToolUITest {
protected:
    // An area tool on the same control and scene as the distance tool.
    AreaUI area{&control, scene.GetCoordSys()};
};

TEST_F(AreaToolUITest, RectangleAreaWithinAPercentAndLengthsBeforeTheFirstVertex) {
    Attach(area);
    area.OnLButtonDown(MK_LBUTTON, {100, 80});
    area.OnMouseMove(MK_LBUTTON, {300, 80});
    EXPECT_EQ(control.events.back().dispid, ControlEvents::EventId::Area);
    // Before the first vertex, the Area event carries a length in metres.
    EXPECT_NEAR(control.events.back().value, Geodesic({{100, 80}, {300, 80}}), 1e-3); // metres
    area.OnMouseMove(MK_LBUTTON | MK_SHIFT, {300, 230}); // (300, 80) becomes a vertex
    area.OnMouseMove(MK_LBUTTON, {300, 230});
    area.OnMouseMove(MK_LBUTTON | MK_SHIFT, {100, 230}); // (300, 230) becomes a vertex
    area.OnLButtonUp(0, {100, 230});
    const double expected = GeodesicArea({{100, 80}, {300, 80}, {300, 230}, {100, 230}});
    // This checks the reference: 200 × 150 pixels at half a metre each is 100 × 75 = 7500 m²,
    // within 1 %.
    EXPECT_NEAR(std::abs(expected), 100.0 * 75.0, 75.0); // half-metre pixels
    EXPECT_EQ(control.events.back().dispid, ControlEvents::EventId::Area);
    EXPECT_NEAR(control.events.back().value, std::abs(expected), std::abs(expected) * 0.01);
    EXPECT_EQ(MarkedPixels(), 0);

    UITypes::AnnotationList annotations;
    ASSERT_TRUE(area.MakeAnnotations(annotations).IsSuccess());
    const auto* line = dynamic_cast<const QuorvantelInternalUseOnlyAnnotation::LineAnnotation*>(
        annotations[0].get());
    ASSERT_NE(line, nullptr);
    // The ring's closing point, then the first point once more.
    ASSERT_EQ(line->points.size(), area.GetPoints().size() + 1);
    EXPECT_EQ(line->points.back(), line->points.front());
}

TEST_F(AreaToolUITest, VKeyFiresAnAreaOfZeroAtItsFirstPress) {
    Attach(area);
    area.OnLButtonDown(MK_LBUTTON, {100, 80});
    area.OnMouseMove(MK_LBUTTON, {300, 80});
    control.events.clear();
    EXPECT_TRUE(area.OnKeyDown('V', 1, 0));
    ASSERT_EQ(control.events.size(), 2u);
    EXPECT_EQ(control.events[1].dispid, ControlEvents::EventId::Area);
    // The first V fires a recompute, then an area of 0, and starts the ring.
    EXPECT_EQ(control.events[1].value, 0.0);
    EXPECT_TRUE(area.IsRingStarted());
    area.OnLButtonUp(0, {300, 80});
}

// Ortho image data that counts its ground-to-pixel conversions.
class CountingOrtho : public OrthoImageData {
public:
    // Copies the fixture's ortho data, so conversions give the same pixels.
    explicit CountingOrtho(const OrthoImageData& other) : OrthoImageData(other) {}
    XYPair<double> GroundToNormalized(const Location& point) const override {
        ++conversions;
        return OrthoImageData::GroundToNormalized(point);
    }
    // The field is mutable so the const conversion can count itself.
    mutable int conversions = 0;
};

// A drag converts the pointer's new ground point to the window once per move, the press point
// and the last end point being known, and its band stays where a fresh conversion puts it: a
// second tool's line through the tool's start and end erases it.
TEST_F(DistanceToolUITest, ADragConvertsOnlyTheNewEndPointAtEachMove) {
    const struct {
        const char* name;
        UINT flags;
    } cases[] = {{"line", MK_LBUTTON}, {"line making vertices", MK_LBUTTON | MK_SHIFT}};
    // One counting copy of the fixture's image data is shared by both cases.
    auto counting = std::make_shared<CountingOrtho>(static_cast<const OrthoImageData&>(*imageData));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> before = Pixels();
        DistanceUI tool(&control, scene.GetCoordSys());
        tool.SetViewInfo(viewInfo);
        tool.SetImageData(counting);
        tool.OnLButtonDown(MK_LBUTTON, {40, 50});
        // The count is reset after the press, so only the moves are counted.
        counting->conversions = 0;
        constexpr int kMoves = 20;
        for (int move = 0; move < kMoves; ++move)
            tool.OnMouseMove(c.flags, {60 + 13 * move, 70 + 9 * move});
        // At most one conversion per move, with two to spare.
        EXPECT_LE(counting->conversions, kMoves + 2);
        DistanceUI fresh(&control, scene.GetCoordSys());
        Attach(fresh);
        // XOR drawing is its own inverse. A fresh tool's line through the tool's start and end
        // cancels the band only if the band sits where a fresh conversion puts it.
        fresh.DrawXorLine(tool.GetStart(), tool.GetEnd());
        EXPECT_EQ(Pixels(), before);
        // The line is drawn back so the tool's own release can erase its band.
        fresh.DrawXorLine(tool.GetStart(), tool.GetEnd());
        tool.OnLButtonUp(0, {60 + 13 * kMoves, 70 + 9 * kMoves});
    }
}

} // namespace
