// make_warehouse FOLDER: writes a small local warehouse into the folder: the four oblique
// views and an ortho image of one place of the sample scene, and the index "warehouse.idx"
// beside them.
#include "tools/warehouse/SampleWarehouse.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    ::mkdir(folder.c_str(), 0755);
    samplewarehouse::WrittenWarehouse written;
    const auto images = samplewarehouse::DirectionSet(L"place-", {5.0, 5.0}, 800, 600, true);
    if (!samplewarehouse::WriteWarehouse(std::wstring(folder.begin(), folder.end()),
                                         L"warehouse.idx", images, written)) {
        std::fprintf(stderr, "cannot write the warehouse into %s\n", folder.c_str());
        return 1;
    }
    std::printf("%s\n", std::string(written.indexPath.begin(), written.indexPath.end()).c_str());
    return 0;
}
