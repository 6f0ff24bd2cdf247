// Speed of the sample images: rendering the ground scene through each camera kind and the
// ortho georeference (pixels per second, two model conversions per box and pixel for the
// cameras), and opening a written sample as the system does (trailer chain and whole JPEG
// decode, 400 x 300 pixels).
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/Image.h"
#include "imaging/loaders/ImageLoaderFactory.h"
#include "tests/support/TempFolder.h"
#include "tools/samples/SampleImages.h"
#include "tools/samples/SampleRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using namespace sampleimages;

constexpr std::uint32_t Width = 400;
constexpr std::uint32_t Height = 300;

// Maps the benchmark argument to a camera setup: kind 1 is tilted 45 degrees, kind 2 is tilted 3
// degrees, and any other kind is tilted -45 degrees. Only kind 3 gets distortion, with k1 = 2e-7.
CameraSetup Camera(int kind) {
    CameraSetup camera;
    camera.kind = static_cast<QuorvantelInternalUseOnlyTypes::CameraModelKind>(kind);
    camera.tilt = kind == 1 ? 45.0 : kind == 2 ? 3.0 : -45.0;
    camera.distortion = kind == 3;
    camera.k1 = kind == 3 ? 2e-7 : 0.0;
    return camera;
}

// DenseRange(1, 3) runs kinds 1, 2 and 3. The model is built once outside the loop, so only the
// render into a new bitmap is timed.
void BM_RenderCamera(benchmark::State& state) {
    const GroundScene scene(StandardOrigin());
    const auto camera =
        BuildCameraModel(Camera(static_cast<int>(state.range(0))), Width, Height, scene);
    for (auto _ : state) {
        QVTImaging::ImageBitmap bitmap;
        if (!RenderOblique(camera, scene, bitmap).IsSuccess())
            state.SkipWithError("render");
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    // Each iteration renders 400 x 300 = 120,000 pixels, so the reported rate is pixels per
    // second.
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_RenderCamera)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_RenderOrtho(benchmark::State& state) {
    const GroundScene scene(StandardOrigin());
    const auto ortho = BuildOrthoModel(OrthoSetup(), Width, Height, scene);
    for (auto _ : state) {
        QVTImaging::ImageBitmap bitmap;
        if (!RenderOrtho(ortho, scene, bitmap).IsSuccess())
            state.SkipWithError("render");
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_RenderOrtho)->Unit(benchmark::kMillisecond);

void BM_OpenDirectSample(benchmark::State& state) {
    // The JPEG loader is registered before the sample is written and opened, so the open can
    // decode it.
    QVTImaging::RegisterJPEGImageLoader();
    TempFolder folder;
    SampleRequest request;
    request.name = L"bench";
    request.model = Camera(1);
    SampleResult sample;
    // The sample is written once, before timing starts; if writing fails, the benchmark is skipped
    // without running the loop.
    if (!WriteSample(request, folder.Wide(""), sample).IsSuccess()) {
        state.SkipWithError("write");
        return;
    }
    LatLonGeoCoordSysInterface coordSys;
    for (auto _ : state) {
        // A new Image on every iteration means each open goes through the whole file again.
        QVTImaging::Image image;
        bool indirect = false;
        if (!image.InitializeFromFile(sample.imagePath, coordSys, 0, indirect).IsSuccess())
            state.SkipWithError("open");
    }
    // One item per open, so the rate is opens per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenDirectSample)->Unit(benchmark::kMillisecond);

} // namespace
