// JPEG 2000 region rendering through the module's reader, side by side with OpenJPEG called
// directly for the same region in the same run, on an 8192 by 8192 JP2 made once by OpenJPEG
// (tiled 1024 by 1024, and untiled): a 1920 by 1080 region at full resolution, and the whole
// image at 1/8. Each iteration renders through the reader (the timed figure) and decodes the
// same area with OpenJPEG alone; the counters give OpenJPEG's time and the ratio, whose target
// is 1.2 at most. OpenJPEG runs with the thread count the module gives its codecs.
#include "imaging/core/PixelBuffer.h"
#include "imaging/jpeg2000/LoadJpeg2000.h"
#include "platform/gdi.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kSide = 8192;
constexpr int kTileSide = 1024;
constexpr int kRegionX = 3000;
constexpr int kRegionY = 3000;
constexpr int kRegionWidth = 1920;
constexpr int kRegionHeight = 1080;
constexpr int kEighthReduction = 3;
// The module does not set a thread count on its codecs: OpenJPEG's default, one thread.
constexpr int kModuleThreads = 0;

void Quiet(const char*, void*) {}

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
};

// OpenJPEG alone: open, read the header, decode the area at the reduction.
bool DecodeWithOpenJpeg(const std::string& path, const Area& area) {
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    if (stream == nullptr)
        return false;
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_set_error_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    parameters.cp_reduce = area.reduction;
    opj_image_t* image = nullptr;
    bool done = opj_setup_decoder(codec, &parameters) &&
                opj_codec_set_threads(codec, kModuleThreads) &&
                opj_read_header(stream, codec, &image);
    done = done && opj_set_decode_area(codec, image, area.x0, area.y0, area.x1, area.y1) &&
           opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    if (image != nullptr)
        opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return done;
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// One reader per benchmark, opened before timing starts, as the loader keeps its reader.
void RunSideBySide(benchmark::State& state, bool tiled, double scale, int x, int y, unsigned width,
                   unsigned height, const Area& area) {
    Files& files = Files::Get();
    if (!files.Ready()) {
        state.SkipWithError("the JP2 files could not be made");
        return;
    }
    const std::string& path = files.Path(tiled);
    QVTJPEG2000::LoadJpeg2000 reader;
    unsigned imageWidth = 0, imageHeight = 0;
    if (!reader.Initialize(std::wstring(path.begin(), path.end())).IsSuccess()) {
        state.SkipWithError("Initialize failed");
        return;
    }
    reader.GetImageSize(imageWidth, imageHeight);
    double moduleTotal = 0;
    double openJpegTotal = 0;
    for (auto _ : state) {
        std::shared_ptr<BITMAPINFO> header;
        QVTImaging::PixelBuffer bits;
        reader.SetScale(scale);
        const auto start = std::chrono::steady_clock::now();
        const bool rendered = reader.LoadRegion(x, y, width, height, 0, header, bits).IsSuccess();
        const auto middle = std::chrono::steady_clock::now();
        const bool decoded = DecodeWithOpenJpeg(path, area);
        const auto end = std::chrono::steady_clock::now();
        if (!rendered || !decoded) {
            state.SkipWithError(rendered ? "OpenJPEG decode failed" : "LoadRegion failed");
            return;
        }
        benchmark::DoNotOptimize(bits.get());
        state.SetIterationTime(Seconds(middle - start));
        moduleTotal += Seconds(middle - start);
        openJpegTotal += Seconds(end - middle);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["module_ms"] = 1000 * moduleTotal / iterations;
    state.counters["openjpeg_ms"] = 1000 * openJpegTotal / iterations;
    state.counters["ratio"] = openJpegTotal > 0 ? moduleTotal / openJpegTotal : 0;
    state.counters["threads"] = kModuleThreads == 0 ? 1 : kModuleThreads;
}

void BM_Region1080FullResolution(benchmark::State& state) {
    const Area area{0, kRegionX, kRegionY, kRegionX + kRegionWidth, kRegionY + kRegionHeight};
    RunSideBySide(state, state.range(0) != 0, 1.0, kRegionX, kRegionY, kRegionWidth, kRegionHeight,
                  area);
}

void BM_WholeImageEighth(benchmark::State& state) {
    const Area area{kEighthReduction, 0, 0, kSide, kSide};
    RunSideBySide(state, state.range(0) != 0, 1.0 / 8, 0, 0, kSide / 8, kSide / 8, area);
}

} // namespace

// Argument 1: tiled 1024 by 1024; 0: untiled.
BENCHMARK(BM_Region1080FullResolution)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_WholeImageEighth)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
