// The control's main road against the bare work, side by side in one run, on a 24-megapixel
// JPEG sample (6000 x 4000, an ortho view of the sample scene) in a 1920 x 1080 window:
// - BM_ControlFirstPaint: Load of the file and the first paint of the window.
//   BM_BareFirstPaint: open the file, decode its pixels with libjpeg at zoom 1 (whole), one
//   StretchDIBits of the view into a buffer.
// - BM_ControlRepaintAfterLineScroll: a line down or up on the vertical bar, painted inside the
//   scroll. BM_BareViewStretch: one StretchDIBits of the view from decoded pixels.
// - BM_ControlPaintAtZoom/1 and /4: a redraw and its paint at zoom 1 and at zoom 0.25 (the
//   whole image nearly fits).
#include "support/ControlBench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using controlbench::Decoded;
using controlbench::DecodeWithLibjpeg;
using controlbench::HostedControl;
using controlbench::ViewBuffer;

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

// The sample, written once per run into a temporary folder.
const std::wstring& SamplePath() {
    static const std::wstring path = controlbench::WriteLargeSample("bench_control");
    return path;
}

void BM_ControlFirstPaint(benchmark::State& state) {
    const std::wstring path = SamplePath();
    for (auto _ : state) {
        state.PauseTiming();
        HostedControl hosted(kViewWidth, kViewHeight);
        state.ResumeTiming();
        benchmark::DoNotOptimize(hosted.Control().Load(path));
        hosted.host->Pump();
    }
}

void BM_BareFirstPaint(benchmark::State& state) {
    const std::wstring wide = SamplePath();
    const std::string path(wide.begin(), wide.end());
    ViewBuffer buffer(kViewWidth, kViewHeight);
    for (auto _ : state) {
        Decoded image;
        DecodeWithLibjpeg(path, image);
        benchmark::DoNotOptimize(buffer.StretchCentre(image));
    }
}

void BM_ControlRepaintAfterLineScroll(benchmark::State& state) {
    HostedControl hosted(kViewWidth, kViewHeight);
    hosted.Control().Load(SamplePath());
    hosted.host->Pump();
    int direction = SB_LINEDOWN;
    for (auto _ : state) {
        SendMessageW(hosted.Window(), WM_VSCROLL, MakeScrollWParam(direction, 0), 0);
        direction = direction == SB_LINEDOWN ? SB_LINEUP : SB_LINEDOWN;
    }
}

void BM_BareViewStretch(benchmark::State& state) {
    const std::wstring wide = SamplePath();
    Decoded image;
    DecodeWithLibjpeg(std::string(wide.begin(), wide.end()), image);
    ViewBuffer buffer(kViewWidth, kViewHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.StretchCentre(image));
}

// Argument 1: zoom 1; argument 4: zoom 1/4.
void BM_ControlPaintAtZoom(benchmark::State& state) {
    HostedControl hosted(kViewWidth, kViewHeight);
    hosted.Control().Load(SamplePath());
    hosted.Control().SetZoomfactor(1.0 / static_cast<double>(state.range(0)));
    hosted.host->Pump();
    for (auto _ : state) {
        hosted.Control().RedrawControl();
        hosted.host->Pump();
    }
}

} // namespace

BENCHMARK(BM_ControlFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ControlRepaintAfterLineScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareViewStretch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlPaintAtZoom)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
