// A point search of a local warehouse index of 1,000,000 records (a top file and three nested
// index files in sub-folders, 250,000 records each, a few dozen covering the point) next to a
// bare sequential read of the same files, in the same run, with a warm page cache (argument 0)
// and a cold one (1). The search reads every record once, so it should stay within 1.5 times the
// bare read. Run with --benchmark_enable_random_interleaving=true and repetitions so that the
// sides alternate.
#include "search/local/LocalWarehouseSearch.h"
#include "tests/support/MetaDataIndexBuilder.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// "n<number><separator>index.dat": the nested index files' paths.
std::string NestedPath(int n, char separator) {
    std::string path = "n";
    path += std::to_string(n);
    path += separator;
    path += "index.dat";
    return path;
}

constexpr int RecordsPerFile = 250000;
constexpr int NestedFiles = 3;
constexpr double Latitude = 0.6995;
constexpr double Longitude = -1.4995;

// Image records on a grid of 0.001-radian cells around the point, every 4000th covering it.
metadataindex::IndexRecord GridRecord(int i) {
    const bool covering = i % 4000 == 0;
    const double west = covering ? -1.5 : -1.6 + 0.001 * (i % 500);
    const double north = covering ? 0.7 : 0.9 - 0.001 * ((i / 500) % 500);
    metadataindex::IndexRecord record = metadataindex::ImageRecord(
        4, std::to_string(i) + ".KVQ", west, north, west + 0.001, north - 0.001);
    record.altitude = 1000.0;
    record.cameraLocation = Location(west + 0.0005, north - 0.0005);
    record.focalLength = 100.0;
    record.focalPlane = XYPair<double>(36.0, 24.0);
    record.projectName = "Benchmark project";
    record.collectionName = "Collection 2024";
    record.county = "County";
    record.municipality = "Municipality";
    record.shotDescription = "Generated record for the local index benchmark";
    return record;
}

metadataindex::Bytes IndexBytes(int firstRecord, bool withLinks) {
    metadataindex::IndexFile file;
    file.records.reserve(RecordsPerFile + NestedFiles);
    for (int i = 0; i < RecordsPerFile; ++i) {
        file.records.push_back(GridRecord(firstRecord + i));
        if (withLinks && i % (RecordsPerFile / NestedFiles) == 100) {
            const int n = i / (RecordsPerFile / NestedFiles);
            file.records.push_back(metadataindex::LinkRecord(
                NestedPath(n, '\\'), Location(-1.6, 0.9), Location(-1.1, 0.4)));
        }
    }
    return file.Build();
}

class GeneratedWarehouse {
public:
    GeneratedWarehouse() {
        if (!folder.IsValid())
            std::abort();
        Add("index.dat", IndexBytes(0, true));
        for (int n = 0; n < NestedFiles; ++n)
            Add(NestedPath(n, '/'), IndexBytes((n + 1) * RecordsPerFile, false));
        top = folder.Wide("index.dat");
    }

    TempFolder folder;
    std::wstring top;
    std::vector<std::string> files;
    std::size_t bytes = 0;

private:
    void Add(const std::string& relative, const metadataindex::Bytes& data) {
        metadataindex::WriteBytes(folder.Native(relative), data);
        files.push_back(folder.Native(relative));
        bytes += data.size();
    }
};

GeneratedWarehouse& Warehouse() {
    static GeneratedWarehouse warehouse;
    return warehouse;
}

// Drops the files from the page cache (after writing them back) for the cold runs.
void Evict(const std::vector<std::string>& files) {
    for (const std::string& native : files) {
        const int fd = ::open(native.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        (void)::fdatasync(fd);
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Argument 0: warm page cache; 1: cold, the files evicted before every round.
void EvictWhenCold(benchmark::State& state, const GeneratedWarehouse& warehouse) {
    if (state.range(0) == 0)
        return;
    state.PauseTiming();
    Evict(warehouse.files);
    state.ResumeTiming();
}

void PointSearch(benchmark::State& state) {
    GeneratedWarehouse& warehouse = Warehouse();
    std::size_t found = 0;
    for (auto _ : state) {
        EvictWhenCold(state, warehouse);
        std::vector<std::shared_ptr<WarehouseHitData>> hits;
        if (!SearchLocalWarehouse(warehouse.top, Latitude, Longitude, hits))
            state.SkipWithError("search failed");
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = static_cast<double>(found);
    state.counters["MB"] = warehouse.bytes / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * warehouse.bytes));
}

// The floor: each file from start to end with read(2) into one reused 1 MiB buffer.
void BareRead(benchmark::State& state) {
    GeneratedWarehouse& warehouse = Warehouse();
    std::vector<char> buffer(std::size_t{1} << 20);
    for (auto _ : state) {
        EvictWhenCold(state, warehouse);
        for (const std::string& native : warehouse.files) {
            const int fd = ::open(native.c_str(), O_RDONLY);
            if (fd < 0) {
                state.SkipWithError("open failed");
                break;
            }
            while (::read(fd, buffer.data(), buffer.size()) > 0)
                benchmark::DoNotOptimize(buffer.data());
            ::close(fd);
        }
    }
    state.counters["MB"] = warehouse.bytes / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * warehouse.bytes));
}

} // namespace

BENCHMARK(PointSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BareRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
