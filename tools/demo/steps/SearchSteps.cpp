// A small local warehouse written beside the samples, searched at a place; the hits walked,
// the same place seen from other sides, and the navigate and search tools.
#include "tools/demo/DemoSteps.h"
#include "tools/warehouse/SampleWarehouse.h"

#include <cstdio>
#include <sys/stat.h>

namespace demo {

namespace {

enum SearchMember : DISPID {
    AutoUpdateImageListId = 3,
    SearchAndLoadId = 16,
    NavigateViewFromId = 20,
    GetFirstIMageDataId = 22,
    GetNextIMageDataId = 23,
    GetFullPathId = 29,
    NavigateViewNextId = 70,
};

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Two places 60 m apart: the four sides and an ortho image of the first, the four sides of
// the second.
bool WriteDemoWarehouse(const std::wstring& folder, samplewarehouse::WrittenWarehouse& out) {
    auto images = samplewarehouse::DirectionSet(L"place-a-", {5.0, 5.0}, 480, 360, true);
    for (auto& image : samplewarehouse::DirectionSet(L"place-b-", {65.0, 5.0}, 480, 360, false))
        images.push_back(std::move(image));
    return samplewarehouse::WriteWarehouse(folder, L"warehouse.idx", images, out);
}

// The names and scores of the hit list, as the container walks it.
std::string WalkHits(DemoSession& session) {
    BSTR name = nullptr, key = nullptr, level = nullptr, type = nullptr, orient = nullptr,
         date = nullptr;
    double x = 0.0, y = 0.0, score = 0.0;
    auto arguments = [&] {
        return std::vector<ScopedVariant>{
            ScopedVariant::Ref(VT_BSTR, &name),   ScopedVariant::Ref(VT_BSTR, &key),
            ScopedVariant::Ref(VT_BSTR, &level),  ScopedVariant::Ref(VT_BSTR, &type),
            ScopedVariant::Ref(VT_BSTR, &orient), ScopedVariant::Ref(VT_R8, &x),
            ScopedVariant::Ref(VT_R8, &y),        ScopedVariant::Ref(VT_BSTR, &date),
            ScopedVariant::Ref(VT_R8, &score)};
    };
    std::string walked;
    int count = 0;
    for (LONG answer = session.Call(GetFirstIMageDataId, arguments()); answer == 0;
         answer = session.Call(GetNextIMageDataId, arguments())) {
        char line[160];
        std::snprintf(line, sizeof line, "%s%s %.0f", count == 0 ? "" : ", ",
                      Narrow(BstrToString(name)).c_str(), score);
        walked += line;
        ++count;
    }
    for (BSTR text : {name, key, level, type, orient, date})
        SysFreeString(text);
    return std::to_string(count) + " hits: " + walked;
}

std::string FullPath(DemoSession& session, const wchar_t* letter) {
    ScopedVariant result;
    session.CallFor(GetFullPathId, {ScopedVariant::Text(letter)}, result);
    const std::wstring path = result.vt == VT_BSTR ? BstrToString(result.bstrVal) : L"";
    return Narrow(path.substr(path.find_last_of(L"/\\") + 1));
}

} // namespace

void SearchSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    const std::wstring& sample = samples.oblique.imagePath;
    const std::wstring folder = sample.substr(0, sample.find_last_of(L"/\\") + 1) + L"warehouse";
    ::mkdir(Narrow(folder).c_str(), 0755);
    samplewarehouse::WrittenWarehouse warehouse;
    const bool written = WriteDemoWarehouse(folder, warehouse);
    session.Step(written);
    session.Report("warehouse written", written ? std::to_string(warehouse.entries.size()) +
                                                      " images, " + Narrow(warehouse.indexPath)
                                                : "failed");
    if (!written)
        return;
    const Location placeA = samples.oblique.scene->ToGround({5.0, 5.0});

    session.Call(UnloadId);
    session.Put(ToolId, ScopedVariant::I4(0));
    session.Step(session.Call(SearchAndLoadId,
                              {ScopedVariant::Text(warehouse.indexPath),
                               ScopedVariant::R8(placeA.y), ScopedVariant::R8(placeA.x)}) == 0);
    session.Snapshot("40-search-best-hit");
    session.Report("search at place A", "ImagesAvailable " + session.LastEvent("ImagesAvailable") +
                                            "; loaded " + FullPath(session, L"S"));
    session.Report("walk the hits", WalkHits(session));

    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"N")}) == 0);
    session.Snapshot("41-seen-from-the-north");
    session.Report("navigate from N", FullPath(session, L"N"));
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"E")}) == 0);
    session.Snapshot("42-seen-from-the-east");
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"O")}) == 0);
    session.Snapshot("43-ortho-of-the-place");
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"S")}) == 0);
    session.Report("next of the same side",
                   "NavigateViewNext " + std::to_string(session.Call(NavigateViewNextId,
                                                                     {ScopedVariant::Bool(true)})));
    session.Snapshot("44-next-of-the-same-side");

    // The navigate tool: a leg 60 m east from the place, then the same side there.
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"S")}) == 0);
    session.Put(ZoomfactorId, ScopedVariant::R8(1.0));
    session.Call(ViewCrosshairId);
    session.Put(ToolId, ScopedVariant::I4(8));
    host.MouseDown({240, 180});
    host.MouseMove({330, 180});
    host.MouseMove({410, 180});
    session.Snapshot("45-walking-a-leg");
    host.MouseUp({410, 180});
    session.Snapshot("46-walked-to-place-b");
    session.Report("navigate tool leg", "WalkingMan " + session.LastEvent("WalkingMan") +
                                            " m; Location " + session.LastEvent("Location"));

    // The search tool: a click reports the place and searches there.
    session.Put(AutoUpdateImageListId, ScopedVariant::Bool(true));
    session.Put(ToolId, ScopedVariant::I4(1));
    host.Click({120, 120});
    session.Snapshot("47-search-tool-click");
    session.Report("search tool click", "ImagesAvailable " + session.LastEvent("ImagesAvailable") +
                                            "; Location " + session.LastEvent("Location"));
    session.Put(ToolId, ScopedVariant::I4(0));
}

} // namespace demo
