// A 1920 x 1080 view of a tiled copy (256 x 256 JPEG tiles in a level folder) of a generated
// 24-megapixel image, against decoding the whole 6000 x 4000 JPEG file with the JPEG module's
// whole-image decoder. Every tiled view uses a new loader (no tile cached) unless its name
// says otherwise; the files are written once into a temporary folder.
#include "imaging/core/BitmapRegion.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/jpeg/JPEGDecoder.h"
#include "imaging/jpeg/JPEGEncoder.h"
#include "imaging/tiled/TiledImageLoader.h"

#include "foundation/io/QuorMemory.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace QVTImaging;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr int kLevel = 0;
constexpr unsigned int kQuality = 90;

// A bottom-up 24-bit bitmap with smooth shapes and fine noise, a stand-in for a photograph.
ImageBitmap MakeSource() {
    ImageBitmap made;
    if (!made.Create(kWidth, kHeight, 1).IsSuccess())
        std::abort();
    std::uint32_t noise = 12345;
    for (int row = 0; row < kHeight; ++row) {
        BYTE* pixel = made.PixelAddress(row, 0);
        for (int column = 0; column < kWidth; ++column, pixel += 3) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 28) - 8;
            const double shade = 100 * std::sin(column * 0.01) * std::cos(row * 0.013);
            pixel[0] = static_cast<BYTE>(std::clamp(128 + shade + grain, 0.0, 255.0));
            pixel[1] = static_cast<BYTE>(std::clamp(column * 255.0 / kWidth + grain, 0.0, 255.0));
            pixel[2] = static_cast<BYTE>(std::clamp(row * 255.0 / kHeight - grain, 0.0, 255.0));
        }
    }
    return made;
}

void WriteJpeg(const ImageBitmap& bitmap, const std::filesystem::path& path) {
    QuorIO::QuorMemory stream;
    if (!QVTJPEG::SaveImage(stream, bitmap.GetBitmapInfo(), bitmap.Buffer(), kQuality).IsSuccess())
        std::abort();
    std::uint32_t size = 0;
    if (!stream.GetSize(size).IsSuccess())
        std::abort();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.GetData()), size);
}

// The whole image and its tiles "<level>/<column>-<row>.jpg" in a temporary folder, made once
// and removed at exit.
struct Files {
    std::filesystem::path root;
    std::wstring wholeImage;
    std::wstring tiledImage; // the path the tile names are built from

    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "benchtiles-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        const ImageBitmap source = MakeSource();
        WriteJpeg(source, root / "whole.jpg");
        for (int column = 0; column * 256 < kWidth; ++column)
            for (int row = 0; row * 256 < kHeight; ++row)
                WriteTile(source, column, row);
        wholeImage = Wide(root / "whole.jpg");
        tiledImage = Wide(root / "photo.KVO");
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void WriteTile(const ImageBitmap& source, int column, int row) const {
        const int w = std::min(256, kWidth - 256 * column);
        const int h = std::min(256, kHeight - 256 * row);
        const double x0 = 256.0 * column;
        const double y0 = 256.0 * row;
        ImageBitmap tile;
        if (!tile.Create(w, h, 1).IsSuccess() ||
            !CopyBitmapAtOrigin(
                 source,
                 ImageRectangle(XYBox<XYPair<double>>(XYPair<double>(x0, y0),
                                                      XYPair<double>(x0 + w - 1, y0 + h - 1))),
                 tile)
                 .IsSuccess())
            std::abort();
        WriteJpeg(tile, root / std::to_string(kLevel) /
                            (std::to_string(column) + "-" + std::to_string(row) + ".jpg"));
    }

    static std::wstring Wide(const std::filesystem::path& path) {
        const std::string text = path.string();
        return std::wstring(text.begin(), text.end());
    }
};

Files& TestFiles() {
    static Files files;
    return files;
}

std::size_t DecodeWholeImage() {
    std::shared_ptr<BITMAPINFO> header;
    PixelBuffer bits;
    if (!QVTJPEG::LoadFromFile(TestFiles().wholeImage, header, bits).IsSuccess())
        std::abort();
    return bits.size();
}

ImageRectangle View(double x, double y) {
    return ImageRectangle(XYBox<XYPair<double>>(XYPair<double>(x, y),
                                                XYPair<double>(x + kViewWidth, y + kViewHeight)));
}

