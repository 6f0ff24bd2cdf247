// Whole scroll gestures as a person's input sends them through the headless host, on a
// 24-megapixel JPEG sample (6000 x 4000, an ortho view of the sample scene) at zoom 1 in a
// 1920 x 1080 window with the compass and the copyright line shown, each side by side with its
// floor at the control's client size:
// - BM_LineClickAgainstFloor: a click on the vertical bar's arrow (the line step, then
//   SB_ENDSCROLL); 40 rows.
// - BM_PageClickAgainstFloor: a click beside the thumb (the page step, then SB_ENDSCROLL);
//   400 rows.
// - BM_ThumbDragAgainstFloor: the thumb dragged in five steps of 40 rows (SB_THUMBTRACK each,
//   SB_THUMBPOSITION, SB_ENDSCROLL).
// - BM_WheelNotchAgainstFloor: one notch of the wheel over the window (three lines, 120 rows).
// The floor of each step: the pixels that stay moved in place, the uncovered rows and the
// overlays' boxes stretched from decoded pixels. The gestures go down and up by turns. The
// setup checks that both sides show the same picture outside the overlays' boxes after a
// gesture and that the gesture moved the view by the floor's rows.
//
// Target: each gesture's median within 1.5 times its floor's.
#include "support/ControlBench.h"
#include "support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using controlbench::BareWindow;
using controlbench::HostedControl;

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;

const std::wstring& SamplePath() {
    static const std::wstring path = controlbench::WriteLargeSample();
    return path;
}

struct Gesture {
    int rows;  // rows the view moves at each step
    int steps; // steps of one gesture
    // Sends the gesture down (or up) to the host's window and pumps.
    void (*send)(headless::HeadlessHost& host, bool down);
};

void LineClick(headless::HeadlessHost& host, bool down) {
    host.ScrollAction(SB_VERT, down ? SB_LINEDOWN : SB_LINEUP);
}

void PageClick(headless::HeadlessHost& host, bool down) {
    host.ScrollAction(SB_VERT, down ? SB_PAGEDOWN : SB_PAGEUP);
}

constexpr int kDragStep = 40;
constexpr int kDragSteps = 5;

void ThumbDrag(headless::HeadlessHost& host, bool down) {
    const int from = GetScrollPos(host.Child(), SB_VERT);
    std::vector<int> positions;
    for (int step = 1; step <= kDragSteps; ++step)
        positions.push_back(from + (down ? step : -step) * kDragStep);
    host.DragThumb(SB_VERT, positions);
}

const POINT kWheelPoint{kViewWidth / 2, kViewHeight / 2};

void WheelNotch(headless::HeadlessHost& host, bool down) {
    host.Wheel(down ? -WHEEL_DELTA : WHEEL_DELTA, kWheelPoint);
}

void RunGesture(benchmark::State& state, const Gesture& gesture) {
    HostedControl hosted(kViewWidth, kViewHeight);
    hosted.Control().Load(SamplePath());
    hosted.host->Pump();
    hosted.host->Click(kWheelPoint); // the wheel goes to the window with the focus
    const HWND window = hosted.Window();
    const RECT client = controlbench::ClientRectangle(window);
    const std::vector<RECT> boxes = controlbench::OverlayBoxes(hosted.Control());
    BareWindow bare(SamplePath(), client.right, client.bottom);
    const auto floor = [&](bool down) {
        for (int step = 0; step < gesture.steps; ++step)
            bare.ScrollRows(down ? gesture.rows : -gesture.rows, boxes);
    };

    const int before = GetScrollPos(window, SB_VERT);
    gesture.send(*hosted.host, true);
    floor(true);
    const long differences =
        controlbench::CountDifferences(window, bare.buffer, client.right, client.bottom, boxes);
    const int moved = GetScrollPos(window, SB_VERT) - before;
    gesture.send(*hosted.host, false);
    floor(false);
    if (moved != gesture.rows * gesture.steps || differences != 0) {
        state.SkipWithError(("the floor differs: moved " + std::to_string(moved) + ", " +
                             std::to_string(differences) + " pixels differ")
                                .c_str());
        return;
    }

    bool down = true;
    bool floorDown = true;
    sidebyside::Run(
        state, "floor",
        [&] {
            floor(floorDown);
            floorDown = !floorDown;
        },
        "control",
        [&] {
            gesture.send(*hosted.host, down);
            down = !down;
        });
}

void BM_LineClickAgainstFloor(benchmark::State& state) {
    RunGesture(state, Gesture{40, 1, LineClick});
}

void BM_PageClickAgainstFloor(benchmark::State& state) {
    RunGesture(state, Gesture{400, 1, PageClick});
}

void BM_ThumbDragAgainstFloor(benchmark::State& state) {
    RunGesture(state, Gesture{kDragStep, kDragSteps, ThumbDrag});
}

void BM_WheelNotchAgainstFloor(benchmark::State& state) {
    RunGesture(state, Gesture{120, 1, WheelNotch});
}

} // namespace

BENCHMARK(BM_LineClickAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PageClickAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_ThumbDragAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_WheelNotchAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(200);
