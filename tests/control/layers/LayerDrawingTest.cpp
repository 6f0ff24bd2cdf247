// Layers laid over shown images: where the window draws them, and where it cuts them.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace viewertest;

namespace {

using QuorvantelInternalUseOnlyTypes::CameraModelKind;

constexpr DISPID AddLayerPointsId = 34;
constexpr DISPID SetLayerTypeId = 52;
constexpr DISPID SetLayerFillStyleId = 55;
constexpr std::uint32_t Red = 0xFF0000; // as a window pixel: 0x00RRGGBB

ScopedVariant Doubles(const std::vector<double>& values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    std::copy(values.begin(), values.end(), static_cast<double*>(array->pvData));
    return ScopedVariant::Array(array);
}

LONG AddPoints(ViewerInHost& viewer, const std::vector<Location>& points) {
    std::vector<double> latitudes, longitudes;
    for (const Location& point : points) {
        latitudes.push_back(point.y);
        longitudes.push_back(point.x);
    }
    const LONG answer =
        viewer.CallI4(AddLayerPointsId, {ScopedVariant::I4(static_cast<LONG>(points.size())),
                                         Doubles(latitudes), Doubles(longitudes)});
    viewer.host->Pump();
    return answer;
}

bool IsRed(const platform::WindowPixels& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return false;
    return (pixels.pixels[static_cast<std::size_t>(y) * pixels.width + x] & 0xFFFFFF) == Red;
}

bool IsRedNear(const platform::WindowPixels& pixels, XYPair<double> at, int slack) {
    const int cx = static_cast<int>(std::floor(at.x));
    const int cy = static_cast<int>(std::floor(at.y));
    for (int dy = -slack; dy <= slack; ++dy)
        for (int dx = -slack; dx <= slack; ++dx)
            if (IsRed(pixels, cx + dx, cy + dy))
                return true;
    return false;
}

int CountRed(const platform::WindowPixels& pixels, RECT area) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            count += IsRed(pixels, x, y) ? 1 : 0;
    return count;
}

// Where the window shows a ground point: the loaded image's pixel, less the scroll position.
XYPair<double> InWindow(ViewerInHost& viewer, const Location& ground) {
    const XYPair<double> pixel = viewer.Control().GetImage()->GroundToPixel(ground);
    const XYPair<int> scroll = viewer.ScrollPosition();
    return XYPair<double>(pixel.x - scroll.x, pixel.y - scroll.y);
}

bool IsDark(const platform::WindowPixels& pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return false;
    const Bgr c = WindowBgr(pixels, x, y);
    return c.red + c.green + c.blue < 3 * 100;
}

// The centre of the dark grid crossing near a window point.
XYPair<double> CrossingNear(const platform::WindowPixels& pixels, XYPair<double> at) {
    for (int round = 0; round < 8; ++round) {
        double sumX = 0.0, sumY = 0.0;
        int count = 0;
        const int cx = static_cast<int>(std::lround(at.x));
        const int cy = static_cast<int>(std::lround(at.y));
        for (int y = cy - 6; y <= cy + 6; ++y)
            for (int x = cx - 6; x <= cx + 6; ++x)
                if (IsDark(pixels, x, y)) {
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    ++count;
                }
        if (count == 0)
            return XYPair<double>(-1000, -1000);
        at = XYPair<double>(sumX / count, sumY / count);
    }
    return at;
}

sampleimages::SampleRequest Camera(const std::wstring& name, CameraModelKind kind, double tilt,
                                   double groundElevation = 0.0) {
    sampleimages::SampleRequest spec = ObliqueSample(name, 1000, 800);
    sampleimages::CameraSetup camera;
    camera.kind = kind;
    camera.tilt = tilt;
    camera.groundElevation = groundElevation;
    spec.model = camera;
    return spec;
}

} // namespace

