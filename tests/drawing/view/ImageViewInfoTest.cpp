/*
 * Checks ImageViewInfo, a copyable value holding image and view size, zoom, centre, offset, scroll
 * position, origins and margin, and converting between image and view coordinates. Layout calls
 * such as SetViewSize, SetZoom, ZoomIn, ZoomToFit and CentreOnImagePoint fill total with the
 * scrollable extent and return a scroll position. They do not store that position; Apply stores it
 * the way a window would. The drawing limits are class-wide and stay set across tests unless
 * restored. Scaled sizes and conversions saturate instead of overflowing.
 */
#include "drawing/view/ImageViewInfo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using QuorvantelInternalUseOnlyTypes::ImageViewInfo;

namespace {

// A view state whose computed scroll position is applied, as the window-bound one does.
XYPair<int> Apply(ImageViewInfo& view, XYPair<int> position) {
    view.SetScrollPosition(position);
    return position;
}

LengthMeasure Metres(double value) {
    return LengthMeasure(LengthMetre, value);
}

class ImageViewInfoTest : public ::testing::Test {
protected:
    // The limits are shared by every instance, so a test that calls UseGdiLimits would leak into
    // later tests. Any instance can restore them here.
    void TearDown() override { ImageViewInfo(XYPair<int>(1, 1)).RestoreDefaultLimits(); }

    // Receives the scrollable extent from each layout call in a test.
    XYPair<int> total;
};

} // namespace

// The one-size constructor uses that size for both the image and the view. The centre starts at
// half the image size.
TEST_F(ImageViewInfoTest, ConstructorsStartUnzoomedAndCentred) {
    ImageViewInfo square(XYPair<int>(300, 200));
    EXPECT_EQ(square.GetViewSize(), XYPair<unsigned>(300, 200));
    EXPECT_EQ(square.GetImageWidth(), 300u);
    EXPECT_EQ(square.GetScaledImageSize(), XYPair<unsigned>(300, 200));
    EXPECT_EQ(square.GetCentre(), XYPair<double>(150.0, 100.0));
    EXPECT_EQ(square.GetZoom(), 1.0);
    EXPECT_EQ(square.GetRequestedZoom(), 1.0);
    EXPECT_EQ(square.GetResolutionScale(), 1.0);

    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    EXPECT_EQ(view.GetImageHeight(), 800u);
    EXPECT_EQ(view.GetViewSize(), XYPair<unsigned>(400, 300));
    EXPECT_EQ(view.GetCentre(), XYPair<double>(500.0, 400.0));
    EXPECT_EQ(view.GetOffset(), XYPair<int>(0, 0));
}

// The scroll position centres the image: (1000 - 400) / 2 = 300 and (800 - 300) / 2 = 250.
// ImageToView gives coordinates in the scroll area, not in the window.
TEST_F(ImageViewInfoTest, ImageLargerThanTheViewScrollsToItsCentre) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    const XYPair<int> position = Apply(view, view.SetViewSize(400, 300, total));
    EXPECT_EQ(view.GetScaledImageSize(), XYPair<unsigned>(1000, 800));
    EXPECT_EQ(view.GetOffset(), XYPair<int>(0, 0));
    EXPECT_EQ(total, XYPair<int>(1000, 800));
    EXPECT_EQ(position, XYPair<int>(300, 250));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(200, 150)), XYPair<double>(500.0, 400.0));
    EXPECT_EQ(view.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(500, 400));
}

// The offset adds the free space on each side: total = 200 + 2 x 200 = 600 and 100 + 2 x 200 =
// 500. The position is (600 - 400) / 2 = 100, which puts the image corner 100 px into the window
// on both axes.
TEST_F(ImageViewInfoTest, ImageSmallerThanTheViewIsShownInTheMiddle) {
    ImageViewInfo view(XYPair<unsigned>(200, 100), XYPair<int>(400, 300));
    const XYPair<int> position = Apply(view, view.SetViewSize(400, 300, total));
    EXPECT_EQ(view.GetOffset(), XYPair<int>(200, 200));
    EXPECT_EQ(total, XYPair<int>(600, 500));
    EXPECT_EQ(position, XYPair<int>(100, 100));
    const XYPair<int> corner = view.ImageToView(XYPair<double>(0.0, 0.0));
    EXPECT_EQ(XYPair<int>(corner.x - position.x, corner.y - position.y), XYPair<int>(100, 100));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(200, 150)), XYPair<double>(100.0, 50.0));
}

