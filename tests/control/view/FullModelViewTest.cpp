// The view centred on the crosshair over a full-model oblique sample. That camera's image runs
// along its x axis: with bearing 0 the ground north of the view centre lies to the right and
// the ground east of it lies below.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace viewertest;

namespace {

constexpr std::uint32_t CrosshairRed = 0xFF0000; // as a window pixel: 0x00RRGGBB

bool IsCrosshairRed(const platform::WindowPixels& pixels, int x, int y) {
    return (pixels.pixels[static_cast<std::size_t>(y) * pixels.width + x] & 0xFFFFFF) ==
           CrosshairRed;
}

// The crossing of the crosshair's arms: the column and the row holding the most red pixels;
// (-1, -1) when no arm is drawn.
POINT CrosshairCentre(const platform::WindowPixels& pixels) {
    std::vector<int> columns(pixels.width, 0);
    std::vector<int> rows(pixels.height, 0);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (IsCrosshairRed(pixels, x, y)) {
                ++columns[x];
                ++rows[y];
            }
    const auto column = std::max_element(columns.begin(), columns.end());
    const auto row = std::max_element(rows.begin(), rows.end());
    constexpr int ArmPixels = 25;
    if (*column < ArmPixels || *row < ArmPixels)
        return POINT{-1, -1};
    return POINT{static_cast<LONG>(column - columns.begin()),
                 static_cast<LONG>(row - rows.begin())};
}

sampleimages::SampleRequest FullModelSample() {
    sampleimages::SampleRequest spec = ObliqueSample(L"full", 800, 600);
    sampleimages::CameraSetup camera;
    camera.kind = QuorvantelInternalUseOnlyTypes::FullModelCamera;
    camera.bearing = 0.0;
    camera.tilt = -45.0;
    spec.model = camera;
    return spec;
}

TEST(FullModelView, ViewCrosshairCentresTheCrosshairUnlessTheImageEdgeStopsTheScroll) {
    ViewerInHost viewer; // 400 x 300: the view scrolls 0 to 400 across and 0 to 300 down
    const sampleimages::SampleResult sample = viewer.Write(FullModelSample());
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    struct Case {
        sampleimages::LocalPoint ground;
        POINT window;
    };
    const Case cases[] = {
        {{20.0, 25.0}, {200, 150}},
        {{-10.0, -15.0}, {200, 150}},
        {{30.0, -20.0}, {200, 150}},
        // The foot of the tall box's south wall lies 76 pixels below the image's top edge.
        {{-40.0, -45.0}, {200, 76}},
    };
    for (const Case& c : cases) {
        const Location ground = sample.scene->ToGround(c.ground);
        const XYPair<double> pixel = sample.camera->GroundToPixel(ground);
        SCOPED_TRACE(testing::Message() << c.ground.east << ", " << c.ground.north << " at "
                                        << pixel.x << ", " << pixel.y);
        viewer.CallI4(DoSetCrosshairLocationId,
                      {ScopedVariant::R8(ground.y), ScopedVariant::R8(ground.x)});
        EXPECT_EQ(viewer.CallI4(ViewCrosshairId), 0);
        viewer.host->Pump();
        const XYPair<int> scroll = viewer.ScrollPosition();
        EXPECT_NEAR(scroll.x, std::clamp(pixel.x - 200, 0.0, 400.0), 1.0);
        EXPECT_NEAR(scroll.y, std::clamp(pixel.y - 150, 0.0, 300.0), 1.0);
        const POINT centre = CrosshairCentre(viewer.Pixels());
        EXPECT_NEAR(centre.x, c.window.x, 1);
        EXPECT_NEAR(centre.y, c.window.y, 1);
    }
}

} // namespace
