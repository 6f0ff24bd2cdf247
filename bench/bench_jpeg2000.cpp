// JPEG 2000 decoding through the module, side by side with OpenJPEG called directly for the
// same work, on an 8192 by 8192 JP2 made once by OpenJPEG (tiled 1024 by 1024, and untiled),
// on one thread and on all the machine's cores (the module's decoder thread count, OpenJPEG's
// opj_codec_set_threads):
//  - the reader: a 1920 by 1080 region at full resolution, and the whole image at 1/8;
//  - the loader (tiled file): its first region in the default mode (the one-layer rendering
//    of the whole image, then the region's blocks with all layers), its whole-image load at
//    full resolution (an image's open), and the whole image at 1/8 in on-demand mode.
// Both sides open the file and read its header inside their timing, and the side that goes
// first turns every iteration. The timed figure is the module's; the counters give each side's
// best and median time and peak memory, and the ratios module / OpenJPEG.
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/DecoderThreads.h"
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "imaging/loaders/JPEG2000ImageLoader.h"
#include "platform/gdi.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSide = 8192;
constexpr int kTileSide = 1024;
constexpr int kRegionX = 3000;
constexpr int kRegionY = 3000;
constexpr int kRegionWidth = 1920;
constexpr int kRegionHeight = 1080;
constexpr int kEighthReduction = 3;
constexpr int kBlockSide = 64; // the loader decodes whole 64 by 64 blocks of its buffer

void Quiet(const char*, void*) {}

// The cores this process may run on.
int AllCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