// On a single-tilt camera looking north, also one whose ground lies 200 m up (the stored
// elevation of its model), the red line runs over the grid crossings it joins.
TEST(LayerDrawing, ARedLineLiesOnTheGroundPositionsItWasGiven) {
    for (double groundElevation : {0.0, 200.0}) {
        ViewerInHost viewer;
        const auto sample = viewer.Write(
            Camera(L"line", QuorvantelInternalUseOnlyTypes::SingleTiltCamera, 45, groundElevation));
        viewer.HideOverlays();
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        const Location from = sample.scene->GridCrossing(-1, -1);
        const Location to = sample.scene->GridCrossing(2, 2);
        const XYPair<double> a = InWindow(viewer, from);
        const XYPair<double> b = InWindow(viewer, to);
        // The picture shows the crossings there.
        const platform::WindowPixels before = viewer.Pixels();
        for (const XYPair<double>& end : {a, b}) {
            const XYPair<double> seen = CrossingNear(before, end);
            EXPECT_NEAR(seen.x, end.x, 1.0) << groundElevation;
            EXPECT_NEAR(seen.y, end.y, 1.0) << groundElevation;
        }
        EXPECT_EQ(CountRed(before, RECT{0, 0, 400, 300}), 0);

        ASSERT_EQ(AddPoints(viewer, {from, to}), 0);
        const platform::WindowPixels after = viewer.Pixels();
        for (int step = 0; step <= 10; ++step) {
            const double t = step / 10.0;
            const XYPair<double> on(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
            EXPECT_TRUE(IsRedNear(after, on, 1)) << groundElevation << " at " << t;
        }
        // Nothing red far from the line.
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        int strays = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (IsRed(after, x, y)) {
                    const double cross =
                        (b.x - a.x) * (y + 0.5 - a.y) - (b.y - a.y) * (x + 0.5 - a.x);
                    strays += std::fabs(cross) / length > 2.0 ? 1 : 0;
                }
        EXPECT_EQ(strays, 0) << groundElevation;
    }
}

// A path from the middle of the view to a point far behind the camera: on every kind it runs
// from its start along the image of the ground line out of the window (down, or to the left
// for the full model, whose image x runs forward), and nothing is drawn on the start's other
// side. A polygon with a corner behind the camera is cut the same way on both its edges.
TEST(LayerDrawing, APathGoingBehindTheCameraEndsAtTheHorizonOnEveryKind) {
    struct Case {
        CameraModelKind kind;
        double tilt;
    };
    const Case cases[] = {{QuorvantelInternalUseOnlyTypes::SingleTiltCamera, 45},
                          {QuorvantelInternalUseOnlyTypes::NadirCamera, 45},
                          {QuorvantelInternalUseOnlyTypes::FullModelCamera, -45}};
    for (const Case& c : cases) {
        for (const bool polygon : {false, true}) {
            ViewerInHost viewer;
            const auto sample = viewer.Write(Camera(L"behind", c.kind, c.tilt));
            viewer.HideOverlays();
            ASSERT_EQ(viewer.Load(sample.imagePath), 0);
            const GeoCoordSys& system = sample.scene->GetCoordSys();
            const Location camera = sample.camera->GetCameraLocation();
            auto fromCamera = [&](double east, double north) {
                return system.MoveByOffsets(camera, LengthMeasure(LengthMetre, east),
                                            LengthMeasure(LengthMetre, north));
            };
            const Location start = sample.scene->ToGround({0.0, 10.0});
            const Location side = sample.scene->ToGround({15.0, 10.0});
            const Location behind = fromCamera(40.0, -3000.0);
            ASSERT_TRUE(sample.camera->IsBehindCamera(behind)) << c.kind;
            // A point near the segment still in front of the camera, for the line's direction.
            const Location between = fromCamera(5.0, -100.0);
            ASSERT_FALSE(sample.camera->IsBehindCamera(between)) << c.kind;

            if (polygon) {
                viewer.Control().AddLayerPoints(0, {}, {});
                viewer.Control().SetLayerType(1, QVTDrawing::LayerPolygon);
                ASSERT_EQ(AddPoints(viewer, {start, side, behind}), 0);
            } else {
                ASSERT_EQ(AddPoints(viewer, {start, behind}), 0);
            }
            const auto& group = viewer.Control().GetLayers()[0].groups[0];
            ASSERT_EQ(group.projectedPoints.size(), polygon ? 4u : 2u) << c.kind;
            const platform::WindowPixels pixels = viewer.Pixels();
            const XYPair<double> a = InWindow(viewer, start);
            const XYPair<double> s = InWindow(viewer, side);
            const XYPair<double> p = viewer.Control().GetImage()->GroundToPixel(start);
            const XYPair<double> q = viewer.Control().GetImage()->GroundToPixel(between);
            const double length = std::hypot(q.x - p.x, q.y - p.y);
            const XYPair<double> d((q.x - p.x) / length, (q.y - p.y) / length);
            auto ahead = [&](double x, double y, const XYPair<double>& from) {
                return (x - from.x) * d.x + (y - from.y) * d.y;
            };
            int behindStart = 0;
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 400; ++x)
                    if (IsRed(pixels, x, y) && ahead(x + 0.5, y + 0.5, a) < -2.0 &&
                        (!polygon || ahead(x + 0.5, y + 0.5, s) < -2.0))
                        ++behindStart;
            EXPECT_EQ(behindStart, 0) << c.kind << " " << polygon;
            // Where the line from the start leaves the window.
            double t = 1e9;
            if (d.x > 0)
                t = std::min(t, (399.5 - a.x) / d.x);
            if (d.x < 0)
                t = std::min(t, (0.5 - a.x) / d.x);
            if (d.y > 0)
                t = std::min(t, (299.5 - a.y) / d.y);
            if (d.y < 0)
                t = std::min(t, (0.5 - a.y) / d.y);
            const XYPair<double> exit(a.x + t * d.x, a.y + t * d.y);
            EXPECT_TRUE(IsRedNear(pixels, exit, 2))
                << c.kind << " " << polygon << " at " << exit.x << ", " << exit.y;
            if (polygon)
                continue;
            // The cut lies on the image of the ground line, far out. The closed formulas of
            // kinds 1 and 2 are not quite central projections: a ground line bends a little.
            const XYPair<double>& cut = group.projectedPoints[1];
            EXPECT_GT(std::hypot(cut.x - p.x, cut.y - p.y), 5000.0) << c.kind;
            const double along = (cut.x - p.x) * d.x + (cut.y - p.y) * d.y;
            const double off = d.x * (cut.y - p.y) - d.y * (cut.x - p.x);
            EXPECT_GT(along, 0.0) << c.kind;
            EXPECT_LT(std::fabs(off) / along, 2e-2) << c.kind;
        }
    }
}

