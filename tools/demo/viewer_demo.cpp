// viewer_demo OUT: the viewer control driven as a container drives it. Writes sample images,
// makes the control through its class object, puts it in a headless host window and runs the
// steps of DemoSteps.h through the dispatch interface and the host's input. Each step leaves a
// PNG snapshot in OUT; every event the control fires is a line of OUT/events.log; a table of
// what the steps did and measured is printed at the end.
#include "tools/demo/DemoSession.h"
#include "tools/demo/DemoSteps.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

bool WriteSamples(const std::wstring& folder, demo::DemoSamples& samples) {
    sampleimages::SampleRequest obliqueRequest;
    obliqueRequest.name = L"oblique";
    obliqueRequest.width = 1200;
    obliqueRequest.height = 900;
    sampleimages::SampleRequest orthoRequest = obliqueRequest;
    orthoRequest.name = L"ortho";
    orthoRequest.model = sampleimages::OrthoSetup{};
    return sampleimages::WriteSample(obliqueRequest, folder, samples.oblique).IsSuccess() &&
           sampleimages::WriteSample(orthoRequest, folder, samples.ortho).IsSuccess();
}

int Run(const std::string& out) {
    ::mkdir(out.c_str(), 0755);
    const std::string sampleFolder = out + "/samples";
    ::mkdir(sampleFolder.c_str(), 0755);
    demo::DemoSamples samples;
    if (!WriteSamples(std::wstring(sampleFolder.begin(), sampleFolder.end()), samples)) {
        std::fprintf(stderr, "cannot write the sample images into %s\n", sampleFolder.c_str());
        return 1;
    }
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
