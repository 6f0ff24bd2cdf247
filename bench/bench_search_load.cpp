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
#include "search/local/LocalWarehouseSearch.h"
#include "search/score/HitScore.h"
#include "support/ControlBench.h"
#include "tools/warehouse/SampleWarehouse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using controlbench::Decoded;
using controlbench::DecodeWithLibjpeg;
using controlbench::HostedControl;
using controlbench::ViewBuffer;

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

void BM_ControlSearchAndLoad(benchmark::State& state) {
    const Warehouse& warehouse = SharedWarehouse();
    BSTR list = SysAllocString(warehouse.indexPath.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        HostedControl hosted(kViewWidth, kViewHeight);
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
    ViewBuffer buffer(kViewWidth, kViewHeight);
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
