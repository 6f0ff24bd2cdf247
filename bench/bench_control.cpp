// The control's main road against the bare work, side by side in one run, on a 24-megapixel
// JPEG sample (6000 x 4000, an ortho view of the sample scene) in a 1920 x 1080 window:
// - BM_ControlFirstPaint: Load of the file and the first paint of the window.
//   BM_BareFirstPaint: open the file, decode its pixels with libjpeg at zoom 1 (whole), one
//   StretchDIBits of the view into a buffer.
// - BM_ControlRepaintAfterLineScroll: a line down or up on the vertical bar, painted inside the
//   scroll. BM_BareViewStretch: one StretchDIBits of the view from decoded pixels.
// - BM_ControlPaintAtZoom/1 and /4: a redraw and its paint at zoom 1 and at zoom 0.25 (the
//   whole image nearly fits).
#include "control/module/Exports.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Identifiers.h"
#include "host/headless/HeadlessHost.h"
#include "tools/samples/SampleImages.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kViewWidth = 1920;
constexpr int kViewHeight = 1080;
constexpr std::uint32_t kImageWidth = 6000;
constexpr std::uint32_t kImageHeight = 4000;

// The sample, written once per run into a temporary folder.
const std::wstring& SamplePath() {
    static const std::wstring path = [] {
        char pattern[] = "/tmp/bench_control_XXXXXX";
        const char* folder = mkdtemp(pattern);
        sampleimages::SampleRequest spec;
        spec.name = L"large";
        spec.width = kImageWidth;
        spec.height = kImageHeight;
        sampleimages::OrthoSetup ortho;
        ortho.pixelSize = 0.02;
        spec.model = ortho;
        sampleimages::SampleResult result;
        const std::string narrow = folder != nullptr ? folder : "/tmp";
        if (!sampleimages::WriteSample(spec, std::wstring(narrow.begin(), narrow.end()), result)
                 .IsSuccess())
            std::fprintf(stderr, "cannot write the sample\n");
        return result.imagePath;
    }();
    return path;
}

// A control made through its class object in a headless host window of the view's size.
class HostedControl {
public:
    HostedControl() {
        headless::HostOptions options;
        options.width = kViewWidth;
        options.height = kViewHeight;
        host = std::make_unique<headless::HeadlessHost>(options);
        IClassFactory* factory = nullptr;
        DllGetClassObject(ControlResources::CLSID_QuorvantelViewerCtrl, IID_IClassFactory,
                          reinterpret_cast<void**>(&factory));
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch));
        factory->Release();
        host->CreateChild(COleControl::WindowClassName(), static_cast<COleControl*>(dispatch));
    }
    ~HostedControl() {
        host.reset();
        dispatch->Release();
    }
    HostedControl(const HostedControl&) = delete;
    HostedControl& operator=(const HostedControl&) = delete;

    CQuorvantelViewerCtrl& Control() { return *static_cast<CQuorvantelViewerCtrl*>(dispatch); }
    HWND Window() { return host->Child(); }

    std::unique_ptr<headless::HeadlessHost> host;
    IDispatch* dispatch = nullptr;
};

// The bare decode: the whole file through libjpeg into a bottom-up 24-bit DIB.
struct Decoded {
    BITMAPINFO info{};
    std::vector<std::uint8_t> bits;
};

bool DecodeWithLibjpeg(const std::string& path, Decoded& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    out.bits.resize(stride * static_cast<std::size_t>(height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.bits.data() + stride * (height - 1 - cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    out.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    out.info.bmiHeader.biWidth = width;
    out.info.bmiHeader.biHeight = height;
    out.info.bmiHeader.biPlanes = 1;
    out.info.bmiHeader.biBitCount = 24;
    out.info.bmiHeader.biCompression = BI_RGB;
    return true;
}

// A memory device context with a bitmap of the view's size.
class ViewBuffer {
public:
    ViewBuffer() {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(kViewWidth, kViewHeight, 1, 32, nullptr);
        previous = SelectObject(dc, bitmap);
        SetStretchBltMode(dc, COLORONCOLOR);
    }
    ~ViewBuffer() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    ViewBuffer(const ViewBuffer&) = delete;
    ViewBuffer& operator=(const ViewBuffer&) = delete;

    // The centred view of the image at zoom 1.
    int StretchCentre(const Decoded& image) {
        const int x = (image.info.bmiHeader.biWidth - kViewWidth) / 2;
        const int y = (image.info.bmiHeader.biHeight - kViewHeight) / 2;
        return StretchDIBits(dc, 0, 0, kViewWidth, kViewHeight, x, y, kViewWidth, kViewHeight,
                             image.bits.data(), &image.info, DIB_RGB_COLORS, SRCCOPY);
    }

private:
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
};

void BM_ControlFirstPaint(benchmark::State& state) {
    const std::wstring path = SamplePath();
    for (auto _ : state) {
        state.PauseTiming();
        HostedControl hosted;
        state.ResumeTiming();
        benchmark::DoNotOptimize(hosted.Control().Load(path));
        hosted.host->Pump();
    }
}

void BM_BareFirstPaint(benchmark::State& state) {
    const std::wstring wide = SamplePath();
    const std::string path(wide.begin(), wide.end());
    ViewBuffer buffer;
    for (auto _ : state) {
        Decoded image;
        DecodeWithLibjpeg(path, image);
        benchmark::DoNotOptimize(buffer.StretchCentre(image));
    }
}

void BM_ControlRepaintAfterLineScroll(benchmark::State& state) {
    HostedControl hosted;
    hosted.Control().Load(SamplePath());
    hosted.host->Pump();
    int direction = SB_LINEDOWN;
    for (auto _ : state) {
        SendMessageW(hosted.Window(), WM_VSCROLL, MakeScrollWParam(direction, 0), 0);
        direction = direction == SB_LINEDOWN ? SB_LINEUP : SB_LINEDOWN;
    }
}

void BM_BareViewStretch(benchmark::State& state) {
    const std::wstring wide = SamplePath();
    Decoded image;
    DecodeWithLibjpeg(std::string(wide.begin(), wide.end()), image);
    ViewBuffer buffer;
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.StretchCentre(image));
}

// Argument 1: zoom 1; argument 4: zoom 1/4.
void BM_ControlPaintAtZoom(benchmark::State& state) {
    HostedControl hosted;
    hosted.Control().Load(SamplePath());
    hosted.Control().SetZoomfactor(1.0 / static_cast<double>(state.range(0)));
    hosted.host->Pump();
    for (auto _ : state) {
        hosted.Control().RedrawControl();
        hosted.host->Pump();
    }
}

} // namespace

BENCHMARK(BM_ControlFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ControlRepaintAfterLineScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareViewStretch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControlPaintAtZoom)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