TEST_F(ImageViewInfoTest, CentreOffsetSplitsTheFreeSpace) {
    ImageViewInfo view(XYPair<unsigned>(200, 100), XYPair<int>(400, 300));
    (void)view.RecalcLayout();
    // CentreOffset is half the free space, (400 - 200) / 2 = 100, while the stored offset is the
    // whole free space.
    EXPECT_EQ(view.CentreOffset(), XYPair<int>(100, 100));
    view.ResetOffset();
    EXPECT_EQ(view.GetOffset(), XYPair<int>(0, 0));
}

TEST_F(ImageViewInfoTest, CentringOnAPointKeepsItInTheMiddleOfTheView) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    (void)view.SetViewSize(400, 300, total);
    Apply(view, view.CentreOnImagePoint(XYPair<double>(600.0, 500.0)));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(200, 150)), XYPair<double>(600.0, 500.0));
    // Zooming at a view point keeps the image point under it. (300, 250) sits 100 px right of and
    // below the view centre, so at zoom 1 it shows (700, 600), which becomes the new centre. total
    // doubles.
    Apply(view, view.ZoomInAt(XYPair<int>(300, 250), total));
    EXPECT_EQ(view.GetZoom(), 2.0);
    EXPECT_EQ(view.GetCentre(), XYPair<double>(700.0, 600.0));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(200, 150)), XYPair<double>(700.0, 600.0));
    EXPECT_EQ(total, XYPair<int>(2000, 1600));
    view.UpdateCentre();
    EXPECT_EQ(view.GetCentre(), XYPair<double>(700.0, 600.0));
}

TEST_F(ImageViewInfoTest, ScrollPositionsAreClampedToTheScrollArea) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    (void)view.RecalcLayout();
    XYPair<int> position(-5, 900);
    // The scroll range is total minus view, (600, 500). The argument is clamped in place as well
    // as returned.
    EXPECT_EQ(view.ClampScrollPosition(position), XYPair<int>(0, 500));
    EXPECT_EQ(position, XYPair<int>(0, 500));
    Apply(view, XYPair<int>(100, 100));
    // PanBy moves against the delta: 100 - 50 = 50, and 100 + 1000 is clamped to 500.
    EXPECT_EQ(view.PanBy(XYPair<int>(50, -1000)), XYPair<int>(50, 500));
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(100, 100)); // not stored
    Apply(view, view.CentreOnImagePoint(XYPair<double>(0.0, 0.0)));
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(0, 0));
    view.ResetScrollPosition();
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(0, 0));
}

// The fit zoom is the smaller of view / image on each axis: 300 / 800 = 0.375 against 400 / 1000 =
// 0.4. An axis with zero image size counts as 1.0.
TEST_F(ImageViewInfoTest, ZoomToFitTakesTheSmallerRatio) {
    struct Case {
        unsigned imageWidth, imageHeight, viewWidth, viewHeight;
        double zoom;
    };
    const Case cases[] = {
        {1000, 800, 400, 300, 0.375}, // height limits
        {1000, 100, 400, 300, 0.4},   // width limits
        {0, 800, 400, 300, 0.375},    // width 0: 1.0 on that axis
        {0, 100, 400, 300, 1.0},      {0, 0, 400, 300, 1.0},
    };
    for (const Case& c : cases) {
        ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
        (void)view.ZoomToFit(c.imageWidth, c.imageHeight, c.viewWidth, c.viewHeight, total);
        EXPECT_DOUBLE_EQ(view.GetZoom(), c.zoom) << c.imageWidth << " x " << c.imageHeight;
        EXPECT_DOUBLE_EQ(view.GetRequestedZoom(), c.zoom);
    }
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    const XYPair<int> position = view.ZoomToFitView(total);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 0.375);
    EXPECT_EQ(view.GetScaledImageSize(), XYPair<unsigned>(375, 300));
    EXPECT_EQ(view.GetOffset(), XYPair<int>(25, 0));
    // The scaled width 375 leaves 25 free, which becomes the offset. total = 375 + 2 x 25 = 425,
    // and the position (425 - 400) / 2 = 12.5 truncates to 12.
    EXPECT_EQ(position, XYPair<int>(12, 0));
}

