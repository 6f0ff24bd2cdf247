/*
 * Tests Canvas: how drawing-object identifiers are numbered, how objects are stacked, how a draw
 * is passed to each visible object bottom first, how failures are wrapped, and how the surface and
 * rectangle are checked. They also cover the background fill and the coordinate conversions, which
 * the canvas hands to its view info and image data. RecordingObject logs each draw into the
 * fixture's vector, and the CanvasTest fixture adds these objects to one canvas. A test that draws
 * must call SetSurface first; without a surface Draw answers NotInitialized.
 */
#include "drawing/canvas/Canvas.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/surfaces/BitmapSurface.h"
#include "tests/imagemodel/oblique/CameraFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace QVTDrawing;
using QuorvantelInternalUseOnlyTypes::ImageData;
using QuorvantelInternalUseOnlyTypes::ImageViewInfo;

namespace {

// Records each draw under its name; answers a failure with its code when it has one.
class RecordingObject : public DrawingObject {
public:
    RecordingObject(std::vector<std::string>& log, std::string name, std::int32_t failure = 0)
        : log(log), name(std::move(name)), failure(failure) {}
    // Opens and closes one surface draw to capture the device context the canvas supplied. The
    // tests then expect the surface's draw count to be back at zero, so every BeginDraw here must
    // be paired with EndDraw.
    ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) override {
        log.push_back(name);
        lastView = view;
        lastDC = canvas->GetSurface()->BeginDraw();
        canvas->GetSurface()->EndDraw();
        if (failure != 0)
            return MakeStatus(failure, L"object failed");
        return SuccessStatus();
    }

    // A reference to a vector the object does not own, so that vector must outlive every draw; the
    // death test keeps its vector static for this reason.
    std::vector<std::string>& log;
    std::string name;
    // Zero means success; any other value comes back as the status code of Draw.
    std::int32_t failure;
    ViewRectangle lastView;
    HDC lastDC = nullptr;
};

// Image data whose ground is the normalised position times 1000, with everything south of
// the equator behind the camera.
class FlatImageData : public ImageData {
public:
    // The image is 1000 x 800 pixels. The ground tests below rely on this size to turn pixels into
    // normalised positions.
    FlatImageData() : ImageData(GeoCoordSys(1)) { SetImageSize(XYPair<double>(1000.0, 800.0)); }
    Location NormalizedToGround(const XYPair<double>& n) const override {
        return Location(n.x * 1000.0, n.y * 1000.0);
    }
    XYPair<double> GroundToNormalized(const Location& g) const override {
        return XYPair<double>(g.x / 1000.0, g.y / 1000.0);
    }
    // The cut is strict: ground y -500 (normalised -0.5) is behind the camera, while -400 itself
    // is not.
    bool IsBehindCamera(const Location& g) const override { return g.y < -400.0; }
};

class CanvasTest : public ::testing::Test {
protected:
    // Adds a RecordingObject that logs under name and answers failure, expects the add to succeed,
    // and reports the identifier it was given when id is not null.
    std::shared_ptr<RecordingObject> Add(const std::string& name, std::int32_t failure = 0,
                                         int* id = nullptr) {
        auto object = std::make_shared<RecordingObject>(log, name, failure);
        int taken = 0;
        EXPECT_TRUE(canvas.AddDrawingObject(object, &taken).IsSuccess());
        if (id != nullptr)
            *id = taken;
        return object;
    }
    // Replaces the fixture's surface with a bitmap of the given size and installs it on the
    // canvas, so later pixel and draw-count checks read this bitmap.
    void UseBitmapSurface(int width, int height) {
        surface = std::make_shared<BitmapSurface>(width, height);
        ASSERT_TRUE(canvas.SetSurface(surface).IsSuccess());
    }

    Canvas canvas;
    std::shared_ptr<BitmapSurface> surface;
    std::vector<std::string> log;
};

} // namespace

// NextDrawingObjectId returns the counter as a signed int and then advances it in unsigned
// arithmetic. Past INT_MAX the bits read as INT_MIN, and after 0xFFFFFFFF (-1) the wrap to 0 is
// skipped, so the next identifier is 1.
TEST(CanvasIdentifierTest, CounterStepsInUnsignedArithmeticAndSkipsZero) {
    std::uint32_t counter = 1;
    EXPECT_EQ(NextDrawingObjectId(counter), 1);
    EXPECT_EQ(NextDrawingObjectId(counter), 2);
    counter = INT_MAX;
    EXPECT_EQ(NextDrawingObjectId(counter), INT_MAX);
    EXPECT_EQ(NextDrawingObjectId(counter), INT_MIN);
    counter = static_cast<std::uint32_t>(-1);
    EXPECT_EQ(NextDrawingObjectId(counter), -1);
    EXPECT_EQ(NextDrawingObjectId(counter), 1);
}

