// viewer_demo OUT: the main road of the viewer control, driven as a container drives it. Writes
// an oblique and an ortho sample image, makes the control through its class object, puts it in
// a headless host window and, through the dispatch interface and the host's input, loads,
// paints, scrolls with the bars, zooms in and out, sets and views a crosshair, measures a
// distance and an area with the mouse. Each step leaves a PNG snapshot of the host in OUT; every
// event the control fires is a line of OUT/events.log (name and arguments).
#include "control/module/Exports.h"
#include "control/resources/Identifiers.h"
#include "host/headless/HeadlessHost.h"
#include "platform/com.h"
#include "platform/mfc.h"
#include "tools/samples/SampleImages.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const EventNames[] = {"",
                                  "Location",
                                  "Distance",
                                  "Area",
                                  "Bearing",
                                  "Height",
                                  "Zoom",
                                  "Elevation",
                                  "WalkingMan",
                                  "ImagesAvailable",
                                  "ImageLoaded",
                                  "ViewUpdated",
                                  "ImageExtracted"};

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

std::string ArgumentText(const VARIANT& value) {
    ScopedVariant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)))
        return "?";
    return Narrow(BstrToString(text.bstrVal));
}

// Writes one line per event: its name, then its arguments.
class EventLog final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IDispatch))
            return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        std::ostringstream line;
        line << (id >= 1 && id <= 12 ? EventNames[id] : "Event" + std::to_string(id));
        for (UINT i = parameters->cArgs; i > 0; --i)
            line << " " << ArgumentText(parameters->rgvarg[i - 1]);
        lines.push_back(line.str());
        return S_OK;
    }

    std::vector<std::string> lines;
};

class Demo {
public:
    Demo(const std::string& out, headless::HeadlessHost& host, IDispatch* control)
        : out(out), host(host), control(control) {}

