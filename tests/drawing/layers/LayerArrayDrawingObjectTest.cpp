/*
 * Tests LayerArrayDrawingObject, which draws a vector of DrawingLayer onto a canvas and caches
 * each group's projected points inside the layer data. CountingCanvas counts projections to show
 * when that cache is reused. HorizonCanvas swaps the oblique camera for a flat model with a fixed
 * horizon row, so the cuts lines and polygons get at the horizon can be predicted. Pixels are read
 * back through the fixture's Pixel and CountPixels.
 */
#include "drawing/layers/LayerArrayDrawingObject.h"
#include "tests/support/ObliqueCanvas.h"

#include <gtest/gtest.h>

#include <type_traits>

using QVTDrawing::DrawingLayer;
using QVTDrawing::LayerArrayDrawingObject;
using QVTDrawing::LayerGroup;

namespace {

// COLORREF keeps red in the low byte, so 0x0000FF is red and 0x00FF00 is green.
constexpr COLORREF Red = 0x0000FF;
constexpr COLORREF Green = 0x00FF00;

// Counts the ground-to-pixel projections it makes.
class CountingCanvas : public QVTDrawing::Canvas {
public:
    // Counts every call before passing it on unchanged, so the tests can tell a fresh projection
    // from cached points.
    XYPair<double> GroundToPixelChecked(const Location& location, bool* hidden) override {
        ++projections;
        return Canvas::GroundToPixelChecked(location, hidden);
    }
    int projections = 0;
};

class LayerArrayDrawingObjectTest : public obliquecanvas::ObliqueCanvasTest {
protected:
    // The counting canvas shares the fixture's surface and camera and gets a TenthView. Whatever
    // it draws therefore lands where Pixel and CountPixels read.
    void SetUp() override {
        ObliqueCanvasTest::SetUp();
        ASSERT_TRUE(counting.SetSurface(surface).IsSuccess());
        counting.SetImageData(camera);
        counting.SetViewInfo(TenthView());
    }

    // Stores a copy with one group, a red outline and a green fill, and returns a reference to the
    // stored element. That reference is valid only until the next AddLayer, since push_back may
    // reallocate.
    DrawingLayer& AddLayer(int type, std::vector<Location> points) {
        DrawingLayer layer;
        layer.layerType = type;
        layer.layerColour = Red;
        layer.fillColour = Green;
        layer.groups.emplace_back();
        layer.groups.back().points = std::move(points);
        layers.push_back(layer);
        return layers.back();
    }

    // A new object is built on every call, so any projection cache that survives between draws
    // lives in the layers themselves.
    void Draw() {
        LayerArrayDrawingObject object(&layers);
        EXPECT_TRUE(object.Draw(&counting, WholeView()).IsSuccess());
    }

    // Follows the same ground-to-pixel-to-view path the object uses, to find where a ground point
    // is drawn.
    XYPair<int> View(const Location& location) {
        return counting.ImageToView(counting.GroundToPixel(location));
    }

    std::vector<DrawingLayer> layers;
    CountingCanvas counting;
};

} // namespace

// The first draw projects both points; the second reuses projectedPoints and makes no projection.
// Adding a point to the group makes the next draw project the group again, giving 3 points.
TEST_F(LayerArrayDrawingObjectTest, PointsProjectOnceAndAgainWhenPointsAreAdded) {
    AddLayer(QVTDrawing::LayerPoints, {Ground(100, 100), Ground(200, 150)});
    Draw();
    EXPECT_EQ(counting.projections, 2);
    EXPECT_EQ(layers[0].groups[0].projectedPoints.size(), 2u);
    Draw();
    EXPECT_EQ(counting.projections, 2);
    layers[0].groups[0].points.push_back(Ground(300, 200));
    Draw();
    EXPECT_EQ(layers[0].groups[0].projectedPoints.size(), 3u);
    const XYPair<int> added = View(Ground(300, 200));
    EXPECT_EQ(Pixel(added.x, added.y), Red);
}

TEST_F(LayerArrayDrawingObjectTest, DotOfAOnePixelPenSetsItsPixel) {
    AddLayer(QVTDrawing::LayerPoints, {Ground(100, 100)});
    Draw();
    const XYPair<int> at = View(Ground(100, 100));
    EXPECT_EQ(Pixel(at.x, at.y), Red);
    EXPECT_EQ(CountPixels(Red), 1);
}

