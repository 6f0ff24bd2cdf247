/*
 * Draws points and lines through AnnotationArrayDrawingObject onto the oblique test canvas and
 * checks the blue pixels it leaves. Points become round dots and lines three pixels wide, anything
 * hidden or outside the view rectangle is skipped, and text and plain annotations draw nothing.
 * The fixture builds annotations in the camera's coordinate system and keeps them in a list that a
 * fresh drawing object reads on each Draw. It finds screen positions through the canvas's
 * ground-to-pixel and image-to-view mappings.
 */
#include "drawing/annotations/AnnotationArrayDrawingObject.h"
#include "drawing/annotations/LineAnnotation.h"
#include "drawing/annotations/TextAnnotation.h"
#include "tests/support/ObliqueCanvas.h"

#include <gtest/gtest.h>

#include <memory>

using namespace QuorvantelInternalUseOnlyAnnotation;
using QVTDrawing::AnnotationArrayDrawingObject;

namespace {

// The checks use the object's own pen colour, so they follow it if that colour changes.
constexpr COLORREF Blue = AnnotationArrayDrawingObject::PenColour;

class AnnotationArrayDrawingObjectTest : public obliquecanvas::ObliqueCanvasTest {
protected:
    std::shared_ptr<PointAnnotation> PointAt(const Location& location) {
        auto point = std::make_shared<PointAnnotation>(camera->GetCoordSys());
        point->location = location;
        return point;
    }

    std::shared_ptr<LineAnnotation> LineThrough(const std::vector<Location>& points) {
        auto line = std::make_shared<LineAnnotation>(camera->GetCoordSys());
        line->points = points;
        return line;
    }

    // The object holds only a pointer to the list, so the annotations pushed before the call are
    // the ones drawn.
    void Draw(const QVTDrawing::ViewRectangle& view) {
        AnnotationArrayDrawingObject object(&annotations);
        EXPECT_TRUE(object.Draw(&canvas, view).IsSuccess());
    }

    AnnotationArrayDrawingObject::Annotations annotations;
};

} // namespace

// A dot of width five reaches two pixels from its centre along each axis but not three, and the
// diagonal corner (2, 2) stays white.
TEST_F(AnnotationArrayDrawingObjectTest, PointIsARoundDotOfWidthFive) {
    annotations.push_back(PointAt(Ground(100, 120)));
    Draw(WholeView());
    const XYPair<int> centre = canvas.ImageToView(canvas.GroundToPixel(Ground(100, 120)));
    EXPECT_EQ(Pixel(centre.x, centre.y), Blue);
    EXPECT_EQ(Pixel(centre.x + 2, centre.y), Blue);
    EXPECT_EQ(Pixel(centre.x, centre.y - 2), Blue);
    EXPECT_EQ(Pixel(centre.x + 3, centre.y), obliquecanvas::White);
    EXPECT_EQ(Pixel(centre.x + 2, centre.y + 2), obliquecanvas::White); // round, not square
    EXPECT_GT(CountPixels(Blue), 15);
    EXPECT_LT(CountPixels(Blue), 30);
}

// A rectangle ending one column left of the centre draws nothing, while one whose corner is the
// centre draws the dot, so a point on the border counts as inside.
TEST_F(AnnotationArrayDrawingObjectTest, PointOutsideTheViewRectangleIsNotDrawn) {
    annotations.push_back(PointAt(Ground(100, 120)));
    const XYPair<int> centre = canvas.ImageToView(canvas.GroundToPixel(Ground(100, 120)));
    Draw(QVTDrawing::ViewRectangle(XYPair<int>(0, 0), XYPair<int>(centre.x - 1, 239)));
    EXPECT_EQ(CountPixels(Blue), 0);
    Draw(QVTDrawing::ViewRectangle(XYPair<int>(0, 0), XYPair<int>(centre.x, centre.y)));
    EXPECT_GT(CountPixels(Blue), 0); // borders included
}

// A location behind the camera is reported hidden by the ground-to-pixel mapping and produces no
// pixels.
TEST_F(AnnotationArrayDrawingObjectTest, PointBehindTheCameraIsNotDrawn) {
    annotations.push_back(PointAt(Behind()));
    Draw(WholeView());
    EXPECT_EQ(CountPixels(Blue), 0);
}

