// Inputs after which the window once kept stale pixels or an image that fits sat off-centre:
// each leaves the window equal to a fresh rendering, the image that fits in the middle and
// DisplayCompass as the container set it.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace viewertest;

namespace {

constexpr DISPID ToolId = 5;
constexpr LONG DistanceTool = 2;
constexpr LONG PanTool = 10;

void ShowOverlays(ViewerInHost& viewer) {
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(true)), S_OK);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(1)});
    viewer.host->Pump();
}

sampleimages::SampleResult WriteOrtho(ViewerInHost& viewer, std::uint32_t width,
                                      std::uint32_t height) {
    sampleimages::SampleRequest spec = ObliqueSample(L"faults", width, height);
    spec.model = sampleimages::OrthoSetup{0.25, {5.0, 5.0}};
    return viewer.Write(spec);
}

// The window position of the image's top-left pixel.
XYPair<int> ImageCorner(const ViewerInHost& viewer) {
    return viewer.Control().GetViewInfo()->ImageToView(XYPair<double>(0.0, 0.0));
}

TEST(PictureFaults, AThumbDragWithALargeStepLeavesOneCompass) {
    ViewerInHost viewer;
    ASSERT_EQ(viewer.Load(WriteOrtho(viewer, 1600, 1200).imagePath), 0);
    ShowOverlays(viewer);
    const int x = viewer.ScrollPosition().x;
    viewer.host->DragThumb(SB_HORZ, {x + 10, x + 290});
    EXPECT_EQ(viewer.ScrollPosition().x, x + 290);
    EXPECT_EQ(DifferencesFromAFreshRendering(viewer), 0);
}

// Zoom 0.5 with both bars at their ends, then 0.2: the bars go and the image that now fits sits
// in the middle; the arrow keys move nothing.
TEST(PictureFaults, AZoomOutFromAScrolledViewCentresTheImageThatNowFits) {
    ViewerInHost viewer;
    ASSERT_EQ(viewer.Load(WriteOrtho(viewer, 1600, 1200).imagePath), 0);
    EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(0.5)), S_OK);
    viewer.host->ScrollAction(SB_HORZ, SB_BOTTOM);
    viewer.host->ScrollAction(SB_VERT, SB_BOTTOM);
    ASSERT_EQ(viewer.ScrollPosition(), XYPair<int>(400, 300));
    EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(0.2)), S_OK);
    viewer.host->Pump();
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(0, 0));
    EXPECT_EQ(ImageCorner(viewer), XYPair<int>(40, 30));
    EXPECT_EQ(DifferencesFromAFreshRendering(viewer), 0);
}

// A whole rendering that went straight into the window, a resize, and a print before the
// paint: the print shows the last rendering (without the overlays, which the resize draws
// again at the new client's edges).
TEST(PictureFaults, APrintAfterAResizeBeforeThePaintShowsTheLastRendering) {
    ViewerInHost viewer;
    ASSERT_EQ(viewer.Load(WriteOrtho(viewer, 1600, 1200).imagePath), 0);
    viewer.HideOverlays();
    viewer.CallVoid(RedrawControlId);
    viewer.host->Pump();
    const platform::WindowPixels rendered = viewer.Pixels();
    MoveWindow(viewer.host->HostWindow(), 100, 50, 380, 290, TRUE);
    MoveWindow(viewer.Window(), 0, 0, 380, 290, TRUE);

    EXPECT_EQ(CountDifferences(viewer.Printed(380, 290), Cropped(rendered, 380, 290)), 0);
    viewer.host->Pump();
    EXPECT_EQ(DifferencesFromAFreshRendering(viewer), 0);
}

// A press above the horizon starts nothing and takes no capture: released outside the window,
// the overlays it erased are back all the same.
TEST(PictureFaults, APressAboveTheHorizonReleasedOutsideLeavesTheOverlays) {
    ViewerInHost viewer;
    sampleimages::SampleRequest spec = ObliqueSample(L"horizon", 400, 300);
    sampleimages::CameraSetup camera;
    camera.tilt = 3.0; // the horizon at row 63
    spec.model = camera;
    ASSERT_EQ(viewer.Load(viewer.Write(spec).imagePath), 0);
    ShowOverlays(viewer);
    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(DistanceTool)), S_OK);
    viewer.host->Pump();
    const platform::WindowPixels before = viewer.Pixels();
    viewer.host->MouseDown(POINT{200, 20});
    viewer.host->MouseUp(POINT{-30, -30});
    EXPECT_EQ(CountDifferences(viewer.Pixels(), before), 0);
    EXPECT_EQ(DifferencesFromAFreshRendering(viewer), 0);
}

// Without an image the pan tool takes no press: DisplayCompass stays what the container set
// through a release outside the window, a change of tool and the container's own put.
TEST(PictureFaults, APanPressWithoutAnImageChangesNothing) {
    ViewerInHost viewer;
    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(PanTool)), S_OK);
    ASSERT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
    viewer.host->MouseDown(POINT{200, 150});
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
    viewer.host->MouseUp(POINT{-30, -30});
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);

    viewer.host->MouseDown(POINT{200, 150});
    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(0)), S_OK);
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);

    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(PanTool)), S_OK);
    viewer.host->MouseDown(POINT{200, 150});
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_FALSE);
    viewer.host->MouseUp(POINT{200, 150});
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_FALSE);
    EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(true)), S_OK);
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
}

// The copyright line switched off while the pan tool drags stays off after the release.
TEST(PictureFaults, TheCopyrightLineSwitchedOffDuringAPanStaysOff) {
    ViewerInHost viewer;
    ASSERT_EQ(viewer.Load(WriteOrtho(viewer, 1600, 1200).imagePath), 0);
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
    viewer.host->Pump();
    const platform::WindowPixels withoutTheLine = viewer.Pixels();
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(1)});
    viewer.host->Pump();

    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(PanTool)), S_OK);
    viewer.host->MouseDown(POINT{200, 150});
    viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
    viewer.host->MouseUp(POINT{200, 150});
    viewer.host->Pump();
    EXPECT_EQ(CountDifferences(viewer.Pixels(), withoutTheLine), 0);
}

} // namespace
