// Opening an aerial image file from a path for its trailers only: a generated 24-megapixel
// JPEG image file with a full trailer chain (image facts, thumbnail, a camera model and a
// 64 x 64 ground-plane mesh), opened with trailers only set so that no loader is attached and
// nothing of the pixel data is read, and its facts and thumbnail read. Beside it, in the same run,
// the bare floor: open, one positioned read of exactly the trailer bytes (from the terminator to
// the end of the file, offset and length known beforehand) into a buffer made once, close.
// Target: opening and reading the trailers within 2 times the bare read, flat over 3,000 opens
// in one process with the default allocator (OpenTrailersOnlyFlat: the mean of the first and of
// the last 500 of 3,000 opens of each side, the sides alternating). BareSizedTrailerRead is the
// same floor for a reader that must learn the file's size to find its tail (open, fstat, one
// positioned read, close).
//
// Run with --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true so that the
// two sides alternate; each side reports its min and median over the repetitions.
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/Image.h"
#include "imagemodel/image/QuorvImage.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

using TrailerQuorvantelInternalOnly::GroundPlaneTrailer;
using TrailerQuorvantelInternalOnly::QuorvTrailer;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr std::int32_t kMeshSide = 64;

// A 64 x 64 mesh of depths rising gently from the top row to the bottom.
std::shared_ptr<GroundPlaneTrailer> MakeMesh() {
    auto mesh = std::make_shared<GroundPlaneTrailer>();
    mesh->numberOfRows = kMeshSide;
    mesh->numberOfColumns = kMeshSide;
    mesh->imageToGroundRatio = 1.0;
    mesh->groundPlaneData = std::make_shared<double[]>(kMeshSide * kMeshSide);
    for (std::int32_t i = 0; i < kMeshSide * kMeshSide; ++i)
        mesh->groundPlaneData[i] = 1000.0 + i / kMeshSide;
    return mesh;
}

// A full-model camera 1200 units up, looking north-east 40 degrees below the horizon.
std::shared_ptr<QuorvTrailer> MakeCamera() {
    auto camera = std::make_shared<QuorvTrailer>();
    camera->location = Location(-1.295, 0.695);
    camera->altitude = 1200.0;
    camera->elevation = 150.0;
    camera->declination = AngleMeasure(0.7);
    camera->bearing = AngleMeasure(0.785);
    camera->focalLength = 85.0;
    camera->focalPlane = XYPair<double>(36.0, 24.0);
    camera->orientation = 3;
    camera->originalColumns = kWidth;
    camera->originalRows = kHeight;
    return camera;
}

// The generated file, written once into a folder of its own and removed at exit.
class AerialImageFile {
public:
    AerialImageFile() {
        if (!folder.IsValid())
            std::abort();
        imagefiletest::ImageFileBuilder builder;
        builder.Pixels(QVTImaging::ImageTypeJPEG, kWidth, kHeight, 90)
            .Add(*imagefiletest::MakeFacts(3, kWidth, kHeight))
            .Add(*imagefiletest::MakeThumbnailTrailer(128, 85))
            .Add(*MakeCamera())
            .Add(*MakeMesh())
            .ShortCap(0, 191, 101);
        builder.WriteTo(folder.Native("photo.kvq"));
        path = folder.Wide("photo.kvq");
        nativePath = folder.Native("photo.kvq");
        chainStart = builder.ChainStart();
        const int descriptor = ::open(nativePath.c_str(), O_RDONLY);
        const off_t end = descriptor >= 0 ? ::lseek(descriptor, 0, SEEK_END) : -1;
        if (descriptor >= 0)
            ::close(descriptor);
        if (end <= static_cast<off_t>(chainStart))
            std::abort();
        trailerBytes = static_cast<std::size_t>(end) - chainStart;
    }

    std::wstring path;
    std::string nativePath;
    std::uint32_t chainStart = 0;
    std::size_t trailerBytes = 0;

private:
    TempFolder folder;
};

const AerialImageFile& File() {
    static const AerialImageFile file;
    return file;
}

// One trailers-only open with its answers read; false when the trailers were not read.
bool OpenOnce(const AerialImageFile& file, LatLonGeoCoordSysInterface& coordSysInterface) {
    QVTImaging::Image image;
    image.SetTrailersOnly(true);
    bool indirect = false;
    // No loader is attached, so the open ends with "not initialised".
    if (image.InitializeFromFileDefault(file.path, coordSysInterface, indirect).Code() !=
            QVTImaging::NotInitialized ||
        image.GetLoader() != nullptr || !image.GetThumbnail())
        return false;
    benchmark::DoNotOptimize(image.GetCreatedTime());
    benchmark::DoNotOptimize(image.GetFormat());
    benchmark::DoNotOptimize(image.GetSize());
    benchmark::DoNotOptimize(image.GetThumbnail()->Bits()[0]);
    return true;
}

