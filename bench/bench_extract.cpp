// Extracting a 2000 x 2000 region of a 24-megapixel JPEG sample (6000 x 4000) at full
// resolution as JPEG quality 93 with the overlays (a layer line, compass, watermark, copyright),
// side by side with the bare work in one run. Two samples (first argument): 0 the rendered
// scene (smooth: it encodes unusually small), 1 the same scene textured as an aerial photograph
// (grain and patches on every pixel). The second argument is the comparison:
// - bare: libjpeg-turbo decodes only that region of the file (cropped columns, skipped rows),
//   then encodes the decoded pixels once at quality 93 into memory.
// - 0 warm: the control's extraction of the region from the image it shows (its pixels decoded
//   once by the display): the cut, the drawing and the encoding.
// - 1 cold: the same from a freshly opened file, whose loader decodes the whole image first.
// - 2: warm, without any overlay or watermark.
// - 3: warm, the overlays without the watermark.
// - 4: warm, the bare side encoding the pixels the control encodes (the region with its
//   overlays, taken once from a BMP extract) after its decode: what is left is the drawing,
//   and bare 4 less bare 0 is the encoder's work on the overlays' detail.
// BM_ExtractPeakMemory (sample, cold): the peak resident growth of one extraction against the
// decoded region plus the encoded output.
#include "control/tools/extract/RegionCut.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/open/ImageOpening.h"
#include "support/ControlBench.h"
#include "support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <jpeglib.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using sidebyside::ResetPeakResidentSize;
using sidebyside::StatusKilobytes;

constexpr int kRegionX = 2000;
constexpr int kRegionY = 1000;
constexpr int kRegionSize = 2000;
constexpr int kQuality = 93;

enum Mode { Warm = 0, Cold = 1, NoOverlays = 2, NoWatermark = 3, SameOutput = 4 };

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A sample written once per run into a temporary folder: the file the control opens and the
// JPEG bytes the bare side decodes (a direct sample holds them first, its trailers after them).
struct Sample {
    std::wstring imagePath;
    std::vector<std::uint8_t> jpeg;
};

const Sample& GetSample(int which) {
    static const Sample smooth = [] {
        const std::wstring path = controlbench::WriteLargeSample();
        return Sample{path, ReadBytes(std::string(path.begin(), path.end()))};
    }();
    static const Sample textured = [] {
        const controlbench::TexturedSample written =
            controlbench::WriteTexturedLargeSample();
        return Sample{written.imagePath, ReadBytes(written.jpegPath)};
    }();
    return which == 1 ? textured : smooth;
}

XYBox<XYPair<double>> Region() {
    return XYBox<XYPair<double>>(
        XYPair<double>(kRegionX, kRegionY),
        XYPair<double>(kRegionX + kRegionSize - 1, kRegionY + kRegionSize - 1));
}

// The control in a headless host window, the sample loaded, a three-pixel layer line across
// the region and the default extraction options (JPEG 93, every overlay, watermark level 4).
class HostedControl : public controlbench::HostedControl {
public:
    explicit HostedControl(const Sample& sample) : controlbench::HostedControl(1000, 800) {
        if (Control().Load(sample.imagePath) != 0)
            std::fprintf(stderr, "cannot load the sample\n");
        host->Pump();
        QVTImaging::Image& image = *Control().GetImage();
        const Location a = image.PixelToGround(XYPair<double>(kRegionX + 100, kRegionY + 50));
        const Location b =
            image.PixelToGround(XYPair<double>(kRegionX + 1900, kRegionY + kRegionSize - 80));
        const double latitudes[] = {a.y, b.y};
        const double longitudes[] = {a.x, b.x};
        Control().SetLayerVisible(
            Control().CreateLayerPoints(0x2040C0, 3, 2, latitudes, longitudes), true);
    }
};