TEST(CanvasIdentifierDeathTest, FirstObjectsOfAProcessGetOneAndTwo) {
    // The threadsafe style re-runs the test binary for the child, so the identifier counter starts
    // fresh there. The two canvases share that counter, so the first gets 1 and the second gets 2.
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process
    EXPECT_EXIT(
        {
            static std::vector<std::string> ignored;
            Canvas first;
            Canvas second;
            int a = 0;
            int b = 0;
            (void)first.AddDrawingObject(std::make_shared<RecordingObject>(ignored, "a"), &a);
            (void)second.AddDrawingObject(std::make_shared<RecordingObject>(ignored, "b"), &b);
            std::_Exit(a * 10 + b);
        },
        ::testing::ExitedWithCode(12), "");
}

// A null object is refused with InvalidParameters. The output identifier is left untouched (77
// stays) and nothing enters the z-order.
TEST_F(CanvasTest, AddingAnEmptyObjectFails) {
    int id = 77;
    EXPECT_EQ(canvas.AddDrawingObject(nullptr, &id).Code(), InvalidParameters);
    EXPECT_EQ(id, 77);
    EXPECT_TRUE(canvas.GetZOrder().empty());
}

// Identifiers of successive adds on one canvas are consecutive. The z-order lists them bottom
// first, and BringToFront moves an identifier to the end. It answers true when the object is
// already on top, and false for an unknown identifier, leaving the order as it was.
TEST_F(CanvasTest, ObjectsAreStackedInTheOrderTheyAreAdded) {
    int a = 0, b = 0, c = 0;
    Add("a", 0, &a);
    Add("b", 0, &b);
    Add("c", 0, &c);
    EXPECT_NE(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    EXPECT_EQ(canvas.GetZOrder(), (std::vector<int>{a, b, c}));
    EXPECT_TRUE(canvas.BringToFront(a));
    EXPECT_EQ(canvas.GetZOrder(), (std::vector<int>{b, c, a}));
    EXPECT_TRUE(canvas.BringToFront(a)); // already on top
    EXPECT_FALSE(canvas.BringToFront(c + 1000));
    EXPECT_EQ(canvas.GetZOrder(), (std::vector<int>{b, c, a}));
}

// After BringToFront(a) the order is b, c, a. Hidden b is skipped, so only c and then a draw. Each
// object receives the draw rectangle with both corners inclusive.
TEST_F(CanvasTest, DrawsVisibleObjectsBottomFirst) {
    UseBitmapSurface(40, 30);
    int a = 0;
    Add("a", 0, &a);
    auto b = Add("b");
    auto c = Add("c");
    b->hidden = true;
    canvas.BringToFront(a);
    ASSERT_TRUE(canvas.Draw(0, 0, 39, 29, false).IsSuccess());
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(c->lastView, (ViewRectangle(XYPair<int>(0, 0), XYPair<int>(39, 29))));
    EXPECT_NE(c->lastDC, nullptr);
    EXPECT_EQ(surface->GetDrawCount(), 0);
}

// Every object is drawn even after a failure. The canvas answers DrawingFailed and wraps an inner
// status; here the inner code is 2222, the later of the two failures, not 1111.
TEST_F(CanvasTest, FailuresAreWrappedAndDoNotStopTheOthers) {
    UseBitmapSurface(10, 10);
    Add("first", 1111);
    Add("second", 2222);
    Add("third");
    ReturnStatusPoolPtr status = canvas.Draw(0, 0, 9, 9, false);
    EXPECT_EQ(status.Code(), DrawingFailed);
    ASSERT_FALSE(status->inner.IsSuccess());
    EXPECT_EQ(status->inner.Code(), 2222);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(surface->GetDrawCount(), 0);
}

// Without a surface Draw answers NotInitialized, and a null SetSurface is refused without
// replacing the current surface. On a 20 x 10 surface the rectangle may reach x 20 and y 10, but
// 21 or a negative left edge is refused before any object draws.
TEST_F(CanvasTest, DrawNeedsASurfaceAndARectangleInsideIt) {
    Add("a");
    EXPECT_EQ(canvas.Draw(0, 0, 5, 5, false).Code(), NotInitialized);
    EXPECT_EQ(canvas.SetSurface(nullptr).Code(), InvalidParameters);
    UseBitmapSurface(20, 10);
    EXPECT_EQ(canvas.SetSurface(nullptr).Code(), InvalidParameters);
    EXPECT_EQ(canvas.GetSurface(), surface); // unchanged
    EXPECT_EQ(canvas.Draw(0, 0, 21, 10, false).Code(), InvalidParameters);
    EXPECT_EQ(canvas.Draw(-1, 0, 5, 5, false).Code(), InvalidParameters);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(canvas.Draw(0, 0, 20, 10, false).IsSuccess()); // borders included
    EXPECT_EQ(log.size(), 1u);
}

// A surface with negative dimensions spans (-10, -8) to (0, 0). The device context is created and
// deleted by the test around the draw.
TEST_F(CanvasTest, ReversedSurfaceBoxIsTakenCornerToCorner) {
    auto reversed = std::make_shared<DrawingSurface>(-10, -8);
    HDC dc = CreateCompatibleDC(nullptr);
    reversed->SetDC(dc);
    ASSERT_TRUE(canvas.SetSurface(reversed).IsSuccess());
    Add("a");
    EXPECT_TRUE(canvas.Draw(-10, -8, 0, 0, false).IsSuccess());
    EXPECT_EQ(log.size(), 1u);
    DeleteDC(dc);
}

// A DrawingSurface given no device context fails the draw with InvalidDeviceContext before any
// object is called.
TEST_F(CanvasTest, SurfaceWithoutDeviceContextStopsTheDraw) {
    ASSERT_TRUE(canvas.SetSurface(std::make_shared<DrawingSurface>(10, 10)).IsSuccess());
    Add("a");
    EXPECT_EQ(canvas.Draw(0, 0, 9, 9, false).Code(), InvalidDeviceContext);
    EXPECT_TRUE(log.empty());
}

// SetBackgroundColor answers the previous colour, starting from white. With fill requested, Draw
// paints the rectangle (2, 3)-(5, 7) green inside and outlines it, while the pixels just beyond
// it, (6, 5) and (3, 8), stay white. FillBackground on a canvas with no surface answers
// NotInitialized.
TEST_F(CanvasTest, BackgroundFillCoversTheRectangleBordersIncluded) {
    UseBitmapSurface(20, 20);
    EXPECT_EQ(canvas.SetBackgroundColor(0x00FF00), 0xFFFFFFu);
    EXPECT_EQ(canvas.GetBackgroundColor(), 0x00FF00u);
    ASSERT_TRUE(canvas.Draw(2, 3, 5, 7, true).IsSuccess());
    HDC dc = surface->BeginDraw();
    EXPECT_EQ(GetPixel(dc, 3, 4), 0x00FF00u);
    EXPECT_EQ(GetPixel(dc, 4, 6), 0x00FF00u);
    // The outline takes the device context's pen and reaches the right and bottom edges.
    EXPECT_EQ(GetPixel(dc, 2, 3), 0x000000u);
    EXPECT_EQ(GetPixel(dc, 5, 7), 0x000000u);
    EXPECT_EQ(GetPixel(dc, 6, 5), 0xFFFFFFu);
    EXPECT_EQ(GetPixel(dc, 3, 8), 0xFFFFFFu);
    surface->EndDraw();
    Canvas bare;
    EXPECT_EQ(bare.FillBackground(0, 0, 1, 1).Code(), NotInitialized);
}

// With neither view info nor image data, every conversion answers zero. GroundToPixelChecked
// clears the hidden flag, nothing is behind the camera, and ClipAtHorizon answers false.
TEST_F(CanvasTest, ConversionsWithoutViewOrImageDataAnswerZero) {
    EXPECT_EQ(canvas.ViewToImage(XYPair<int>(5, 6)), XYPair<double>(0.0, 0.0));
    EXPECT_EQ(canvas.ImageToView(XYPair<double>(5.0, 6.0)), XYPair<int>(0, 0));
    EXPECT_EQ(canvas.ImageToViewClamped(XYPair<double>(5.0, 6.0)), XYPair<int>(0, 0));
    EXPECT_EQ(canvas.ImageSegmentToView(XYPair<double>(5.0, 6.0), XYPair<double>(7.0, 8.0)),
              XYPair<int>(0, 0));
    EXPECT_EQ(canvas.GetZoom(), 0.0);
    EXPECT_EQ(canvas.PixelToGround(XYPair<double>(5.0, 6.0)), Location(0.0, 0.0));
    EXPECT_EQ(canvas.GroundToPixel(Location(5.0, 6.0)), XYPair<double>(0.0, 0.0));
    bool hidden = true;
    EXPECT_EQ(canvas.GroundToPixelChecked(Location(5.0, 6.0), &hidden), XYPair<double>(0.0, 0.0));
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(canvas.IsBehindCamera(Location(5.0, 6.0)));
    Location out(9.0, 9.0);
    EXPECT_FALSE(canvas.ClipAtHorizon(Location(1.0, 2.0), Location(3.0, 4.0), out));
}

// The view shows a 1000 x 800 image in a 400 x 300 window. SetZoom's answer is used as the scroll
// position, and the conversions below follow from that zoom of 2.
TEST_F(CanvasTest, ViewConversionsGoThroughTheViewState) {
    auto view = std::make_shared<ImageViewInfo>(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    XYPair<int> total;
    view->SetScrollPosition(view->SetZoom(2.0, total));
    canvas.SetViewInfo(view);
    EXPECT_EQ(canvas.GetZoom(), 2.0);
    EXPECT_EQ(canvas.ViewToImage(XYPair<int>(200, 150)), XYPair<double>(500.0, 400.0));
    EXPECT_EQ(canvas.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(1000, 800));
    // The huge x is held at 1000000, while y scales normally: 1 × 2 = 2.
    EXPECT_EQ(canvas.ImageToViewClamped(XYPair<double>(1e9, 1.0)), XYPair<int>(1000000, 2));
    EXPECT_EQ(canvas.ImageSegmentToView(XYPair<double>(3.0, 4.0), XYPair<double>(5.0, 6.0)),
              XYPair<int>(6, 8));
}

TEST_F(CanvasTest, GroundConversionsGoThroughTheImageData) {
    canvas.SetImageData(std::make_shared<FlatImageData>());
    // The expectations put normalised positions at pixel / image size - 0.5. Pixel (1000, 0)
    // becomes (0.5, -0.5), which FlatImageData turns into ground (500, -500). In the other
    // direction, ground (0, 250) is normalised (0, 0.25), which becomes pixel (500, 600).
    EXPECT_EQ(canvas.PixelToGround(XYPair<double>(1000.0, 0.0)), Location(500.0, -500.0));
    EXPECT_EQ(canvas.GroundToPixel(Location(0.0, 250.0)), XYPair<double>(500.0, 600.0));
    bool hidden = true;
    EXPECT_EQ(canvas.GroundToPixelChecked(Location(0.0, 250.0), &hidden),
              XYPair<double>(500.0, 600.0));
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(canvas.IsBehindCamera(Location(0.0, -500.0)));
    // Only the oblique camera model hides points; other image data converts them.
    EXPECT_EQ(canvas.GroundToPixelChecked(Location(100.0, -500.0), &hidden),
              canvas.GroundToPixel(Location(100.0, -500.0)));
    EXPECT_FALSE(hidden);
    Location out;
    // With FlatImageData the clip answers true and leaves out at the first point, (1, 2).
    EXPECT_TRUE(canvas.ClipAtHorizon(Location(1.0, 2.0), Location(3.0, -900.0), out));
    EXPECT_EQ(out, Location(1.0, 2.0));
}

// Uses the oblique camera fixture. The point "ahead" is the ground under pixel (1800, 1200), and
// "behind" is moved -1500 m along the second offset from the camera's location, which the camera
// confirms is behind it.
TEST_F(CanvasTest, ObliqueCameraHidesPointsBehindItAndClipsAtItsHorizon) {
    using camerafixtures::CameraLocation;
    auto camera = std::make_shared<QuorvantelInternalUseOnlyTypes::QuorvImageData>(
        camerafixtures::MakeCamera(3, 0, -45));
    canvas.SetImageData(camera);
    const GeoCoordSys& system = camera->GetCoordSys();
    const Location ahead = camera->PixelToGround(XYPair<double>(1800.0, 1200.0));
    const Location behind = system.MoveByOffsets(CameraLocation, LengthMeasure(LengthMetre, 0),
                                                 LengthMeasure(LengthMetre, -1500));
    ASSERT_TRUE(camera->IsBehindCamera(behind));

    bool hidden = true;
    // A visible point projects back to its own pixel within 1e-3. A hidden one answers (0, 0) and
    // sets the flag.
    const XYPair<double> pixel = canvas.GroundToPixelChecked(ahead, &hidden);
    EXPECT_FALSE(hidden);
    EXPECT_NEAR(pixel.x, 1800.0, 1e-3);
    EXPECT_NEAR(pixel.y, 1200.0, 1e-3);
    EXPECT_EQ(canvas.GroundToPixelChecked(behind, &hidden), XYPair<double>(0.0, 0.0));
    EXPECT_TRUE(hidden);

    Location expected;
    const bool meets = camera->IntersectHorizonLine(ahead, behind, expected);
    Location out;
    // The canvas must agree with the camera's own IntersectHorizonLine, and out is compared only
    // when the segment meets the horizon.
    EXPECT_EQ(canvas.ClipAtHorizon(ahead, behind, out), meets);
    if (meets) {
        EXPECT_EQ(out, expected);
    }
}
