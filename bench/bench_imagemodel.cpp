// Opening an aerial image file from a path for its trailers only: a generated 24-megapixel
// JPEG image file with a full trailer chain (image facts, thumbnail, a camera model and a
// 64 x 64 ground-plane mesh), opened with trailers only set so that no loader is attached and
// nothing of the pixel data is read, and its facts and thumbnail read. Beside it, in the same run,
// a bare file read of the same trailer bytes (from the terminator to the end of the file) into
// memory. Target: opening and reading the trailers within 2 times the bare read.
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true so that the
// two sides alternate.
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/image/Image.h"
#include "imagemodel/trailers/GroundPlaneTrailer.h"
#include "imagemodel/trailers/QuorvTrailer.h"
#include "tests/support/ImageFileBuilder.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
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
    }

    std::wstring path;
    std::string nativePath;
    std::uint32_t chainStart = 0;

private:
    TempFolder folder;
};

const AerialImageFile& File() {
    static const AerialImageFile file;
    return file;
}

void OpenTrailersOnly(benchmark::State& state) {
    const AerialImageFile& file = File();
    LatLonGeoCoordSysInterface coordSysInterface;
    for (auto _ : state) {
        QVTImaging::Image image;
        image.SetTrailersOnly(true);
        bool indirect = false;
        // No loader is attached, so the open ends with "not initialised".
        if (image.InitializeFromFileDefault(file.path, coordSysInterface, indirect).Code() !=
                QVTImaging::NotInitialized ||
            image.GetLoader() != nullptr || !image.GetThumbnail()) {
            state.SkipWithError("trailers not read");
            break;
        }
        benchmark::DoNotOptimize(image.GetCreatedTime());
        benchmark::DoNotOptimize(image.GetFormat());
        benchmark::DoNotOptimize(image.GetSize());
        benchmark::DoNotOptimize(image.GetThumbnail()->Bits()[0]);
    }
}
BENCHMARK(OpenTrailersOnly)->Unit(benchmark::kMicrosecond);

void BareTrailerRead(benchmark::State& state) {
    const AerialImageFile& file = File();
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        const int descriptor = ::open(file.nativePath.c_str(), O_RDONLY);
        const off_t end = ::lseek(descriptor, 0, SEEK_END);
        const std::size_t length = static_cast<std::size_t>(end) - file.chainStart;
        bytes.resize(length);
        const bool read = ::lseek(descriptor, file.chainStart, SEEK_SET) >= 0 &&
                          ::read(descriptor, bytes.data(), length) == static_cast<ssize_t>(length);
        ::close(descriptor);
        if (!read) {
            state.SkipWithError("bare read failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BareTrailerRead)->Unit(benchmark::kMicrosecond);

} // namespace