TEST_F(ImageViewInfoTest, RefusedZoomRequestsChangeNothing) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    (void)view.SetZoom(0.5, total);
    // A zero or negative ratio, or a zero reference resolution, returns (0, 0) and keeps zoom 0.5.
    EXPECT_EQ(view.SetZoomRatio(0.0, 3, 1.0, total), XYPair<int>(0, 0));
    EXPECT_EQ(view.SetZoomRatio(-2.0, 3, 1.0, total), XYPair<int>(0, 0));
    EXPECT_EQ(view.ZoomToResolution(Metres(1.0), Metres(0.0), total), XYPair<int>(0, 0));
    EXPECT_EQ(view.GetZoom(), 0.5);
    (void)view.SetZoomRatio(4.0, 2, 3.0, total);
    EXPECT_EQ(view.GetZoom(), 1.5);
}

TEST_F(ImageViewInfoTest, ResolutionScalesTheZoom) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    (void)view.ZoomToResolution(Metres(0.5), Metres(2.0), total);
    // 0.5 / 2.0 = 0.25.
    EXPECT_DOUBLE_EQ(view.GetZoom(), 0.25);
    view.SetResolutionScale(2.0);
    (void)view.ZoomToResolution(Metres(0.5), Metres(2.0), total);
    // Zoom excludes the resolution scale, while scaled sizes include it: 0.125 x 2 = 0.25 gives
    // 250 x 200, and ScaleToView(100) = 100 x 0.25 = 25.
    EXPECT_DOUBLE_EQ(view.GetZoom(), 0.125);
    EXPECT_EQ(view.GetScaledImageSize(), XYPair<unsigned>(250, 200)); // zoom x scale 0.25

    const auto resolution = view.GetViewResolutionAtZoom(Metres(1.0), 4.0, 77);
    EXPECT_DOUBLE_EQ(resolution.resolution.Get(LengthMetre), 0.125); // 1 / 4 / 2
    EXPECT_EQ(resolution.tag, 77);
    EXPECT_DOUBLE_EQ(
        view.GetViewResolution(LengthMeasure(LengthFoot, 1.0), 0).resolution.Get(LengthMetre),
        0.3048 / 0.125 / 2.0);
    EXPECT_EQ(view.ScaleToView(100), 25);
}

TEST_F(ImageViewInfoTest, ResolutionScaleMustBePositive) {
    ImageViewInfo view(XYPair<int>(10, 10));
    // Zero and negative scales are ignored, keeping 3.0.
    view.SetResolutionScale(3.0);
    view.SetResolutionScale(0.0);
    view.SetResolutionScale(-1.0);
    EXPECT_EQ(view.GetResolutionScale(), 3.0);
}

TEST_F(ImageViewInfoTest, ScaledLengthsKeepTheirSignAndLimits) {
    ImageViewInfo view(XYPair<int>(10, 10));
    struct Case {
        int n;
        double reference;
        int expected;
    };
    const Case cases[] = {
        {-3, 0.1, -1},          // truncates to 0: at least 1 in size
        {-20000, 1.0, -16384},  // at most 16384 in size
        {3, 0.1, 1},            //
        {100, 0.5, 50},         //
        {40000, 1.0, 16384},    //
        {-7, 0.0, -7},          // no reference: unchanged
        {INT_MIN, 1.0, -16384}, // no overflow taking the size
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.ScaleByResolutionSigned(c.n, Metres(c.reference), Metres(1.0), 0),
                  c.expected)
            << c.n << " at " << c.reference;
    // The unsigned form keeps the same limits: 0 rises to 1 and 40000 falls to 16384.
    EXPECT_EQ(view.ScaleByResolution(0u, Metres(1.0), Metres(1.0), 0), 1);
    EXPECT_EQ(view.ScaleByResolution(40000u, Metres(1.0), Metres(1.0), 0), 16384);
    EXPECT_EQ(view.ScaleByResolution(9u, Metres(1.0), Metres(0.0), 0), 9);
}

TEST_F(ImageViewInfoTest, ScaleToViewLimitedStaysWithinTenTimesTheLength) {
    ImageViewInfo view(XYPair<int>(10, 10));
    (void)view.SetZoom(100.0, total);
    // Plain scaling would give 500, but the result is held to ten times the length: 50.
    EXPECT_EQ(view.ScaleToViewLimited(5), 50);
    EXPECT_EQ(view.ScaleToViewLimited(-5), -50);
    (void)view.SetZoom(0.5, total);
    EXPECT_EQ(view.ScaleToViewLimited(10), 5);
    EXPECT_EQ(view.ScaleToViewLimited(-10), -5);
    (void)view.SetZoom(0.0, total);
    EXPECT_EQ(view.ScaleToViewLimited(10), 10);
    EXPECT_EQ(view.ScaleToView(10), 10);
}