std::unique_ptr<TiledImageLoader> NewTiledLoader() {
    auto loader =
        std::make_unique<TiledImageLoader>(ImageTypeJPEG, XYPair<unsigned int>(kWidth, kHeight));
    loader->SetLevel(kLevel);
    if (!loader->SetFileName(TestFiles().tiledImage).IsSuccess())
        std::abort();
    return loader;
}

// Loads the view's tiles and takes their records, as the drawing does.
std::size_t LoadView(TiledImageLoader& loader, const ImageRectangle& view) {
    if (!loader.LoadRegion(view, ImageResolution()).IsSuccess())
        std::abort();
    std::vector<ImageTile> records;
    if (!loader.GetTiles(records))
        std::abort();
    return records.size();
}

void BM_WholeImageDecode(benchmark::State& state) {
    TestFiles();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeWholeImage());
}

// A view whose corner lies on a tile corner (8 x 5 tiles) or inside a tile (9 x 6 tiles).
void BM_TiledView(benchmark::State& state) {
    TestFiles();
    const ImageRectangle view = View(state.range(0), state.range(1));
    std::size_t tiles = 0;
    for (auto _ : state) {
        auto loader = NewTiledLoader();
        tiles = LoadView(*loader, view);
    }
    state.counters["tiles"] = static_cast<double>(tiles);
}

// Seconds of processor time the process has used, user and system, on every thread.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The whole image through a new loader, as an image's open loads it before its first paint:
// all 384 tiles. "cores" is the process's processor time over the wall time.
void BM_TiledWholeImage(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    TestFiles();
    double cpu = 0.0;
    double wall = 0.0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuSeconds();
        const auto start = Clock::now();
        auto loader = NewTiledLoader();
        if (!loader->LoadImage().IsSuccess())
            std::abort();
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        cpu += ProcessCpuSeconds() - cpuStart;
    }
    state.counters["cores"] = wall > 0.0 ? cpu / wall : 0.0;
}

// The same view composed into one bitmap.
void BM_TiledViewComposite(benchmark::State& state) {
    TestFiles();
    const ImageRectangle view = View(2000, 1500);
    for (auto _ : state) {
        auto loader = NewTiledLoader();
        LoadView(*loader, view);
        ImageBitmap bitmap;
        ImageRectangle rectangle;
        XYPair<int> offset;
        ImageResolution resolution;
        if (!loader->GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess())
            std::abort();
        benchmark::DoNotOptimize(bitmap.Bits());
    }
}

// A view that jumps between two distant parts of the image with one on-demand loader, as a
// user paging through the image: every view decodes all its tiles anew, into memory that the
// tiles released by the view before it gave back.
void BM_TiledViewPaged(benchmark::State& state) {
    TestFiles();
    auto loader = NewTiledLoader();
    loader->SetOnDemand(true);
    const ImageRectangle views[] = {View(100, 100), View(3500, 2500)};
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadView(*loader, views[++step % 2]));
}

// A view scrolled by a few pixels over tiles already in the cache.
void BM_TiledViewCached(benchmark::State& state) {
    TestFiles();
    auto loader = NewTiledLoader();
    LoadView(*loader, View(2000, 1500));
    int step = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadView(*loader, View(2000 + (++step % 8), 1500)));
}

// The whole-image decode and a view of new tiles, alternating on every iteration so that load
// changes hit both alike.
void BM_SideBySide(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    TestFiles();
    const ImageRectangle view = View(state.range(0), state.range(1));
    double best[2] = {1e300, 1e300};
    double total[2] = {0, 0};
    int round = 0;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (round + turn) % 2;
            const auto start = Clock::now();
            if (side == 0) {
                benchmark::DoNotOptimize(DecodeWholeImage());
            } else {
                auto loader = NewTiledLoader();
                benchmark::DoNotOptimize(LoadView(*loader, view));
            }
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            best[side] = std::min(best[side], ms);
            total[side] += ms;
        }
        ++round;
    }
    state.counters["ms_best_whole"] = best[0];
    state.counters["ms_best_view"] = best[1];
    state.counters["view_over_whole_best"] = best[1] / best[0];
    state.counters["view_over_whole_total"] = total[1] / total[0];
}

} // namespace

BENCHMARK(BM_WholeImageDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledView)->Args({0, 0})->Args({2000, 1500})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledWholeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledViewComposite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledViewPaged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledViewCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SideBySide)
    ->Args({0, 0})
    ->Args({2000, 1500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
