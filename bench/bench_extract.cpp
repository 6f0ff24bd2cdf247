// Extracting a 2000 x 2000 region of a 24-megapixel JPEG sample (6000 x 4000) at full
// resolution as JPEG quality 93 with the overlays (layers, annotations, compass, watermark,
// copyright), side by side with the bare work in one run:
// - bare: libjpeg-turbo decodes only that region of the file (cropped columns, skipped rows),
//   then encodes the same pixels once at quality 93 into memory.
// - BM_ExtractSideBySide/warm: the control's extraction of the region from the image it shows
//   (its pixels decoded once by the display): the cut, the drawing and the encoding.
// - BM_ExtractSideBySide/cold: the same from a freshly opened file, whose loader decodes the
//   whole image before the cut.
// - BM_ExtractSideBySide/2: warm, without any overlay or watermark (what the overlays cost).
// - BM_ExtractPeakMemory/warm and /cold: the peak resident growth of one extraction against
//   the decoded region plus the encoded output.
#include "control/tools/extract/RegionCut.h"
#include "foundation/geodesy/LatLonGeoCoordSysInterface.h"
#include "imagemodel/open/ImageOpening.h"
#include "support/ControlBench.h"
#include "support/SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using sidebyside::ResetPeakResidentSize;
using sidebyside::StatusKilobytes;

constexpr int kRegionX = 2000;
constexpr int kRegionY = 1000;
constexpr int kRegionSize = 2000;
constexpr int kQuality = 93;

// The sample, written once per run into a temporary folder.
const std::wstring& SamplePath() {
    static const std::wstring path = controlbench::WriteLargeSample("bench_extract");
    return path;
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The JPEG pixels of the sample (the sample file holds them first, its trailers after them).
const std::vector<std::uint8_t>& SampleBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in(Narrow(SamplePath()), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// The control in a headless host window, the sample loaded, a layer line and the default
// extraction options (JPEG 93, every overlay, watermark level 4).
class HostedControl : public controlbench::HostedControl {
public:
    HostedControl() : controlbench::HostedControl(1000, 800) {
        if (Control().Load(SamplePath()) != 0)
            std::fprintf(stderr, "cannot load the sample\n");
        host->Pump();
    }
};

XYBox<XYPair<double>> Region() {
    return XYBox<XYPair<double>>(
        XYPair<double>(kRegionX, kRegionY),
        XYPair<double>(kRegionX + kRegionSize - 1, kRegionY + kRegionSize - 1));
}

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
std::shared_ptr<QVTImaging::Image> OpenSample() {
    LatLonGeoCoordSysInterface coordSysInterface;
    std::shared_ptr<QVTImaging::Image> image;
    if (!QVTImaging::OpenImageFile(SamplePath(), coordSysInterface, false, image, nullptr)
             .IsSuccess())
        std::abort();
    return image;
}

// The bare work: libjpeg-turbo decodes the region alone into blue, green, red rows, then one
// encode of those rows at the quality. Answers the encoded size; region bytes in decodedBytes.
std::size_t BareExtract(std::size_t* decodedBytes = nullptr) {
    const std::vector<std::uint8_t>& file = SampleBytes();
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
        JSAMPROW line = pixels.get() + stride * out.next_scanline + skip;
        jpeg_write_scanlines(&out, &line, 1);
    }
    jpeg_finish_compress(&out);
    jpeg_destroy_compress(&out);
    std::free(buffer);
    return size;
}

// Times the two jobs side by side (see sidebyside::Run).
template <typename Bare, typename Ours>
void SideBySide(benchmark::State& state, Bare bare, Ours ours) {
    sidebyside::Run(state, "bare", bare, "control", ours);
}

// Argument 0: warm (the control's shown image), 1: cold (a freshly opened file), 2: warm
// without overlays.
void BM_ExtractSideBySide(benchmark::State& state) {
    HostedControl hosted;
    const bool cold = state.range(0) == 1;
    if (state.range(0) == 2)
        hosted.Control().SetExtractToolOptions(0, kQuality, 0, 1, 1, 0);
    SideBySide(
        state, [] { benchmark::DoNotOptimize(BareExtract()); },
        [&] {
            if (cold) {
                std::shared_ptr<QVTImaging::Image> image = OpenSample();
                benchmark::DoNotOptimize(ControlExtract(hosted, *image));
            } else {
                benchmark::DoNotOptimize(ControlExtract(hosted, *hosted.Control().GetImage()));
            }
        });
    state.counters["KB_extract"] = hosted.Control().GetExtractedImageLength() / 1e3;
}

void BM_ExtractPeakMemory(benchmark::State& state) {
    HostedControl hosted;
    const bool cold = state.range(0) == 1;
    std::size_t regionBytes = 0;
    const std::size_t bareOutput = BareExtract(&regionBytes);
    for (auto _ : state) {
        std::shared_ptr<QVTImaging::Image> image =
            cold ? OpenSample() : hosted.Control().GetImage();
        // The previous extract is released first, as a new one replaces it.
        hosted.Control().StoreExtractedImage({});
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
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK(BM_ExtractPeakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
