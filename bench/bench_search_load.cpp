// SearchAndLoad at a point over a local index of 1,000,000 records against the bare work, side
// by side in one run: the five images of a place (the four oblique sides and an ortho image,
// 1200 x 900 JPEG) among 999,995 records of images elsewhere, in an 800 x 600 window.
// - BM_ControlSearchAndLoad: SearchAndLoad through the control (search, scores, filter, the
//   best hit's Load) and the paint of the window.
// - BM_BareSearchAndLoad: the same index search, the best score chosen, the chosen file decoded
//   with libjpeg and one StretchDIBits of the centred view into a buffer.
// Target: the control within 1.2 times the bare work. Run with repetitions and
// --benchmark_enable_random_interleaving=true so that the sides alternate; the page cache is
// warm for both (the index is read once before).
#include "control/module/Exports.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Identifiers.h"
#include "host/headless/HeadlessHost.h"
#include "search/local/LocalWarehouseSearch.h"
#include "search/score/HitScore.h"
#include "tools/warehouse/SampleWarehouse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
constexpr std::uint32_t kImageWidth = 1200;
constexpr std::uint32_t kImageHeight = 900;
constexpr std::size_t kRecords = 1000000;
constexpr std::size_t kRecordSize = 675;
constexpr std::size_t kHeaderSize = 48;

struct Warehouse {
    std::string folder;
    std::wstring indexPath;
    Location place;

    // The index is large: it goes with the run.
    ~Warehouse() {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

// The records of the place's images, and copies of them moved 0.02 radians east and north for
// every other record, written in chunks (the file is about 675 MB).
bool WriteLargeIndex(const std::wstring& path,
                     const std::vector<samplewarehouse::IndexEntry>& real) {
    const std::vector<std::uint8_t> realBytes = samplewarehouse::BuildIndex(real);
    std::vector<samplewarehouse::IndexEntry> elsewhere = real;
    for (auto& entry : elsewhere) {
        for (Location& corner : entry.polygon)
            corner = Location(corner.x + 0.02, corner.y + 0.02);
        entry.cameraLocation =
            Location(entry.cameraLocation.x + 0.02, entry.cameraLocation.y + 0.02);
        entry.imageName = "elsewhere-" + entry.imageName;
    }
    const std::vector<std::uint8_t> elsewhereBytes = samplewarehouse::BuildIndex(elsewhere);
    std::ofstream file(std::string(path.begin(), path.end()), std::ios::binary | std::ios::trunc);
    // The header and area of the real records (the area of the others lies beyond it, which the
    // search does not look at).
    file.write(reinterpret_cast<const char*>(realBytes.data()), kHeaderSize);
    const std::size_t groups = kRecords / real.size();
    for (std::size_t g = 0; g < groups; ++g) {
        const auto& bytes = g == groups / 2 ? realBytes : elsewhereBytes;
        file.write(reinterpret_cast<const char*>(bytes.data() + kHeaderSize),
                   static_cast<std::streamsize>(real.size() * kRecordSize));
    }
    return static_cast<bool>(file);
}

// Writes the warehouse into a new temporary folder.
void WriteWarehouse(Warehouse& out) {
    char pattern[] = "/tmp/bench_search_load_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return;
    }
    out.folder = made;
    const std::wstring folder(out.folder.begin(), out.folder.end());
    samplewarehouse::WrittenWarehouse written;
    const auto images =
        samplewarehouse::DirectionSet(L"place-", {5.0, 5.0}, kImageWidth, kImageHeight, true);
    if (!samplewarehouse::WriteWarehouse(folder, L"small.idx", images, written) ||
        !WriteLargeIndex(folder + L"/large.idx", written.entries)) {
        std::fprintf(stderr, "cannot write the warehouse\n");
        return;
    }
    out.indexPath = folder + L"/large.idx";
    out.place = written.images.front().scene->ToGround({5.0, 5.0});
    // Warm the page cache.
    std::vector<std::shared_ptr<WarehouseHitData>> hits;
    SearchLocalWarehouse(out.indexPath, out.place.y, out.place.x, hits);
}

const Warehouse& SharedWarehouse() {
    static Warehouse warehouse;
    static const bool written = (WriteWarehouse(warehouse), true);
    (void)written;
    return warehouse;
}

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

    std::unique_ptr<headless::HeadlessHost> host;
    IDispatch* dispatch = nullptr;
};

struct Decoded {
    BITMAPINFO info{};
    std::vector<std::uint8_t> bits;
};

// The file's JPEG through libjpeg into a bottom-up 24-bit DIB (the trailers after the image's
// end are not read).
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

void BM_ControlSearchAndLoad(benchmark::State& state) {
    const Warehouse& warehouse = SharedWarehouse();
    BSTR list = SysAllocString(warehouse.indexPath.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        HostedControl hosted;
        state.ResumeTiming();
        if (hosted.Control().SearchAndLoad(list, warehouse.place.y, warehouse.place.x) != 0)
            state.SkipWithError("SearchAndLoad failed");
        hosted.host->Pump();
        state.PauseTiming();
        hosted.host.reset();
        state.ResumeTiming();
    }
    SysFreeString(list);
}

void BM_BareSearchAndLoad(benchmark::State& state) {
    const Warehouse& warehouse = SharedWarehouse();
    ViewBuffer buffer;
    for (auto _ : state) {
        std::vector<std::shared_ptr<WarehouseHitData>> hits;
        SearchLocalWarehouse(warehouse.indexPath, warehouse.place.y, warehouse.place.x, hits);
        const WarehouseHitData* best = nullptr;
        double bestScore = 0.0;
        for (const auto& hit : hits) {
            const double score = ComputeHitScore(*hit, true);
            if (score > bestScore) {
                bestScore = score;
                best = hit.get();
            }
        }
        if (best == nullptr) {
            state.SkipWithError("no hit");
            break;
        }
        const std::wstring path = best->Folder + best->Name;
        Decoded image;
        DecodeWithLibjpeg(std::string(path.begin(), path.end()), image);
        benchmark::DoNotOptimize(buffer.StretchCentre(image));
    }
}

} // namespace

BENCHMARK(BM_ControlSearchAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSearchAndLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