// A width of 5 gives a disc of radius about 2.5. (x + 2, y) lies inside it, but (x + 2, y + 2),
// about 2.83 away, lies outside.
TEST_F(LayerArrayDrawingObjectTest, DotOfAWidePenIsItsRoundDisc) {
    AddLayer(QVTDrawing::LayerLine, {Ground(100, 100)}).lineWidth = 5;
    Draw();
    const XYPair<int> at = View(Ground(100, 100));
    EXPECT_EQ(Pixel(at.x + 2, at.y), Red);
    EXPECT_EQ(Pixel(at.x + 2, at.y + 2), obliquecanvas::White);
    EXPECT_GT(CountPixels(Red), 15);
}

// The hidden point is dropped, not projected to (0, 0). Redrawing rebuilds projectedPoints instead
// of appending to it.
TEST_F(LayerArrayDrawingObjectTest, HiddenPointsAreNotProjected) {
    AddLayer(QVTDrawing::LayerPoints, {Ground(100, 100), Behind()});
    Draw();
    EXPECT_EQ(layers[0].groups[0].projectedPoints.size(), 1u);
    EXPECT_EQ(CountPixels(Red), 1);
    Draw(); // projected again, never doubled
    EXPECT_EQ(layers[0].groups[0].projectedPoints.size(), 1u);
}

// Ground coordinates are image pixels; everything above row 500 lies behind the camera and
// the horizon runs along that row.
class HorizonCanvas : public QVTDrawing::Canvas {
public:
    static constexpr double Horizon = 500.0;
    XYPair<double> GroundToPixelChecked(const Location& location, bool* hidden) override {
        *hidden = IsBehindCamera(location);
        return *hidden ? XYPair<double>(0, 0) : GroundToPixel(location);
    }
    XYPair<double> GroundToPixel(const Location& location) override {
        return XYPair<double>(location.x, location.y);
    }
    bool IsBehindCamera(const Location& location) override { return location.y < Horizon; }
    bool ClipAtHorizon(const Location& visible, const Location& hidden, Location& out) override {
        // Interpolates linearly to the horizon row. For visible (600, 2000) and hidden (1800,
        // 100), t = 1500 / 1900 ≈ 0.789 and x ≈ 600 + 0.789 × 1200 ≈ 1547.4. The caller's pair
        // always has one point on each side of the row, so the divisor is never zero.
        const double t = (visible.y - Horizon) / (visible.y - hidden.y);
        out = Location(visible.x + t * (hidden.x - visible.x), Horizon);
        return true;
    }
};

// The horizon canvas needs no image data, because its overrides do all the ground conversion; it
// shares the fixture's surface and view.
class LayerHorizonTest : public LayerArrayDrawingObjectTest {
protected:
    void SetUp() override {
        LayerArrayDrawingObjectTest::SetUp();
        ASSERT_TRUE(horizon.SetSurface(surface).IsSuccess());
        horizon.SetViewInfo(TenthView());
    }

    void DrawOnHorizonCanvas() {
        LayerArrayDrawingObject object(&layers);
        EXPECT_TRUE(object.Draw(&horizon, WholeView()).IsSuccess());
    }

    XYPair<int> At(double x, double y) { return horizon.ImageToView(XYPair<double>(x, y)); }

    HorizonCanvas horizon;
};

// The hidden middle point is replaced by two horizon crossings: H1 ≈ (1547.4, 500) on A-B and H2 ≈
// (2052.6, 500) on B-C. A new part starts at index 2, so the gap between H1 and H2 is not drawn.
TEST_F(LayerHorizonTest, LineIsCutAtTheHorizonIntoParts) {
    AddLayer(QVTDrawing::LayerLine,
             {Location(600, 2000), Location(1800, 100), Location(3000, 2000)});
    DrawOnHorizonCanvas();
    const LayerGroup& group = layers[0].groups[0];
    ASSERT_EQ(group.projectedPoints.size(), 4u); // A, H1, H2, C
    EXPECT_EQ(group.projectedPoints[1].y, 500.0);
    EXPECT_EQ(group.projectedPoints[2].y, 500.0);
    EXPECT_EQ(group.newPartIndices, std::vector<int>{2});
    const XYPair<int> h1 = At(group.projectedPoints[1].x, 500),
                      h2 = At(group.projectedPoints[2].x, 500);
    EXPECT_EQ(Pixel(h1.x, h1.y + 10), obliquecanvas::White);
    EXPECT_NE(Pixel((h1.x + h2.x) / 2, h1.y), Red); // the crossings are not joined
    const XYPair<int> a = At(600, 2000), c = At(3000, 2000);
    EXPECT_EQ(Pixel((a.x + h1.x) / 2, (a.y + h1.y) / 2), Red);
    EXPECT_EQ(Pixel((c.x + h2.x) / 2, (c.y + h2.y) / 2), Red);
}

