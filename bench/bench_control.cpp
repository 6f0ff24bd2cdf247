// The control's main road against the bare work, on a 24-megapixel JPEG sample (6000 x 4000, an
// ortho view of the sample scene) in a 1920 x 1080 window:
// - BM_ControlFirstPaint: Load of the file and the first paint of the window.
//   BM_BareFirstPaint: open the file, decode its pixels with libjpeg at zoom 1 (whole), one
//   StretchDIBits of the view into a buffer.
// - BM_LineScrollAgainstFloor: a line down or up on the vertical bar (40 pixels), painted inside
//   the scroll, side by side with its floor: the window's pixels that stay moved by 40 rows in
//   place, the 40-row strip and the compass's and the copyright line's rectangles stretched from
//   decoded pixels. The step alone, without its SB_ENDSCROLL: bench_gestures times whole
//   gestures.
// - BM_PaintAtZoomAgainstStretch/1 and /4: a redraw and its paint at zoom 1 and at zoom 0.25
//   (the whole image nearly fits), side by side with one StretchDIBits of the view from decoded
//   pixels at that zoom (at 0.25 the image's 1500 x 1000 pixels, the rest filled white).
// The floors are at the control's client size, the overlays' boxes where the control draws them.
#include "support/ControlBench.h"
#include "support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using controlbench::BareWindow;
using controlbench::Decoded;
using controlbench::DecodeWithLibjpeg;
using controlbench::HostedControl;
using controlbench::ViewBuffer;

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

// The sample, written once per run into a temporary folder.
const std::wstring& SamplePath() {
    static const std::wstring path = controlbench::WriteLargeSample();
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

constexpr int kLine = 40;

void BM_LineScrollAgainstFloor(benchmark::State& state) {
    HostedControl hosted(kViewWidth, kViewHeight);
    hosted.Control().Load(SamplePath());
    hosted.host->Pump();
    const RECT client = controlbench::ClientRectangle(hosted.Window());
    const std::vector<RECT> boxes = controlbench::OverlayBoxes(hosted.Control());
    BareWindow bare(SamplePath(), client.right, client.bottom);
    bool down = true;
    bool bareDown = true;
    sidebyside::Run(
        state, "floor",
        [&] {
            bare.ScrollRows(bareDown ? kLine : -kLine, boxes);
            bareDown = !bareDown;
        },
        "control",
        [&] {
            SendMessageW(hosted.Window(), WM_VSCROLL,
                         MakeScrollWParam(down ? SB_LINEDOWN : SB_LINEUP, 0), 0);
            down = !down;
        });
}

// Argument 1: zoom 1; argument 4: zoom 1/4. The setup checks that both sides draw the same
// picture (the control's overlays off for the check).
void BM_PaintAtZoomAgainstStretch(benchmark::State& state) {
    const int divisor = static_cast<int>(state.range(0));
    HostedControl hosted(kViewWidth, kViewHeight);
    hosted.Control().Load(SamplePath());
    hosted.Control().SetZoomfactor(1.0 / divisor);
    hosted.host->Pump();
    const RECT client = controlbench::ClientRectangle(hosted.Window());
    BareWindow bare(SamplePath(), client.right, client.bottom);
    const int width = bare.image.info.bmiHeader.biWidth / divisor;
    const int height = bare.image.info.bmiHeader.biHeight / divisor;
    const XYPair<int> corner(std::max(0, (client.right - width) / 2),
                             std::max(0, (client.bottom - height) / 2));
    // The image pixel at the view's top-left corner (left of and above the image when it fits).
    const XYPair<int> origin((std::max(0, width - client.right) / 2 - corner.x) * divisor,
                             (std::max(0, height - client.bottom) / 2 - corner.y) * divisor);
    const RECT shown{corner.x, corner.y, std::min<int>(client.right, corner.x + width),
                     std::min<int>(client.bottom, corner.y + height)};
    const auto stretch = [&] {
        if (divisor != 1)
            bare.buffer.FillWhiteAround(shown);
        benchmark::DoNotOptimize(bare.buffer.Stretch(bare.image, shown, origin, divisor));
    };
    if (!controlbench::SamePictureWithoutOverlays(hosted, bare.buffer, stretch)) {
        state.SkipWithError("the stretch does not draw the control's picture");
        return;
    }
    sidebyside::Run(state, "stretch", stretch, "control", [&] {
        hosted.Control().RedrawControl();
        hosted.host->Pump();
    });
}

} // namespace

BENCHMARK(BM_ControlFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LineScrollAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PaintAtZoomAgainstStretch)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
