// The control's main road against the bare work, on a 24-megapixel JPEG sample (6000 x 4000, an
// ortho view of the sample scene) in a 1920 x 1080 window:
// - BM_ControlFirstPaint: Load of the file and the first paint of the window.
//   BM_BareFirstPaint: open the file, decode its pixels with libjpeg at zoom 1 (whole), one
//   StretchDIBits of the view into a buffer.
// - BM_LineScrollAgainstFloor: a line down or up on the vertical bar (40 pixels), painted inside
//   the scroll, side by side with its floor: the window's pixels that stay moved by 40 rows in
//   place, the 40-row strip and the compass's and the copyright line's rectangles stretched from
//   decoded pixels.
// - BM_PaintAtZoomAgainstStretch/1 and /4: a redraw and its paint at zoom 1 and at zoom 0.25
//   (the whole image nearly fits), side by side with one StretchDIBits of the view from decoded
//   pixels at that zoom (at 0.25 the image's 1500 x 1000 pixels, the rest filled white).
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

// The rectangles the overlays take at the top right (the compass) and the bottom right (the
// copyright line) of the view.
constexpr RECT kCompassBox{kViewWidth - 100, 0, kViewWidth, 100};
constexpr RECT kCopyrightBox{kViewWidth - 320, kViewHeight - 22, kViewWidth, kViewHeight};
constexpr int kLine = 40;

// Decoded pixels shown at zoom 1 in a view buffer, as a window shows them.
class BareWindow {
public:
    BareWindow() : buffer(kViewWidth, kViewHeight) {
        const std::wstring wide = SamplePath();
        DecodeWithLibjpeg(std::string(wide.begin(), wide.end()), image);
        origin = XYPair<int>((image.info.bmiHeader.biWidth - kViewWidth) / 2,
                             (image.info.bmiHeader.biHeight - kViewHeight) / 2);
        (void)buffer.Stretch(image, RECT{0, 0, kViewWidth, kViewHeight}, origin, 1);
    }

    // The pixels that stay move by a line, then the uncovered rows and the overlays'
    // rectangles are stretched from the image.
    void LineScroll(bool down) {
        const int dy = down ? -kLine : kLine;
        origin.y -= dy;
        buffer.MoveRows(dy);
        const RECT strip = down ? RECT{0, kViewHeight - kLine, kViewWidth, kViewHeight}
                                : RECT{0, 0, kViewWidth, kLine};
        for (const RECT& part : {strip, kCompassBox, kCopyrightBox})
            benchmark::DoNotOptimize(buffer.Stretch(image, part, origin, 1));
    }

    Decoded image;
    ViewBuffer buffer;
    XYPair<int> origin;
};

void BM_LineScrollAgainstFloor(benchmark::State& state) {
    HostedControl hosted(kViewWidth, kViewHeight);
    hosted.Control().Load(SamplePath());
    hosted.host->Pump();
    BareWindow bare;
    bool down = true;
    bool bareDown = true;
    sidebyside::Run(
        state, "floor",
        [&] {
            bare.LineScroll(bareDown);
            bareDown = !bareDown;
        },
        "control",
        [&] {
            SendMessageW(hosted.Window(), WM_VSCROLL,
                         MakeScrollWParam(down ? SB_LINEDOWN : SB_LINEUP, 0), 0);
            down = !down;
        });
}

// Argument 1: zoom 1; argument 4: zoom 1/4.
void BM_PaintAtZoomAgainstStretch(benchmark::State& state) {
    const int divisor = static_cast<int>(state.range(0));
    HostedControl hosted(kViewWidth, kViewHeight);
    hosted.Control().Load(SamplePath());
    hosted.Control().SetZoomfactor(1.0 / divisor);
    hosted.host->Pump();
    BareWindow bare;
    const int width = bare.image.info.bmiHeader.biWidth / divisor;
    const int height = bare.image.info.bmiHeader.biHeight / divisor;
    const XYPair<int> corner(std::max(0, (kViewWidth - width) / 2),
                             std::max(0, (kViewHeight - height) / 2));
    const XYPair<int> origin(std::max(0, width - kViewWidth) / 2 * divisor,
                             std::max(0, height - kViewHeight) / 2 * divisor);
    const RECT shown{corner.x, corner.y, std::min(kViewWidth, corner.x + width),
                     std::min(kViewHeight, corner.y + height)};
    sidebyside::Run(
        state, "stretch",
        [&] {
            if (divisor != 1)
                bare.buffer.FillWhiteAround(shown);
            benchmark::DoNotOptimize(bare.buffer.Stretch(bare.image, shown, origin, divisor));
        },
        "control",
        [&] {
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