// The hidden first point becomes H0 at (600, 500), straight above B, and it opens a part at index
// 0. Hidden D gives H1 at x 3000 on C-D and H2 at x ≈ 2714.3 on D-E (t = 1000 / 1400), so a second
// part starts at index 4.
TEST_F(LayerHorizonTest, LineWithAHiddenFirstPointStartsAtTheHorizon) {
    AddLayer(QVTDrawing::LayerLine, {Location(600, 100), Location(600, 2000), Location(3000, 2000),
                                     Location(3000, 100), Location(2000, 1500)});
    DrawOnHorizonCanvas();
    const LayerGroup& group = layers[0].groups[0];
    ASSERT_EQ(group.projectedPoints.size(), 6u); // H0, B, C, H1, H2, E
    EXPECT_EQ(group.projectedPoints[0], XYPair<double>(600, 500));
    EXPECT_EQ(group.newPartIndices, (std::vector<int>{0, 4}));
    const XYPair<int> b = At(600, 2000);
    EXPECT_EQ(Pixel(b.x, (b.y + At(600, 500).y) / 2), Red);
    // A part starting at the first point leaves the later part break in force.
    const XYPair<int> h1 = At(3000, 500), h2 = At(group.projectedPoints[4].x, 500);
    EXPECT_NE(Pixel((h1.x + h2.x) / 2, h1.y), Red);
}

// For a polygon the two crossings are joined with no part break, so the outline runs along the
// horizon. The fill sits below that row (y 520) and never above it (y 450).
TEST_F(LayerHorizonTest, PolygonRunsAlongTheHorizon) {
    AddLayer(QVTDrawing::LayerPolygon,
             {Location(600, 2000), Location(1800, 100), Location(3000, 2000)});
    DrawOnHorizonCanvas();
    ASSERT_EQ(layers[0].groups[0].projectedPoints.size(), 4u);
    EXPECT_TRUE(layers[0].groups[0].newPartIndices.empty());
    const XYPair<int> top = At(1800, 520);
    EXPECT_EQ(Pixel(top.x, top.y), Green);
    EXPECT_EQ(Pixel(top.x, At(1800, 450).y), obliquecanvas::White);
}

// The even-odd rule leaves the star's centre unfilled because it is enclosed twice, while a tip,
// enclosed once, is filled.
TEST_F(LayerArrayDrawingObjectTest, PolygonFillsByTheEvenOddRule) {
    // A five-pointed star: its centre is crossed twice and stays unfilled.
    std::vector<Location> star;
    const int xs[5] = {180, 230, 100, 260, 130};
    const int ys[5] = {30, 210, 90, 90, 210};
    for (int k = 0; k < 5; ++k)
        star.push_back(Ground(xs[k], ys[k]));
    AddLayer(QVTDrawing::LayerPolygon, star);
    Draw();
    EXPECT_EQ(Pixel(180, 125), obliquecanvas::White);
    EXPECT_EQ(Pixel(180, 60), Green); // a tip
}

TEST_F(LayerArrayDrawingObjectTest, HatchFillUsesItsKindOverATransparentBackground) {
    DrawingLayer& layer =
        AddLayer(QVTDrawing::LayerPolygon, {Ground(40, 40), Ground(320, 40), Ground(320, 200)});
    // Fill styles are stored one above the GDI hatch index, so this asks for horizontal hatching.
    // Its 8-row pattern gives one green row among rows 100 to 107, and the rows between stay
    // white.
    layer.fillStyle = HS_HORIZONTAL + 1;
    Draw();
    int green = 0, white = 0;
    for (int y = 100; y < 108; ++y) {
        green += Pixel(300, y) == Green ? 1 : 0;
        white += Pixel(300, y) == obliquecanvas::White ? 1 : 0;
    }
    EXPECT_EQ(green, 1); // one line in eight
    EXPECT_EQ(white, 7);
}

