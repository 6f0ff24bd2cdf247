// One mouse move of the distance tool on a 1920 x 1080 window, side by side with the bare work
// of the same measurement.
//
// - BM_DistanceToolMove: the tool's whole move handler on an oblique sample seen at zoom 1: the
//   old rubber band erased and the new one drawn straight into the window (R2_NOT), the pointer
//   converted to the ground, the geodesic length and the Distance event.
// - BM_BareMeasureAndDraw: the same measurement done the fastest honest way: the press point
//   converted to the ground once, as the tool keeps it, then per move the pointer's
//   pixel-to-ground conversion and the geodesic distance, and the two inverting lines drawn into
//   a memory bitmap of the window's size.
//
// Target: the tool's move at most 1.5 times the bare work. Run with
// --benchmark_enable_random_interleaving=true so that the sides alternate.
#include "control/tools/distance/DistanceToolUICtrl.h"
#include "tests/support/WindowViewInfo.h"
#include "tools/samples/SampleImages.h"
#include "tools/samples/SampleScene.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace QuorvantelInternalUseOnlyTypes;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// The press point and the two points the pointer moves between.
constexpr XYPair<int> kPress{120, 100};
constexpr XYPair<int> kMoves[] = {{1800, 950}, {1750, 990}};

class ScrollingViewInfo : public drawingtest::WindowViewInfo {
public:
    using WindowViewInfo::WindowViewInfo;
    bool AutoScroll(const XYPair<int>&) { return true; }
};

struct BenchControl {
    using ScrollViewInfo = ScrollingViewInfo;
    HWND GetSafeHwnd() const { return window; }
    void DrawTransient(const UITypes::TransientFigure& figure) {
        UITypes::DrawTransientFigure(window, XYPair<int>(0, 0), figure);
    }
    void FireMeasureEvent(int, double value) { last = value; }
    HINSTANCE GetResourceHandle() const { return nullptr; }
    void SetWindowCursor(HCURSOR) {}
    bool GetElevationAt(const Location&, LengthMeasure&) { return false; }

    HWND window = nullptr;
    double last = 0.0;
};

struct Scene {
    Scene() {
        sampleimages::CameraSetup camera;
        imageData = std::make_shared<QuorvImageData>(
            sampleimages::BuildCameraModel(camera, kWidth, kHeight, ground));
        viewInfo = std::make_shared<ScrollingViewInfo>(XYPair<unsigned>(kWidth, kHeight),
                                                       XYPair<int>(kWidth, kHeight));
    }
    sampleimages::GroundScene ground{sampleimages::StandardOrigin()};
    std::shared_ptr<ImageData> imageData;
    std::shared_ptr<ScrollingViewInfo> viewInfo;
};

HWND CreateBenchWindow() {
    static const WNDCLASSW windowClass{0,       DefWindowProcW, nullptr,
                                       nullptr, nullptr,        L"ToolBenchWindow"};
    static const ATOM registered = RegisterClassW(&windowClass);
    (void)registered;
    return CreateWindowExW(0, L"ToolBenchWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                           nullptr, nullptr, nullptr, nullptr);
}

void BM_DistanceToolMove(benchmark::State& state) {
    Scene scene;
    BenchControl control;
    control.window = CreateBenchWindow();
    UITypes::DistanceToolUICtrl<BenchControl> tool(&control, scene.ground.GetCoordSys());
    tool.SetViewInfo(scene.viewInfo);
    tool.SetImageData(scene.imageData);
    tool.OnLButtonDown(MK_LBUTTON, kPress);
    std::size_t i = 0;
    for (auto _ : state) {
        tool.OnMouseMove(MK_LBUTTON, kMoves[i++ & 1]);
        benchmark::DoNotOptimize(control.last);
    }
    tool.OnLButtonUp(0, kMoves[i & 1]);
    DestroyWindow(control.window);
}

void BM_BareMeasureAndDraw(benchmark::State& state) {
    Scene scene;
    const HDC dc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    const HGDIOBJ previous = SelectObject(dc, bitmap);
    SetROP2(dc, R2_NOT);
    const GeoCoordSys& system = scene.ground.GetCoordSys();
    const Location start = scene.imageData->PixelToGround(scene.viewInfo->ViewToImage(kPress));
    std::size_t i = 0;
    for (auto _ : state) {
        const XYPair<int> from = kMoves[i & 1];
        const XYPair<int> to = kMoves[++i & 1];
        // The old band, then the new one.
        MoveToEx(dc, kPress.x, kPress.y, nullptr);
        LineTo(dc, from.x, from.y);
        const Location b = scene.imageData->PixelToGround(scene.viewInfo->ViewToImage(to));
        benchmark::DoNotOptimize(system.Distance(start, b));
        MoveToEx(dc, kPress.x, kPress.y, nullptr);
        LineTo(dc, to.x, to.y);
    }
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

BENCHMARK(BM_DistanceToolMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareMeasureAndDraw)->Unit(benchmark::kMicrosecond);

} // namespace
