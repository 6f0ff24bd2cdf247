// Tiled images whose header declares a hostile size, driven through the control as a container
// drives it, side by side with the 400 x 300 tiled sample as written (its four tiles there):
//
// - BM_LoadMillionTileGrid: Load, then Unload, of the sample whose image facts declare
//   16,318,608 x 4,096 pixels (a grid of 1,019,920 tiles, just under the grid's cap) against the
//   same calls on the sample. Target: within 2x.
// - BM_MissingTilesRun: the whole run of a user over that grid at zoom 0.01, where every tile
//   in view is missing (load and paint, zoom, scroll and pan, extract the view, measure a
//   distance, unload) against the same run on the sample with its tiles. Target: within 2x.
//
// Each reports the best and median time of both sides and their ratios (sides alternate on
// every iteration, so that the machine's load hits both alike).
#include "support/ControlBench.h"
#include "support/SideBySide.h"
#include "control/tools/ToolTable.h"
#include "tests/support/DispatchClient.h"
#include "tests/support/TileTestImages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using test_support::Call;

constexpr DISPID ToolId = 5;
constexpr DISPID ZoomfactorId = 6;
constexpr DISPID LoadId = 8;
constexpr DISPID UnloadId = 12;

struct Samples {
    std::wstring sample; // the tiled sample, its tiles there
    std::wstring grid;   // the same files, the image facts declaring a million-tile grid
};

std::wstring WriteTiledSample() {
    sampleimages::SampleRequest spec;
    spec.name = L"tiled";
    spec.storage = sampleimages::Storage::Tiled;
    return controlbench::WriteSampleInNewFolder(spec).imagePath;
}

const Samples& TheSamples() {
    static const Samples samples = [] {
        Samples written{WriteTiledSample(), WriteTiledSample()};
        const std::string grid(written.grid.begin(), written.grid.end());
        if (!tiletest::ChangeDeclaredSize(grid, 400, 300, 16318608, 4096))
            std::fprintf(stderr, "cannot change the declared size\n");
        return written;
    }();
    return samples;
}

class Viewer {
public:
    Viewer() : hosted(480, 360) {}

    bool Load(const std::wstring& path) {
        ScopedVariant result;
        const HRESULT called = Call(hosted.dispatch, LoadId, {ScopedVariant::Text(path)}, &result);
        hosted.host->Pump();
        return called == S_OK && result.vt == VT_I4 && result.lVal == 0;
    }
    void Unload() {
        Call(hosted.dispatch, UnloadId);
        hosted.host->Pump();
    }
    void Put(DISPID id, ScopedVariant value) {
        test_support::Put(hosted.dispatch, id, std::move(value));
        hosted.host->Pump();
    }
    headless::HeadlessHost& Host() { return *hosted.host; }

private:
    controlbench::HostedControl hosted;
};

void LoadAndUnload(Viewer& viewer, const std::wstring& path, benchmark::State& state) {
    if (!viewer.Load(path))
        state.SkipWithError("the load failed");
    viewer.Unload();
}

// What a user does with an image, through the control.
void WholeRun(Viewer& viewer, const std::wstring& path) {
    namespace Tool = UITypes::ToolNumber;
    headless::HeadlessHost& host = viewer.Host();
    viewer.Load(path); // and the first paint
    viewer.Put(ZoomfactorId, ScopedVariant::R8(0.01));
    host.ScrollAction(SB_HORZ, SB_LINEDOWN);
    host.ScrollAction(SB_HORZ, SB_PAGEDOWN);
    host.ScrollAction(SB_VERT, SB_LINEDOWN);
    viewer.Put(ToolId, ScopedVariant::I4(Tool::Pan));
    host.Drag({300, 200}, {200, 150}, 4);
    viewer.Put(ToolId, ScopedVariant::I4(Tool::Extract));
    host.Advance(2000);
    host.Click({240, 180}); // a double-click extracts the view
    host.Click({240, 180});
    viewer.Put(ToolId, ScopedVariant::I4(Tool::Distance));
    host.Advance(2000);
    host.Drag({100, 100}, {380, 260}, 4);
    host.Pump();
    viewer.Unload();
}

void BM_LoadMillionTileGrid(benchmark::State& state) {
    const Samples& samples = TheSamples();
    Viewer viewer;
    sidebyside::Run(
        state, "sample", [&] { LoadAndUnload(viewer, samples.sample, state); }, "grid",
        [&] { LoadAndUnload(viewer, samples.grid, state); });
}

void BM_MissingTilesRun(benchmark::State& state) {
    const Samples& samples = TheSamples();
    Viewer viewer;
    sidebyside::Run(
        state, "sample", [&] { WholeRun(viewer, samples.sample); }, "missing",
        [&] { WholeRun(viewer, samples.grid); });
}

} // namespace

BENCHMARK(BM_LoadMillionTileGrid)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MissingTilesRun)->Unit(benchmark::kMillisecond)->Iterations(10);