TEST_F(LayerArrayDrawingObjectTest, FillStyleOutsideTheHatchKindsDrawsTheOutlineOnly) {
    DrawingLayer& layer =
        AddLayer(QVTDrawing::LayerPolygon, {Ground(40, 40), Ground(320, 40), Ground(320, 200)});
    // Both 7 and -1 fall outside the hatch kinds. Clearing projectedPoints forces each pass to
    // project again.
    for (int style : {7, -1}) {
        layer.fillStyle = style;
        layers[0].groups[0].projectedPoints.clear();
        Draw();
        EXPECT_EQ(CountPixels(Green), 0);
        EXPECT_EQ(CountPixels(obliquecanvas::White) > 0, true);
        EXPECT_EQ(Pixel(300, 60), obliquecanvas::White);
    }
    EXPECT_GT(CountPixels(Red), 300);
}

// With only two points there is no area to fill, so only the red edge is drawn.
TEST_F(LayerArrayDrawingObjectTest, TwoPointPolygonIsALine) {
    AddLayer(QVTDrawing::LayerPolygon, {Ground(60, 120), Ground(300, 120)});
    Draw();
    EXPECT_EQ(CountPixels(Green), 0);
    EXPECT_GT(CountPixels(Red), 200);
}

// The allowed range of red pixel counts for one pen style along a 240-pixel line.
struct PenCase {
    int style;
    int minimum; // red pixels along the 240-pixel line
    int maximum;
};

class LayerPenStyleTest : public LayerArrayDrawingObjectTest,
                          public ::testing::WithParamInterface<PenCase> {};

TEST_P(LayerPenStyleTest, LineIsDrawnInItsPenStyle) {
    AddLayer(QVTDrawing::LayerLine, {Ground(60, 120), Ground(300, 120)}).lineStyle =
        GetParam().style;
    Draw();
    const int red = CountPixels(Red);
    EXPECT_GE(red, GetParam().minimum);
    EXPECT_LE(red, GetParam().maximum);
    EXPECT_EQ(CountPixels(0x000000), 0); // dash gaps show what is below
}

// PS_NULL draws no pixel, and PS_INSIDEFRAME counts like a solid line.
INSTANTIATE_TEST_SUITE_P(Styles, LayerPenStyleTest,
                         ::testing::Values(PenCase{PS_SOLID, 235, 245}, PenCase{PS_DASH, 170, 190},
                                           PenCase{PS_DOT, 110, 130}, PenCase{PS_DASHDOT, 110, 130},
                                           PenCase{PS_DASHDOTDOT, 140, 160}, PenCase{PS_NULL, 0, 0},
                                           PenCase{PS_INSIDEFRAME, 235, 245},
                                           PenCase{42, 235, 245})); // rejected: solid

// A layer with visible 0 is skipped before projection: nothing is counted, cached or drawn.
TEST_F(LayerArrayDrawingObjectTest, InvisibleLayerNeitherDrawsNorProjects) {
    AddLayer(QVTDrawing::LayerPoints, {Ground(100, 100)}).visible = 0;
    Draw();
    EXPECT_EQ(counting.projections, 0);
    EXPECT_TRUE(layers[0].groups[0].projectedPoints.empty());
    EXPECT_EQ(CountPixels(Red), 0);
}

// Type 5 is not a layer type the object draws, so neither outline nor fill appears.
TEST_F(LayerArrayDrawingObjectTest, UnknownLayerTypeDrawsNothing) {
    AddLayer(5, {Ground(100, 100), Ground(200, 100), Ground(200, 200)});
    Draw();
    EXPECT_EQ(CountPixels(Red), 0);
    EXPECT_EQ(CountPixels(Green), 0);
}

// Index 1 is one past the single layer and -1 is negative, so both calls return without drawing.
// The two layer types are also required to have virtual destructors.
TEST_F(LayerArrayDrawingObjectTest, LayerIndexOutsideTheVectorDoesNothing) {
    AddLayer(QVTDrawing::LayerPoints, {Ground(100, 100)});
    LayerArrayDrawingObject object(&layers);
    object.DrawLayer(&counting, WholeView(), 1);
    object.DrawLayer(&counting, WholeView(), -1);
    EXPECT_EQ(CountPixels(Red), 0);
    EXPECT_TRUE(std::has_virtual_destructor_v<DrawingLayer>);
    EXPECT_TRUE(std::has_virtual_destructor_v<LayerGroup>);
}