// What the extraction tool does at the release: the cut, then the control's extract image.
std::uint32_t ControlExtract(HostedControl& hosted, QVTImaging::Image& image) {
    UITypes::RegionCut cut;
    if (!UITypes::CutImageRegion(image, Region(), cut).IsSuccess())
        std::abort();
    hosted.Control().BuildExtractImage(cut.bitmap, cut.origin,
                                       XYPair<double>(cut.bitmap->Width(), cut.bitmap->Height()));
    const std::uint32_t length = hosted.Control().GetExtractedImageLength();
    if (length == 0)
        std::abort();
    return length;
}

// A freshly opened sample, its loader attached and nothing decoded yet.
std::shared_ptr<QVTImaging::Image> OpenSample(const Sample& sample) {
    LatLonGeoCoordSysInterface coordSysInterface;
    std::shared_ptr<QVTImaging::Image> image;
    if (!QVTImaging::OpenImageFile(sample.imagePath, coordSysInterface, false, image, nullptr)
             .IsSuccess())
        std::abort();
    return image;
}

// Bottom-up 24-bit rows of the region.
struct Rows {
    std::vector<std::uint8_t> bytes;
    std::size_t stride = 0;
};

// The pixels the control encodes: one extraction as BMP with the options given (the hosted
// control is left with JPEG at the same options).
Rows FinalPixels(HostedControl& hosted, short watermarkLevel) {
    CQuorvantelViewerCtrl& control = hosted.Control();
    control.SetExtractToolOptions(watermarkLevel, kQuality, 1, 0, 0, 1);
    const std::uint32_t length = ControlExtract(hosted, *control.GetImage());
    std::vector<std::uint8_t> bmp(length);
    if (control.GetExtractedJPEG(bmp) != 0 || length < 54)
        std::abort();
    control.SetExtractToolOptions(watermarkLevel, kQuality, 1, 0, 0, 0);
    std::uint32_t offset = 0;
    std::int32_t width = 0, height = 0;
    std::memcpy(&offset, &bmp[10], 4);
    std::memcpy(&width, &bmp[18], 4);
    std::memcpy(&height, &bmp[22], 4);
    Rows rows;
    rows.stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (width != kRegionSize || height != kRegionSize ||
        offset + rows.stride * kRegionSize > bmp.size())
        std::abort();
    rows.bytes.assign(bmp.begin() + offset, bmp.begin() + offset + rows.stride * kRegionSize);
    return rows;
}