    LONG Call(DISPID id, std::vector<ScopedVariant> arguments = {}) {
        std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
        DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), nullptr,
                              static_cast<UINT>(reversed.size()), 0};
        ScopedVariant result;
        UINT error = 0;
        const HRESULT status = control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters,
                                               &result, nullptr, &error);
        host.Pump();
        if (FAILED(status))
            return status;
        return result.vt == VT_I4 ? result.lVal : 0;
    }
    void Put(DISPID id, ScopedVariant value) {
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{&value, &named, 1, 1};
        UINT error = 0;
        control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &parameters, nullptr, nullptr,
                        &error);
        host.Pump();
    }
    bool Snapshot(const std::string& name) {
        const std::string path = out + "/" + name + ".png";
        if (!host.WritePng(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        written.push_back(path);
        return true;
    }

    std::vector<std::string> written;

private:
    std::string out;
    headless::HeadlessHost& host;
    IDispatch* control;
};

enum Member : DISPID {
    ToolId = 5,
    ZoomfactorId = 6,
    LoadId = 8,
    ZoomInId = 9,
    ZoomOutId = 10,
    UnloadId = 12,
    DoSetCrosshairLocationId = 14,
    ViewCrosshairId = 15,
};

bool WriteSamples(const std::wstring& folder, sampleimages::SampleResult& oblique,
                  sampleimages::SampleResult& ortho) {
    sampleimages::SampleRequest obliqueRequest;
    obliqueRequest.name = L"oblique";
    obliqueRequest.width = 1200;
    obliqueRequest.height = 900;
    sampleimages::SampleRequest orthoRequest = obliqueRequest;
    orthoRequest.name = L"ortho";
    orthoRequest.model = sampleimages::OrthoSetup{};
    return sampleimages::WriteSample(obliqueRequest, folder, oblique).IsSuccess() &&
           sampleimages::WriteSample(orthoRequest, folder, ortho).IsSuccess();
}

int Run(const std::string& out) {
    ::mkdir(out.c_str(), 0755);
    const std::string sampleFolder = out + "/samples";
    ::mkdir(sampleFolder.c_str(), 0755);
    sampleimages::SampleResult oblique;
    sampleimages::SampleResult ortho;
    if (!WriteSamples(std::wstring(sampleFolder.begin(), sampleFolder.end()), oblique, ortho)) {
        std::fprintf(stderr, "cannot write the sample images into %s\n", sampleFolder.c_str());
        return 1;
    }

    IClassFactory* factory = nullptr;
    IDispatch* control = nullptr;
    if (DllGetClassObject(ControlResources::CLSID_QuorvantelViewerCtrl, IID_IClassFactory,
                          reinterpret_cast<void**>(&factory)) != S_OK ||
        factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)) !=
            S_OK) {
        std::fprintf(stderr, "cannot make the control\n");
        return 1;
    }
    factory->Release();
    EventLog log;
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (container != nullptr) {
        container->FindConnectionPoint(ControlResources::DIID_DLumivane30Events, &point);
        container->Release();
    }
    if (point != nullptr)
        point->Advise(&log, &cookie);

    headless::HostOptions options;
    options.width = 480;
    options.height = 360;
    options.settings.scrollBarThickness = 17;
    int failures = 0;
    {
        headless::HeadlessHost host(options);
        host.CreateChild(COleControl::WindowClassName(), static_cast<COleControl*>(control));
        Demo demo(out, host, control);
        const auto step = [&failures](bool ok) { failures += ok ? 0 : 1; };

        step(demo.Call(LoadId, {ScopedVariant::Text(oblique.imagePath)}) == 0);
        step(demo.Snapshot("01-oblique-loaded"));
        host.DragThumb(SB_HORZ, {250, 300, 350});
        host.ScrollAction(SB_VERT, SB_PAGEDOWN);
        step(demo.Snapshot("02-scrolled-with-the-bars"));
        step(demo.Call(ZoomInId) == 0);
        step(demo.Snapshot("03-zoomed-in"));
        demo.Call(ZoomOutId);
        step(demo.Call(ZoomOutId) == 0);
        step(demo.Snapshot("04-zoomed-out"));
        const Location cross = oblique.scene->GridCrossing(1, 1);
        demo.Put(ZoomfactorId, ScopedVariant::R8(1.0));
        demo.Call(DoSetCrosshairLocationId,
                  {ScopedVariant::R8(cross.y), ScopedVariant::R8(cross.x)});
        step(demo.Call(ViewCrosshairId) == 0);
        step(demo.Snapshot("05-crosshair-viewed"));
        step(demo.Call(UnloadId) == 0);
        step(demo.Snapshot("06-unloaded"));
        step(demo.Call(LoadId, {ScopedVariant::Text(ortho.imagePath)}) == 0);
        step(demo.Snapshot("07-ortho-loaded"));
        step(demo.Call(ZoomOutId) == 0);
        step(demo.Snapshot("08-ortho-zoomed-out"));
        demo.Put(ZoomfactorId, ScopedVariant::R8(1.0));
        // A distance: the band while dragging, the measured line after the release.
        demo.Put(ToolId, ScopedVariant::I4(2));
        host.MouseDown({60, 60});
        host.MouseMove({180, 130});
        host.MouseMove({300, 200});
        step(demo.Snapshot("09-distance-dragging"));
        host.MouseUp({300, 200});
        step(demo.Snapshot("10-distance-measured"));
        // An area: a rectangle whose corners become vertices with Shift held.
        demo.Put(ToolId, ScopedVariant::I4(4));
        host.MouseDown({100, 80});
        host.MouseMove({340, 80});
        host.MouseMove({340, 260}, MK_SHIFT);
        host.MouseMove({340, 260});
        host.MouseMove({100, 260}, MK_SHIFT);
        host.MouseUp({100, 260});
        step(demo.Snapshot("11-area-measured"));
        for (const std::string& path : demo.written)
            std::printf("%s\n", path.c_str());
    }
    if (point != nullptr) {
        point->Unadvise(cookie);
        point->Release();
    }
    control->Release();

    const std::string logPath = out + "/events.log";
    std::ofstream events(logPath);
    for (const std::string& line : log.lines)
        events << line << "\n";
    std::printf("%s (%zu events)\n", logPath.c_str(), log.lines.size());
    if (failures != 0)
        std::fprintf(stderr, "%d steps failed\n", failures);
    return failures == 0 && events.good() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    return Run(argv[1]);
}
