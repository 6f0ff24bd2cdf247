// make_samples FOLDER: writes the standard sample images (oblique cameras of each kind, an
// ortho image; direct, indirect and tiled) into an existing folder.
#include "tools/samples/SampleImages.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string narrow = argv[1];
    const std::wstring folder(narrow.begin(), narrow.end());
    int failures = 0;
    for (const sampleimages::SampleRequest& request : sampleimages::StandardSamples()) {
        sampleimages::SampleResult result;
        const ReturnStatusPoolPtr status = sampleimages::WriteSample(request, folder, result);
        const std::string name(request.name.begin(), request.name.end());
        if (!status.IsSuccess()) {
            std::fprintf(stderr, "%s: failed with code %d\n", name.c_str(),
                         static_cast<int>(status.Code()));
            ++failures;
            continue;
        }
        std::printf("%s\n", name.c_str());
    }
    return failures == 0 ? 0 : 1;
}
