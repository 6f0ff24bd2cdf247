// Speed of the oblique camera model: every pixel of a 1920 x 1080 grid converted to ground,
// and every ground point back to its pixel, for each camera kind (single tilt, nadir, full
// model with lens distortion), the full model both on flat ground and over a 64 x 64
// ground-plane mesh. Beside them, in the same run, as many GeoCoordSys direct moves by east
// and north offsets (MoveByOffsets, the geodesy the full model ends in) over the same ground
// offsets. Targets: a flat full-model pixel-to-ground conversion within 3 direct moves, over
// the mesh within 10.
//
// Run with --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true so that the
// sides alternate; compare the items_per_second figures.
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

using QuorvantelInternalUseOnlyTypes::QuorvImageData;

constexpr double Degree = std::numbers::pi / 180.0;
constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr std::uint32_t MeshSide = 64;
const Location CameraLocation(-93.0 * Degree, 45.0 * Degree);

enum Camera { SingleTilt, Nadir, FullFlat, FullMesh, CameraCount };

QuorvImageData MakeCamera(std::uint32_t flags, double bearing, double tilt, double roll) {
    QuorvImageData data{GeoCoordSys(1)};
    data.SetFlags(flags);
    data.SetImageSize(XYPair<double>(Width, Height));
    data.SetFocalLength(50.0);
    data.SetFocalPlaneSize(XYPair<double>(36.0, 20.25));
    data.SetCameraLocation(CameraLocation);
    data.SetAltitude(LengthMeasure(LengthMetre, 1200.0));
    const AngleMeasure r(roll * Degree), t(tilt * Degree), b(bearing * Degree);
    data.SetAngles(&r, &t, &b);
    return data;
}

// A rolling terrain of +-40 m under a 64 x 64 grid over the image.
void BuildMesh(QuorvImageData& data) {
    TrailerQuorvantelInternalOnly::GroundPlaneTrailer trailer;
    trailer.numberOfRows = MeshSide;
    trailer.numberOfColumns = MeshSide;
    trailer.imageToGroundRatio = 1.0;
    trailer.groundPlaneData.reset(new double[MeshSide * MeshSide]);
    for (std::uint32_t r = 0; r < MeshSide; ++r)
        for (std::uint32_t c = 0; c < MeshSide; ++c)
            trailer.groundPlaneData[r * MeshSide + c] =
                data.GetAltitude() - 40.0 * std::sin(r * 0.2) * std::cos(c * 0.15);
    if (!trailer.ApplyToGroundPlane(data.GetGroundPlane()).IsSuccess() ||
        !data.BuildGroundPlaneMesh().IsSuccess())
        std::abort();
}

QuorvImageData MakeCamera(Camera camera) {
    switch (camera) {
    case SingleTilt:
        return MakeCamera(1, 30.0, 40.0, 1.0);
    case Nadir:
        return MakeCamera(2, 30.0, 35.0, 1.0);
    default:
        break;
    }
    QuorvImageData full = MakeCamera(3 | QuorvImageData::DistortionFlag, 30.0, -50.0, 0.0);
    full.SetDistortion(1e-9, 0.0, 0.0);
    full.SetPrincipalPoint(XYPair<double>(0.002, -0.001));
    if (camera == FullMesh)
        BuildMesh(full);
    return full;
}

// Each camera with the ground points of every pixel, made once.
struct Scene {
    std::vector<QuorvImageData> cameras;
    std::vector<std::vector<Location>> ground;
    // East and north offsets of the flat full model's ground points from the camera.
    std::vector<std::pair<double, double>> offsets;

    Scene() {
        for (int c = 0; c < CameraCount; ++c) {
            cameras.push_back(MakeCamera(static_cast<Camera>(c)));
            std::vector<Location> points;
            points.reserve(std::size_t{Width} * Height);
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    points.push_back(cameras.back().PixelToGround(XYPair<double>(x, y)));
            ground.push_back(std::move(points));
        }
        const GeoCoordSys& system = cameras[FullFlat].GetCoordSys();
        for (const Location& point : ground[FullFlat]) {
            LengthMeasure east, north;
            system.GetOffsets(CameraLocation, point, east, north, false);
            offsets.emplace_back(east.Get(LengthMetre), north.Get(LengthMetre));
        }
    }
};

const Scene& TheScene() {
    static const Scene scene;
    return scene;
}

void PixelToGround(benchmark::State& state) {
    const Scene& scene = TheScene();
    const QuorvImageData& camera = scene.cameras[state.range(0)];
    for (auto _ : state) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                benchmark::DoNotOptimize(camera.PixelToGround(XYPair<double>(x, y)));
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void GroundToPixel(benchmark::State& state) {
    const Scene& scene = TheScene();
    const QuorvImageData& camera = scene.cameras[state.range(0)];
    const std::vector<Location>& ground = scene.ground[state.range(0)];
    for (auto _ : state) {
        for (const Location& point : ground)
            benchmark::DoNotOptimize(camera.GroundToPixel(point));
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void DirectMove(benchmark::State& state) {
    const Scene& scene = TheScene();
    const GeoCoordSys& system = scene.cameras[FullFlat].GetCoordSys();
    for (auto _ : state) {
        for (const auto& [east, north] : scene.offsets)
            benchmark::DoNotOptimize(system.MoveByOffsets(CameraLocation,
                                                          LengthMeasure(LengthMetre, east),
                                                          LengthMeasure(LengthMetre, north)));
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void CameraArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("camera");
    for (int c = 0; c < CameraCount; ++c)
        benchmark->Arg(c);
    benchmark->Unit(benchmark::kMillisecond);
}

} // namespace

// camera: 0 single tilt, 1 nadir, 2 full model on flat ground, 3 full model over the mesh.
BENCHMARK(PixelToGround)->Apply(CameraArguments);
BENCHMARK(GroundToPixel)->Apply(CameraArguments);
BENCHMARK(DirectMove)->Unit(benchmark::kMillisecond);
