// The search for an image's tiled copy on a path of many folders that do not exist, against
// the least a search must do for it: one walk down the path to its first missing folder, then
// a look for a pointer file and a tiled sibling beside each folder that exists.
#include "imaging/tiled/TiledImagesFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string TempRoot() {
    static const std::string root = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "benchtilefolder-XXXXXX";
        return std::string(::mkdtemp(pattern.data()) != nullptr ? pattern.c_str() : "/tmp");
    }();
    return root;
}

std::string MissingPath(int components) {
    std::string path = TempRoot();
    for (int i = 0; i < components; ++i)
        path += "/a";
    return path + "/x.KVO";
}

void BM_TiledFolderSearchLongPath(benchmark::State& state) {
    const std::string path = MissingPath(static_cast<int>(state.range(0)));
    const std::wstring wide(path.begin(), path.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(QVTImaging::FindTiledImagesFolder(wide));
}

// Walks the components with openat until one is missing, and checks beside each folder found.
bool BareSearch(const std::string& path) {
    int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool found = false;
    std::size_t at = 1;
    while (folder >= 0 && !found && at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, end - at);
        found = ::faccessat(folder, "TiledImagesPath.txt", F_OK, 0) == 0 ||
                ::faccessat(folder, (name + "-Tiled").c_str(), F_OK, 0) == 0;
        const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = below;
        at = end + 1;
    }
    if (folder >= 0)
        ::close(folder);
    return found;
}

void BM_TiledFolderSearchLongPathBare(benchmark::State& state) {
    const std::string path = MissingPath(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BareSearch(path));
}

} // namespace

BENCHMARK(BM_TiledFolderSearchLongPath)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiledFolderSearchLongPathBare)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