// The bare floor: open, one positioned read of the trailer bytes, close.
bool BareReadOnce(const AerialImageFile& file, std::vector<std::uint8_t>& bytes) {
    const int descriptor = ::open(file.nativePath.c_str(), O_RDONLY);
    if (descriptor < 0)
        return false;
    const bool read = ::pread(descriptor, bytes.data(), file.trailerBytes, file.chainStart) ==
                      static_cast<ssize_t>(file.trailerBytes);
    ::close(descriptor);
    benchmark::DoNotOptimize(bytes.data());
    return read;
}

// The same read when the tail's place is not known beforehand: the file's size first, then the
// trailer bytes before its end.
bool BareSizedReadOnce(const AerialImageFile& file, std::vector<std::uint8_t>& bytes) {
    const int descriptor = ::open(file.nativePath.c_str(), O_RDONLY);
    if (descriptor < 0)
        return false;
    struct stat info;
    const bool read = ::fstat(descriptor, &info) == 0 &&
                      static_cast<std::size_t>(info.st_size) >= file.trailerBytes &&
                      ::pread(descriptor, bytes.data(), file.trailerBytes,
                              info.st_size - static_cast<off_t>(file.trailerBytes)) ==
                          static_cast<ssize_t>(file.trailerBytes);
    ::close(descriptor);
    benchmark::DoNotOptimize(bytes.data());
    return read;
}

double Minimum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void OpenTrailersOnly(benchmark::State& state) {
    const AerialImageFile& file = File();
    LatLonGeoCoordSysInterface coordSysInterface;
    for (auto _ : state) {
        if (!OpenOnce(file, coordSysInterface)) {
            state.SkipWithError("trailers not read");
            break;
        }
    }
}
BENCHMARK(OpenTrailersOnly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Minimum);

void BareTrailerRead(benchmark::State& state) {
    const AerialImageFile& file = File();
    std::vector<std::uint8_t> bytes(file.trailerBytes);
    for (auto _ : state) {
        if (!BareReadOnce(file, bytes)) {
            state.SkipWithError("bare read failed");
            break;
        }
    }
    state.counters["trailer_bytes"] = static_cast<double>(file.trailerBytes);
}
BENCHMARK(BareTrailerRead)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Minimum);

void BareSizedTrailerRead(benchmark::State& state) {
    const AerialImageFile& file = File();
    std::vector<std::uint8_t> bytes(file.trailerBytes);
    for (auto _ : state) {
        if (!BareSizedReadOnce(file, bytes)) {
            state.SkipWithError("bare read failed");
            break;
        }
    }
}
BENCHMARK(BareSizedTrailerRead)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Minimum);

// The same file opened as an oblique image: the camera model, and the ground mesh built from
// the depths (the footprint and the resolution the open answers are taken over the mesh).
void OpenObliqueTrailersOnly(benchmark::State& state) {
    const AerialImageFile& file = File();
    LatLonGeoCoordSysInterface coordSysInterface;
    const GeoCoordSys system(1);
    for (auto _ : state) {
        QVTImaging::QuorvImage image(system);
        image.SetTrailersOnly(true);
        bool indirect = false;
        if (image.InitializeFromFileDefault(file.path, coordSysInterface, indirect).Code() !=
                QVTImaging::NotInitialized ||
            (image.GetQuorvImageData().GetFlags() &
             QuorvantelInternalUseOnlyTypes::QuorvImageData::GroundPlaneFlag) == 0) {
            state.SkipWithError("mesh not built");
            break;
        }
        benchmark::DoNotOptimize(image.GetQuorvImageData().GetFootprint());
    }
}
BENCHMARK(OpenObliqueTrailersOnly)->Unit(benchmark::kMicrosecond);

// 3,000 opens of each side in turn, each timed: the mean of the first and of the last 500.
void OpenTrailersOnlyFlat(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kOpens = 3000;
    constexpr int kWindow = 500;
    const AerialImageFile& file = File();
    LatLonGeoCoordSysInterface coordSysInterface;
    std::vector<std::uint8_t> bytes(file.trailerBytes);
    std::vector<double> ours(kOpens);
    std::vector<double> bare(kOpens);
    for (auto _ : state) {
        for (int i = 0; i < kOpens; ++i) {
            const auto start = Clock::now();
            const bool opened = OpenOnce(file, coordSysInterface);
            const auto middle = Clock::now();
            const bool read = BareReadOnce(file, bytes);
            const auto end = Clock::now();
            if (!opened || !read) {
                state.SkipWithError("trailers not read");
                return;
            }
            ours[i] = std::chrono::duration<double, std::micro>(middle - start).count();
            bare[i] = std::chrono::duration<double, std::micro>(end - middle).count();
        }
    }
    auto mean = [](const std::vector<double>& values, int from) {
        return std::accumulate(values.begin() + from, values.begin() + from + kWindow, 0.0) /
               kWindow;
    };
    state.counters["us_ours_first500"] = mean(ours, 0);
    state.counters["us_ours_last500"] = mean(ours, kOpens - kWindow);
    state.counters["us_bare_first500"] = mean(bare, 0);
    state.counters["us_bare_last500"] = mean(bare, kOpens - kWindow);
}
BENCHMARK(OpenTrailersOnlyFlat)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