TEST_F(ImageViewInfoTest, ClampedConversionsStopAtTheDrawingLimits) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    (void)view.SetZoom(4096.0, total);
    const XYPair<double> far(50000.0, -50000.0);
    EXPECT_EQ(view.ImageToViewClamped(far), XYPair<int>(1000000, -1000000));
    EXPECT_TRUE(view.IsOutsideDrawLimits(far));
    view.UseGdiLimits();
    EXPECT_EQ(view.ImageToViewClamped(far), XYPair<int>(32000, -32000));
    EXPECT_EQ(ImageViewInfo::GetUpperLimit(), 32000.0);
    view.UseDefaultLimits();
    EXPECT_EQ(ImageViewInfo::GetLowerLimit(), -1000000.0);
    EXPECT_FALSE(view.IsOutsideDrawLimits(XYPair<double>(10.0, 10.0)));
}

TEST_F(ImageViewInfoTest, SegmentsAreCutWhereTheyCrossALimit) {
    // ImageSegmentToView gives the first end when both ends are inside, otherwise the point where
    // the segment crosses a limit.
    ImageViewInfo view(XYPair<int>(100, 100));
    view.UseGdiLimits();
    // Both inside: the first end.
    EXPECT_EQ(view.ImageSegmentToView(XYPair<double>(10.0, 20.0), XYPair<double>(30.0, 40.0)),
              XYPair<int>(10, 20));
    // One end beyond the right limit, whichever end it is: where y = x / 2 meets x = 32000.
    EXPECT_EQ(view.ImageSegmentToView(XYPair<double>(0.0, 0.0), XYPair<double>(64000.0, 32000.0)),
              XYPair<int>(32000, 16000));
    // The crossing point is the same whichever end lies outside.
    EXPECT_EQ(view.ImageSegmentToView(XYPair<double>(64000.0, 32000.0), XYPair<double>(0.0, 0.0)),
              XYPair<int>(32000, 16000));
    // Beyond the left limit.
    EXPECT_EQ(view.ImageSegmentToView(XYPair<double>(-64000.0, 0.0), XYPair<double>(0.0, 100.0)),
              XYPair<int>(-32000, 50));
    // Only y beyond the lower limit.
    EXPECT_EQ(view.ImageSegmentToView(XYPair<double>(0.0, 0.0), XYPair<double>(100.0, -64000.0)),
              XYPair<int>(50, -32000));
    // A vertical segment meets the limit at its own x.
    EXPECT_EQ(view.ImageSegmentToView(XYPair<double>(7.0, 0.0), XYPair<double>(7.0, 64000.0)),
              XYPair<int>(7, 32000));
    // Both outside: the first end clamped.
    EXPECT_EQ(view.ImageSegmentToView(XYPair<double>(90000.0, 5.0), XYPair<double>(-90000.0, 5.0)),
              XYPair<int>(32000, 5));
}

TEST_F(ImageViewInfoTest, HugeZoomsSaturateInsteadOfOverflowing) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    // Each ZoomIn doubles the zoom, so 1100 steps reach infinity. Scaled size, total and
    // conversions then saturate at the integer limits.
    for (int i = 0; i < 1100; ++i)
        Apply(view, view.ZoomIn(total));
    EXPECT_TRUE(std::isinf(view.GetZoom()));
    EXPECT_EQ(view.GetScaledImageSize(), XYPair<unsigned>(UINT_MAX, UINT_MAX));
    EXPECT_EQ(view.GetOffset(), XYPair<int>(0, 0));
    EXPECT_EQ(total, XYPair<int>(INT_MAX, INT_MAX));
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(INT_MAX - 200, INT_MAX - 150));
    EXPECT_EQ(view.ImageToView(XYPair<double>(10.0, -10.0)), XYPair<int>(INT_MAX, INT_MIN));
    // Infinity times 0 yields 0 here, not NaN.
    EXPECT_EQ(view.ImageToView(XYPair<double>(0.0, 0.0)), XYPair<int>(0, 0)); // inf x 0: 0
    EXPECT_EQ(view.ImageToViewClamped(XYPair<double>(0.0, 1.0)), XYPair<int>(0, 1000000));
    const XYPair<double> image = view.ViewToImage(XYPair<int>(INT_MAX, INT_MAX));
    // Dividing by an infinite zoom maps any view point to image (0, 0).
    EXPECT_EQ(image, XYPair<double>(0.0, 0.0));
    EXPECT_EQ(view.ScaleToView(3), INT_MAX);
    // ScaleToView saturates at INT_MAX, while the limited form stays at 3 x 10 = 30.
    EXPECT_EQ(view.ScaleToViewLimited(3), 30);

    (void)view.SetZoom(1.0, total);
    // Halving 1100 times underflows the zoom to 0.0, which counts as no scaling, so the scaled
    // size returns to the image size.
    for (int i = 0; i < 1100; ++i)
        Apply(view, view.ZoomOut(total));
    EXPECT_EQ(view.GetZoom(), 0.0); // halved to nothing: no scaling
    EXPECT_EQ(view.GetScaledImageSize(), XYPair<unsigned>(1000, 800));
}