TEST(LayerDrawing, AddingPointsDrawsIntoTheWindowOnlyWhileAnImageIsShown) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"unloaded", 1000, 800));
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const Location from = sample.scene->GridCrossing(-1, 0);
    const Location to = sample.scene->GridCrossing(2, 1);
    ASSERT_EQ(AddPoints(viewer, {from}), 0);
    // The second point is drawn at once over the last rendering, without a paint.
    viewer.Control().AddLayerPoint(to.y, to.x);
    const XYPair<double> a = InWindow(viewer, from);
    const XYPair<double> b = InWindow(viewer, to);
    EXPECT_TRUE(IsRedNear(viewer.Pixels(), XYPair<double>((a.x + b.x) / 2, (a.y + b.y) / 2), 1));

    viewer.CallI4(UnloadId);
    viewer.host->Pump();
    ASSERT_TRUE(IsWhite(viewer.Pixels()));
    viewer.Control().AddLayerPoint(to.y, to.x + 1e-6);
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
    ASSERT_EQ(AddPoints(viewer, {from, to}), 0);
    EXPECT_TRUE(IsWhite(viewer.Pixels()));
}

// A fill style that names no hatch (the largest one stored plus 1 wraps) draws an outline.
TEST(LayerDrawing, AnOutOfRangeFillStyleDrawsThePolygonsOutline) {
    ViewerInHost viewer;
    const auto sample = viewer.Write(ObliqueSample(L"outline", 1000, 800));
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const std::vector<Location> square = {
        sample.scene->ToGround({-10, -5}), sample.scene->ToGround({20, -5}),
        sample.scene->ToGround({20, 15}), sample.scene->ToGround({-10, 15})};
    ASSERT_EQ(AddPoints(viewer, square), 0);
    viewer.CallI4(SetLayerTypeId, {ScopedVariant::I4(1), ScopedVariant::I2(2)});
    const XYPair<double> centre = InWindow(viewer, sample.scene->ToGround({5, 5}));
    for (const LONG style : {LONG{INT_MAX}, LONG{-2}, LONG{6}}) {
        viewer.CallI4(SetLayerFillStyleId,
                      {ScopedVariant::I4(1), ScopedVariant::I4(style), ScopedVariant::Bool(true)});
        viewer.host->Pump();
        EXPECT_EQ(viewer.Control().GetLayers()[0].fillStyle,
                  static_cast<int>(static_cast<std::int64_t>(style) + 1 -
                                   (style == INT_MAX ? std::int64_t{1} << 32 : 0)));
        const platform::WindowPixels pixels = viewer.Pixels();
        EXPECT_FALSE(IsRedNear(pixels, centre, 3)) << style;
        EXPECT_TRUE(IsRedNear(pixels, InWindow(viewer, sample.scene->ToGround({5, -5})), 1))
            << style;
    }
    // A solid fill covers the inside.
    viewer.CallI4(56, {ScopedVariant::I4(1), ScopedVariant::Bool(true)});
    viewer.host->Pump();
    EXPECT_TRUE(IsRed(viewer.Pixels(), static_cast<int>(centre.x), static_cast<int>(centre.y)));
}