// A horizontal line of width three covers the middle row and one row on each side, but not two
// rows away.
TEST_F(AnnotationArrayDrawingObjectTest, LineIsBlueOfWidthThree) {
    annotations.push_back(LineThrough({Ground(60, 120), Ground(300, 120)}));
    Draw(WholeView());
    const XYPair<int> a = canvas.ImageToView(canvas.GroundToPixel(Ground(60, 120)));
    const XYPair<int> b = canvas.ImageToView(canvas.GroundToPixel(Ground(300, 120)));
    const int x = (a.x + b.x) / 2;
    const int y = (a.y + b.y) / 2;
    EXPECT_EQ(Pixel(x, y), Blue);
    EXPECT_EQ(Pixel(x, y - 1), Blue);
    EXPECT_EQ(Pixel(x, y + 1), Blue);
    EXPECT_EQ(Pixel(x, y - 2), obliquecanvas::White);
    EXPECT_EQ(Pixel(x, y + 2), obliquecanvas::White);
}

// A hidden vertex breaks the line instead of being bridged. A–C is never joined, and A, left as a
// part of one point, draws nothing.
TEST_F(AnnotationArrayDrawingObjectTest, HiddenPointSplitsTheLine) {
    const Location a = Ground(60, 60), c = Ground(60, 200), d = Ground(300, 200);
    annotations.push_back(LineThrough({a, Behind(), c, d}));
    Draw(WholeView());
    const XYPair<int> va = canvas.ImageToView(canvas.GroundToPixel(a));
    const XYPair<int> vc = canvas.ImageToView(canvas.GroundToPixel(c));
    const XYPair<int> vd = canvas.ImageToView(canvas.GroundToPixel(d));
    EXPECT_EQ(Pixel((vc.x + vd.x) / 2, (vc.y + vd.y) / 2), Blue);                 // C-D drawn
    EXPECT_EQ(Pixel((va.x + vc.x) / 2, (va.y + vc.y) / 2), obliquecanvas::White); // not A-C
    EXPECT_EQ(Pixel(va.x, va.y), obliquecanvas::White); // A alone starts a part and no more
}

// The leading hidden vertices are dropped, and drawing begins with the first visible one, C.
TEST_F(AnnotationArrayDrawingObjectTest, LineStartsAtItsFirstVisiblePoint) {
    const Location c = Ground(60, 200), d = Ground(300, 200);
    annotations.push_back(LineThrough({Behind(1500), Behind(2000), c, d}));
    Draw(WholeView());
    const XYPair<int> vc = canvas.ImageToView(canvas.GroundToPixel(c));
    const XYPair<int> vd = canvas.ImageToView(canvas.GroundToPixel(d));
    EXPECT_EQ(Pixel((vc.x + vd.x) / 2, (vc.y + vd.y) / 2), Blue);
}

// A canvas whose ground coordinates are image pixels.
class PixelCanvas : public QVTDrawing::Canvas {
public:
    // Maps ground x and y straight to image pixels and never reports a point as hidden, so view
    // positions follow directly from the zoom.
    XYPair<double> GroundToPixelChecked(const Location& location, bool* hidden) override {
        *hidden = false;
        return XYPair<double>(location.x, location.y);
    }
};

// At zoom 0.1 the vertex at x = 1e12 lands near 1e11 view pixels, far above INT_MAX (about 2.1e9).
// The stretch from the start to the view's last column must still be blue.
TEST_F(AnnotationArrayDrawingObjectTest, FarOffVertexIsHeldToTheDrawingRange) {
    // The far end lies beyond an int in view pixels; the visible stretch is drawn all the same.
    PixelCanvas pixels;
    ASSERT_TRUE(pixels.SetSurface(surface).IsSuccess());
    auto view = std::make_shared<QuorvantelInternalUseOnlyTypes::ImageViewInfo>(
        XYPair<unsigned>(3600, 2400),
        XYPair<int>(obliquecanvas::ViewWidth, obliquecanvas::ViewHeight));
    XYPair<int> total;
    view->SetZoom(0.1, total);
    pixels.SetViewInfo(view);
    annotations.push_back(LineThrough({Location(100.0, 1200.0), Location(1e12, 1200.0)}));
    AnnotationArrayDrawingObject object(&annotations);
    EXPECT_TRUE(object.Draw(&pixels, WholeView()).IsSuccess());
    const XYPair<int> start = pixels.ImageToView(XYPair<double>(100.0, 1200.0));
    EXPECT_EQ(Pixel(start.x + 100, start.y), Blue);
    EXPECT_EQ(Pixel(obliquecanvas::ViewWidth - 1, start.y), Blue);
}

// A TextAnnotation and a plain Annotation at the same spot leave no blue, because only point and
// line annotations are drawn.
TEST_F(AnnotationArrayDrawingObjectTest, TextAndPlainAnnotationsAreNotDrawn) {
    annotations.push_back(
        std::make_shared<TextAnnotation>(camera->GetCoordSys(), L"label", Ground(100, 120), 1));
    auto plain = std::make_shared<Annotation>(camera->GetCoordSys());
    plain->location = Ground(100, 120);
    annotations.push_back(plain);
    Draw(WholeView());
    EXPECT_EQ(CountPixels(Blue), 0);
}