// The bare work: libjpeg-turbo decodes the region alone into blue, green, red rows, then one
// encode at the quality of those rows, or of the given rows when there are any. Answers the
// encoded size; the region's bytes in decodedBytes.
std::size_t BareExtract(const Sample& sample, const Rows* encoded = nullptr,
                        std::size_t* decodedBytes = nullptr) {
    const std::vector<std::uint8_t>& file = sample.jpeg;
    jpeg_decompress_struct in{};
    jpeg_error_mgr inError{};
    in.err = jpeg_std_error(&inError);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, file.data(), file.size());
    jpeg_read_header(&in, TRUE);
    in.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&in);
    JDIMENSION x = kRegionX;
    JDIMENSION width = kRegionSize;
    jpeg_crop_scanline(&in, &x, &width); // widened to the iMCU grid
    jpeg_skip_scanlines(&in, kRegionY);
    const std::size_t stride = static_cast<std::size_t>(in.output_width) * 3;
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[stride * kRegionSize]);
    for (int row = 0; row < kRegionSize; ++row) {
        JSAMPROW line = pixels.get() + stride * row;
        jpeg_read_scanlines(&in, &line, 1);
    }
    jpeg_skip_scanlines(&in, in.output_height - in.output_scanline);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    if (decodedBytes != nullptr)
        *decodedBytes = stride * kRegionSize;

    const std::size_t skip = (kRegionX - x) * 3;
    jpeg_compress_struct out{};
    jpeg_error_mgr outError{};
    out.err = jpeg_std_error(&outError);
    jpeg_create_compress(&out);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&out, &buffer, &size);
    out.image_width = kRegionSize;
    out.image_height = kRegionSize;
    out.input_components = 3;
    out.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&out);
    jpeg_set_quality(&out, kQuality, FALSE);
    jpeg_start_compress(&out, TRUE);
    while (out.next_scanline < out.image_height) {
        const std::size_t row = out.next_scanline;
        JSAMPROW line = encoded != nullptr ? const_cast<std::uint8_t*>(encoded->bytes.data()) +
                                                 encoded->stride * (kRegionSize - 1 - row)
                                           : pixels.get() + stride * row + skip;
        jpeg_write_scanlines(&out, &line, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    std::free(buffer);
    return size;
}

void BM_ExtractSideBySide(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    const auto mode = static_cast<Mode>(state.range(1));
    HostedControl hosted(sample);
    CQuorvantelViewerCtrl& control = hosted.Control();
    if (mode == NoOverlays)
        control.SetExtractToolOptions(0, kQuality, 0, 1, 1, 0);
    if (mode == NoWatermark)
        control.SetExtractToolOptions(0, kQuality, 1, 0, 0, 0);
    Rows final;
    if (mode == SameOutput)
        final = FinalPixels(hosted, control.GetExtractionOptions().watermarkLevel);
    const Rows* encoded = mode == SameOutput ? &final : nullptr;
    sidebyside::Run(
        state, "bare", [&] { benchmark::DoNotOptimize(BareExtract(sample, encoded)); }, "control",
        [&] {
            if (mode == Cold) {
                std::shared_ptr<QVTImaging::Image> image = OpenSample(sample);
                benchmark::DoNotOptimize(ControlExtract(hosted, *image));
            } else {
                benchmark::DoNotOptimize(ControlExtract(hosted, *control.GetImage()));
            }
        });
    state.counters["KB_extract"] = control.GetExtractedImageLength() / 1e3;
    state.counters["KB_bare"] = BareExtract(sample, encoded) / 1e3;
}

void BM_ExtractPeakMemory(benchmark::State& state) {
    const Sample& sample = GetSample(static_cast<int>(state.range(0)));
    HostedControl hosted(sample);
    const bool cold = state.range(1) == 1;
    std::size_t regionBytes = 0;
    const std::size_t bareOutput = BareExtract(sample, nullptr, &regionBytes);
    for (auto _ : state) {
        std::shared_ptr<QVTImaging::Image> image =
            cold ? OpenSample(sample) : hosted.Control().GetImage();
        // The previous extract is released first, as a new one replaces it; memory the
        // allocator kept from earlier work goes back, so that reuse does not hide growth.
        hosted.Control().StoreExtractedImage({});
        malloc_trim(0);
        const bool reset = ResetPeakResidentSize();
        const long before = StatusKilobytes("VmRSS");
        const std::uint32_t length = ControlExtract(hosted, *image);
        const long peak = StatusKilobytes("VmHWM");
        const double allowance = 1.2 * static_cast<double>(regionBytes + length);
        state.counters["MB_region"] = regionBytes / 1e6;
        state.counters["MB_output"] = length / 1e6;
        state.counters["MB_bare_output"] = bareOutput / 1e6;
        state.counters["MB_peak_growth"] = reset ? (peak - before) * 1024 / 1e6 : -1;
        state.counters["peak_over_allowance"] = reset ? (peak - before) * 1024.0 / allowance : -1;
    }
}

} // namespace

BENCHMARK(BM_ExtractSideBySide)
    ->ArgNames({"sample", "mode"})
    ->Args({0, Warm})
    ->Args({0, Cold})
    ->Args({0, NoOverlays})
    ->Args({0, NoWatermark})
    ->Args({0, SameOutput})
    ->Args({1, Warm})
    ->Args({1, NoOverlays})
    ->Args({1, NoWatermark})
    ->Args({1, SameOutput})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK(BM_ExtractPeakMemory)
    ->ArgNames({"sample", "cold"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