// Smooth shapes with fine grain, a stand-in for an aerial photograph.
int Sample(int component, int x, int y, std::uint32_t& noise) {
    noise = noise * 1664525u + 1013904223u;
    const int grain = static_cast<int>(noise >> 28) - 8;
    const double shade = 90 * std::sin(x * 0.004 + component) * std::cos(y * 0.005);
    const int value = static_cast<int>(128 + shade + ((x ^ y) & 31)) + grain;
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

bool EncodeImage(const std::string& path, bool tiled) {
    opj_image_cmptparm_t parameters[3] = {};
    for (auto& p : parameters) {
        p.dx = 1;
        p.dy = 1;
        p.w = kSide;
        p.h = kSide;
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(3, parameters, OPJ_CLRSPC_SRGB);
    if (image == nullptr)
        return false;
    image->x1 = kSide;
    image->y1 = kSide;
    std::uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < 3; ++c)
                image->comps[c].data[static_cast<std::size_t>(y) * kSide + x] =
                    Sample(c, x, y, noise);
    opj_cparameters_t encoder;
    opj_set_default_encoder_parameters(&encoder);
    encoder.numresolution = 6;
    encoder.tcp_mct = 1;
    encoder.tcp_numlayers = 3;
    encoder.tcp_rates[0] = 80;
    encoder.tcp_rates[1] = 30;
    encoder.tcp_rates[2] = 10;
    encoder.cp_disto_alloc = 1;
    if (tiled) {
        encoder.tile_size_on = OPJ_TRUE;
        encoder.cp_tdx = kTileSide;
        encoder.cp_tdy = kTileSide;
    }
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_codec_set_threads(codec, opj_get_num_cpus()); // only to make the file sooner
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    const bool done = stream != nullptr && opj_setup_encoder(codec, &encoder, image) &&
                      opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                      opj_end_compress(codec, stream);
    if (stream != nullptr)
        opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return done;
}

// The two test files, made once in a folder of their own and removed at exit.
class Files {
public:
    static Files& Get() {
        static Files files;
        return files;
    }
    const std::string& Path(bool tiled) const { return tiled ? tiledPath : untiledPath; }
    bool Ready() const { return ready; }

private:
    Files() {
        if (!folder.IsValid())
            return;
        tiledPath = folder.Native("tiled.jp2");
        untiledPath = folder.Native("untiled.jp2");
        ready = EncodeImage(tiledPath, true) && EncodeImage(untiledPath, false);
    }

    TempFolder folder;
    std::string tiledPath;
    std::string untiledPath;
    bool ready = false;
};

struct Area {
    int reduction;
    int x0, y0, x1, y1; // full-resolution pixels
    int layers;         // 0: all
};

// OpenJPEG alone: open, read the header, decode the area at the reduction.
bool DecodeWithOpenJpeg(const std::string& path, const Area& area, int threads) {
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    if (stream == nullptr)
        return false;
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = area.reduction;
    parameters.cp_layer = area.layers;
    opj_image_t* image = nullptr;
    bool done = opj_setup_decoder(codec, &parameters) &&
                (threads <= 1 || opj_codec_set_threads(codec, threads)) &&
                opj_read_header(stream, codec, &image);
    done = done && opj_set_decode_area(codec, image, area.x0, area.y0, area.x1, area.y1) &&
           opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return done;
}

// OpenJPEG alone, the whole image tile after tile into one reused buffer: the same decode as
// opj_decode without holding every component's 32-bit samples of the whole image.
bool DecodeTilesWithOpenJpeg(const std::string& path, int reduction, int threads) {
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    if (stream == nullptr)
        return false;
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = reduction;
    opj_image_t* image = nullptr;
    bool done = opj_setup_decoder(codec, &parameters) &&
                (threads <= 1 || opj_codec_set_threads(codec, threads)) &&
                opj_read_header(stream, codec, &image);
    std::vector<OPJ_BYTE> data;
    for (bool more = done; more;) {
        OPJ_UINT32 index = 0, size = 0, components = 0;
        OPJ_INT32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        OPJ_BOOL goOn = OPJ_FALSE;
        done = opj_read_tile_header(codec, stream, &index, &size, &x0, &y0, &x1, &y1, &components,
                                    &goOn);
        more = done && goOn;
        if (!more)
            break;
        if (data.size() < size)
            data.resize(size);
        done = opj_decode_tile_data(codec, index, data.data(), size, stream);
        more = done;
        benchmark::DoNotOptimize(data.data());
    }
    done = done && opj_end_decompress(codec, stream);
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return done;
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

std::wstring Wide(const std::string& path) {
    return std::wstring(path.begin(), path.end());
}

struct Side {
    std::string name;
    std::function<bool()> work;
    std::vector<double> seconds;
    long peakKilobytes = 0; // the most heap memory one run added
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : (n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

// The bytes the process's heap hands out now, in kB (blocks of the arenas and mapped blocks):
// this machine's kernel does not keep the resident size of anonymous memory up to date.
long HeapKilobytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
}

// The most heap memory in use seen while it lives, read every millisecond on a thread of its
// own.
class PeakSampler {
public:
    PeakSampler()
        : thread([this] {
              while (!stop.load()) {
                  peak.store(std::max(peak.load(), HeapKilobytes()));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~PeakSampler() { Stop(); }
    long Stop() {
        stop.store(true);
        if (thread.joinable())
            thread.join();
        return std::max(peak.load(), HeapKilobytes());
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<long> peak{-1};
    std::thread thread;
};

// Runs the work, noting its time and the heap memory it added at its peak.
bool TimeAndMeasure(Side& side) {
    const long before = HeapKilobytes();
    PeakSampler sampler;
    const auto start = std::chrono::steady_clock::now();
    const bool done = side.work();
    side.seconds.push_back(Seconds(std::chrono::steady_clock::now() - start));
    const long peak = sampler.Stop();
    if (before >= 0 && peak >= before)
        side.peakKilobytes = std::max(side.peakKilobytes, peak - before);
    return done;
}

// Times the module (the first side) and the bare sides on the thread count of the benchmark's
// last argument (0: all the process's cores), every side once a round, the side that goes
// first turning every round. The timed figure is the module's; the counters give each side's
// best and median time, the ratios module / fastest bare side, and each side's peak memory.
void RunSides(benchmark::State& state, std::vector<Side> sides) {
    if (!Files::Get().Ready()) {
        state.SkipWithError("the JP2 files could not be made");
        return;
    }
    const int threads = state.range(1) == 0 ? AllCores() : static_cast<int>(state.range(1));
    QVTJPEG2000::SetDecoderThreadCount(threads);
    std::size_t round = 0;
    for (auto _ : state) {
        bool done = true;
        for (std::size_t turn = 0; turn < sides.size(); ++turn)
            done = TimeAndMeasure(sides[(round + turn) % sides.size()]) && done;
        ++round;
        if (!done) {
            state.SkipWithError("a decode failed");
            break;
        }
        state.SetIterationTime(sides[0].seconds.back());
    }
    QVTJPEG2000::SetDecoderThreadCount(0);
    double bareBest = 0;
    double bareMedian = 0;
    for (const Side& side : sides) {
        if (side.seconds.empty())
            return;
        const double best = *std::min_element(side.seconds.begin(), side.seconds.end());
        const double median = Median(side.seconds);
        state.counters[side.name + "_best_ms"] = 1000 * best;
        state.counters[side.name + "_median_ms"] = 1000 * median;
        state.counters[side.name + "_peak_MB"] = side.peakKilobytes / 1024.0;
        if (&side != &sides[0] && (bareMedian == 0 || median < bareMedian)) {
            bareBest = best;
            bareMedian = median;
        }
    }
    const double moduleBest = *std::min_element(sides[0].seconds.begin(), sides[0].seconds.end());
    state.counters["ratio_best"] = bareBest > 0 ? moduleBest / bareBest : 0;
    state.counters["ratio_median"] = bareMedian > 0 ? Median(sides[0].seconds) / bareMedian : 0;
    state.counters["threads"] = threads;
}

void RunSideBySide(benchmark::State& state, const std::function<bool()>& module,
                   const std::function<bool()>& openJpeg) {
    RunSides(state, {Side{"module", module, {}}, Side{"openjpeg", openJpeg, {}}});
}

// The reader, opened inside the timing, renders a region at a scale.
bool RenderWithReader(const std::string& path, double scale, int x, int y, unsigned width,
                      unsigned height) {
    QVTJPEG2000::LoadJpeg2000 reader;
    if (!reader.Initialize(Wide(path)).IsSuccess())
        return false;
    reader.SetScale(scale);
    std::shared_ptr<BITMAPINFO> header;
    QVTImaging::PixelBuffer bits;
    const bool rendered = reader.LoadRegion(x, y, width, height, 0, header, bits).IsSuccess();
    benchmark::DoNotOptimize(bits.get());
    return rendered;
}

QVTImaging::ImageRectangle Rectangle(double minX, double minY, double maxX, double maxY) {
    return QVTImaging::ImageRectangle(
        XYBox<XYPair<double>>(XYPair<double>(minX, minY), XYPair<double>(maxX, maxY)));
}

QVTImaging::ImageResolution Resolution(double scale, int level) {
    QVTImaging::ImageResolution resolution;
    resolution.SetScale(scale);
    resolution.SetLevel(level);
    return resolution;
}

int AlignDown(int value) {
    return value / kBlockSide * kBlockSide;
}

int AlignUp(int value) {
    return std::min(kSide, (value + kBlockSide - 1) / kBlockSide * kBlockSide);
}

void BM_ReaderRegion1080(benchmark::State& state) {
    const std::string& path = Files::Get().Path(state.range(0) != 0);
    const Area area{0, kRegionX, kRegionY, kRegionX + kRegionWidth, kRegionY + kRegionHeight, 0};
    RunSideBySide(
        state,
        [&] {
            return RenderWithReader(path, 1.0, kRegionX, kRegionY, kRegionWidth, kRegionHeight);
        },
        [&] { return DecodeWithOpenJpeg(path, area, QVTJPEG2000::GetDecoderThreadCount()); });
}

void BM_ReaderWholeEighth(benchmark::State& state) {
    const std::string& path = Files::Get().Path(state.range(0) != 0);
    const Area area{kEighthReduction, 0, 0, kSide, kSide, 0};
    RunSideBySide(
        state, [&] { return RenderWithReader(path, 1.0 / 8, 0, 0, kSide / 8, kSide / 8); },
        [&] { return DecodeWithOpenJpeg(path, area, QVTJPEG2000::GetDecoderThreadCount()); });
}

// The loader's first region in its default mode: the whole image with one layer, then the
// region's blocks with all layers. OpenJPEG alone decodes the same two areas.
void BM_LoaderFirstRegion(benchmark::State& state) {
    const std::string& path = Files::Get().Path(true);
    const Area quick{0, 0, 0, kSide, kSide, QVTImaging::JPEG2000ImageLoader::QuickRenderingLayers};
    const Area blocks{0,
                      AlignDown(kRegionX),
                      AlignDown(kRegionY),
                      AlignUp(kRegionX + kRegionWidth),
                      AlignUp(kRegionY + kRegionHeight),
                      0};
    RunSideBySide(
        state,
        [&] {
            QVTImaging::JPEG2000ImageLoader loader;
            return loader.SetFileName(Wide(path)).IsSuccess() &&
                   loader
                       .LoadRegion(Rectangle(kRegionX, kRegionY, kRegionX + kRegionWidth - 1,
                                             kRegionY + kRegionHeight - 1),
                                   Resolution(1.0, -1))
                       .IsSuccess();
        },
        [&] {
            const int threads = QVTJPEG2000::GetDecoderThreadCount();
            return DecodeWithOpenJpeg(path, quick, threads) &&
                   DecodeWithOpenJpeg(path, blocks, threads);
        });
}

// The loader's whole-image load at full resolution, as an image's open asks for it, against
// OpenJPEG decoding the whole image with opj_decode, and tile after tile into one reused
// buffer; the ratios are against the faster of the two.
void BM_LoaderWholeImage(benchmark::State& state) {
    const std::string& path = Files::Get().Path(true);
    const Area area{0, 0, 0, kSide, kSide, 0};
    state.counters["bitmap_MB"] = static_cast<double>(kSide) * kSide * 3 / (1024.0 * 1024.0);
    RunSides(
        state,
        {Side{"module",
              [&] {
                  QVTImaging::JPEG2000ImageLoader loader;
                  return loader.SetFileName(Wide(path)).IsSuccess() &&
                         loader.LoadImage().IsSuccess();
              },
              {}},
         Side{
             "opj_tiles",
             [&] { return DecodeTilesWithOpenJpeg(path, 0, QVTJPEG2000::GetDecoderThreadCount()); },
             {}},
         Side{"opj_decode",
              [&] { return DecodeWithOpenJpeg(path, area, QVTJPEG2000::GetDecoderThreadCount()); },
              {}}});
}

// A paint after a scroll, as the view asks the loader once the image is loaded whole: a new
// 1920 by 1080 region from the buffer, then its pixels for drawing; the view's path (the whole
// buffer, uncut) against GetBitmap's (the region cut out of the buffer, as views drew before).
void BM_LoaderRegionAfterScroll(benchmark::State& state) {
    QVTImaging::JPEG2000ImageLoader loader;
    if (!Files::Get().Ready() || !loader.SetFileName(Wide(Files::Get().Path(true))).IsSuccess() ||
        !loader.LoadImage().IsSuccess()) {
        state.SkipWithError("the image could not be loaded");
        return;
    }
    int step = 0;
    const auto scrolled = [&] {
        const double x = kRegionX + 64.0 * (++step % 32);
        return loader
            .LoadRegion(Rectangle(x, kRegionY, x + kRegionWidth - 1, kRegionY + kRegionHeight - 1),
                        Resolution(1.0, -1))
            .IsSuccess();
    };
    QVTImaging::ImageBitmap bitmap;
    QVTImaging::ImageRectangle rectangle;
    XYPair<int> offset;
    QVTImaging::ImageResolution resolution;
    RunSides(state,
             {Side{"view_uncut",
                   [&] {
                       return scrolled() &&
                              loader.GetBufferedRegion(bitmap, rectangle, offset, resolution);
                   },
                   {}},
              Side{"cut",
                   [&] {
                       return scrolled() &&
                              loader.GetBitmap(bitmap, rectangle, offset, resolution).IsSuccess();
                   },
                   {}}});
}

// The loader in on-demand mode, the whole image at 1/8.
void BM_LoaderWholeEighth(benchmark::State& state) {
    const std::string& path = Files::Get().Path(true);
    const Area area{kEighthReduction, 0, 0, kSide, kSide, 0};
    RunSideBySide(
        state,
        [&] {
            QVTImaging::JPEG2000ImageLoader loader;
            loader.SetOnDemand(true);
            return loader.SetFileName(Wide(path)).IsSuccess() &&
                   loader.LoadRegion(Rectangle(0, 0, kSide - 1, kSide - 1), Resolution(0.125, -1))
                       .IsSuccess();
        },
        [&] { return DecodeWithOpenJpeg(path, area, QVTJPEG2000::GetDecoderThreadCount()); });
}

} // namespace

// Arguments: 1 tiled 1024 by 1024, 0 untiled; then the thread count, 0 for all cores.
BENCHMARK(BM_ReaderRegion1080)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_ReaderWholeEighth)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_LoaderFirstRegion)
    ->ArgsProduct({{1}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_LoaderWholeImage)
    ->ArgsProduct({{1}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);
BENCHMARK(BM_LoaderRegionAfterScroll)
    ->ArgsProduct({{1}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_LoaderWholeEighth)
    ->ArgsProduct({{1}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