TEST_F(ImageViewInfoTest, AnchorModeKeepsTheAnchorWhereItIsShownOnZoom) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    (void)view.SetViewSize(400, 300, total);
    view.SetViewAnchor(XYPair<int>(-100, -50)); // the anchor is shown at view (100, 50)
    // In anchor mode, zooming keeps the anchor's image point at the same view point.
    view.SetAnchorMode(true);
    Apply(view, view.CentreOnImagePoint(XYPair<double>(500.0, 400.0)));
    EXPECT_EQ(view.GetAnchorImagePoint(), XYPair<double>(400.0, 300.0));
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(300, 250));

    Apply(view, view.SetZoom(2.0, total));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(100, 50)), view.GetAnchorImagePoint());
    EXPECT_EQ(view.ViewToImage(XYPair<int>(200, 150)), XYPair<double>(500.0, 400.0));

    // Setting the anchor's image point moves the view so that (100, 50) shows it. At zoom 2 the
    // centre is 100 px / 2 away: (300 + 50, 200 + 50) = (350, 250).
    Apply(view, view.SetAnchorImagePoint(XYPair<double>(300.0, 200.0)));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(100, 50)), XYPair<double>(300.0, 200.0));
    EXPECT_EQ(view.GetCentre(), XYPair<double>(350.0, 250.0));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(200, 150)), XYPair<double>(350.0, 250.0));
}

TEST_F(ImageViewInfoTest, ClientOriginImageOriginAndMarginEnterTheConversions) {
    ImageViewInfo view(XYPair<unsigned>(100, 100), XYPair<int>(50, 50));
    view.SetClientOrigin(5, 6);
    view.SetImageOrigin(10, 20);
    view.SetMarginXY(3, 4);
    (void)view.SetZoom(2.0, total);
    // The expected sizes fit (image + image origin + margin) x zoom: (100 + 10 + 3) x 2 = 226 and
    // (100 + 20 + 4) x 2 = 248. With margin 0 they become 220 and 240.
    EXPECT_EQ(view.GetScaledImageSize(), XYPair<unsigned>(226, 248));
    view.SetScrollPosition(XYPair<int>(0, 0));
    EXPECT_EQ(view.ViewToImage(XYPair<int>(15, 14)), XYPair<double>(0.0, -10.0));
    EXPECT_EQ(view.ImageToView(XYPair<double>(0.0, -10.0)), XYPair<int>(15, 14));
    int x = 0;
    int y = 0;
    view.GetClientOriginXY(&x, &y);
    EXPECT_EQ(XYPair<int>(x, y), XYPair<int>(5, 6));
    EXPECT_EQ(view.CopyClientOrigin(), XYPair<int>(5, 6));
    view.SetMargin(XYPair<int>(0, 0));
    (void)view.RecalcLayout();
    EXPECT_EQ(view.GetScaledImageSize(), XYPair<unsigned>(220, 240));
}

// A copy carries zoom, scroll position, client origin and scale, and a later zoom change on the
// copy leaves the original at 2.0.
TEST_F(ImageViewInfoTest, CopiesAreIndependentValues) {
    ImageViewInfo view(XYPair<unsigned>(1000, 800), XYPair<int>(400, 300));
    (void)view.SetZoom(2.0, total);
    view.SetScrollPosition(XYPair<int>(7, 8));
    view.SetClientOrigin(1, 2);
    view.SetResolutionScale(1.5);
    ImageViewInfo copy(view);
    EXPECT_EQ(copy.GetZoom(), 2.0);
    EXPECT_EQ(copy.GetScrollPosition(), XYPair<int>(7, 8));
    EXPECT_EQ(copy.GetClientOrigin(), XYPair<int>(1, 2));
    EXPECT_EQ(copy.GetResolutionScale(), 1.5);
    EXPECT_EQ(copy.GetScaledImageSize(), view.GetScaledImageSize());
    (void)copy.SetZoom(1.0, total);
    EXPECT_EQ(view.GetZoom(), 2.0);
}
