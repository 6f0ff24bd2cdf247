// viewer_demo OUT: the viewer control driven as a container drives it. Writes sample images and
// a small local warehouse, serves that warehouse over HTTP on 127.0.0.1 for the run, makes the
// control through its class object, puts it in a headless host window and runs the steps of
// DemoSteps.h through the dispatch interface and the host's input. Each step leaves a PNG
// snapshot in OUT; every event the control fires is a line of OUT/events.log; a table of what
// the steps did and measured is printed at the end.
#include "tools/demo/DemoSession.h"
#include "tools/demo/DemoSteps.h"
#include "tools/warehouse/LoopbackWarehouse.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The standard sample of the name, or one without a name when there is none.
sampleimages::SampleRequest StandardSample(const std::wstring& name) {
    for (const sampleimages::SampleRequest& request : sampleimages::StandardSamples())
        if (request.name == name)
            return request;
    return {};
}

bool WriteSamples(const std::wstring& folder, demo::DemoSamples& samples) {
    sampleimages::SampleRequest obliqueRequest;
    obliqueRequest.name = L"oblique";
    obliqueRequest.width = 1200;
    obliqueRequest.height = 900;
    sampleimages::SampleRequest orthoRequest = obliqueRequest;
    orthoRequest.name = L"ortho";
    orthoRequest.model = sampleimages::OrthoSetup{};
    return sampleimages::WriteSample(obliqueRequest, folder, samples.oblique).IsSuccess() &&
           sampleimages::WriteSample(orthoRequest, folder, samples.ortho).IsSuccess() &&
           sampleimages::WriteSample(StandardSample(L"ortho-sloped-terrain"), folder,
                                     samples.slopedTerrain)
               .IsSuccess();
}

// Two places 60 m apart: the four sides and an ortho image of the first, the four sides of
// the second, with the index "warehouse.idx" beside them.
bool WriteWarehouse(const std::wstring& folder, demo::DemoSamples& samples) {
    ::mkdir(Narrow(folder).c_str(), 0755);
    auto images = samplewarehouse::DirectionSet(L"place-a-", {5.0, 5.0}, 480, 360, true);
    for (auto& image : samplewarehouse::DirectionSet(L"place-b-", {65.0, 5.0}, 480, 360, false))
        images.push_back(std::move(image));
    return samplewarehouse::WriteWarehouse(folder, L"warehouse.idx", images, samples.warehouse);
}

// The control's requests to the loopback warehouse go straight to it, past any proxy the
// environment names.
void BypassProxyForLoopback() {
    const char* noProxy = std::getenv("no_proxy");
    std::string hosts = noProxy != nullptr && *noProxy != '\0' ? std::string(noProxy) + "," : "";
    ::setenv("no_proxy", (hosts + "127.0.0.1").c_str(), 1);
}

int Run(const std::string& out) {
    ::mkdir(out.c_str(), 0755);
    const std::string sampleFolder = out + "/samples";
    ::mkdir(sampleFolder.c_str(), 0755);
    const std::wstring wideFolder(sampleFolder.begin(), sampleFolder.end());
    demo::DemoSamples samples;
    if (!WriteSamples(wideFolder, samples) ||
        !WriteWarehouse(wideFolder + L"/warehouse", samples)) {
        std::fprintf(stderr, "cannot write the sample images into %s\n", sampleFolder.c_str());
        return 1;
    }
    BypassProxyForLoopback();
    // Outlives the session: an image loaded from it may be read again while the control lives.
    auto network = std::make_unique<loopbackwarehouse::LoopbackWarehouse>(
        loopbackwarehouse::ServedCopies(samples.warehouse));
    if (network->Port() > 0)
        samples.network = network.get();
    else
        std::fprintf(stderr, "cannot start the loopback HTTP warehouse\n");

    headless::HostOptions options;
    options.width = 480;
    options.height = 360;
    options.settings.scrollBarThickness = 17;
    demo::DemoSession session(out, options);
    if (!session.Ready()) {
        std::fprintf(stderr, "cannot make the control\n");
        return 1;
    }
    demo::MainRoadSteps(session, samples);
    demo::MeasureSteps(session, samples);
    demo::LayerSteps(session, samples);
    demo::ToolSteps(session, samples);
    demo::SearchSteps(session, samples);
    demo::ExtractSteps(session, samples);
    demo::ElevationSteps(session, samples);
    return session.Finish();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    return Run(argv[1]);
}
