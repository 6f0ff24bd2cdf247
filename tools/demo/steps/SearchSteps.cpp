// A small local warehouse written beside the samples, searched at a place; the hits walked,
// the same place seen from other sides, and the navigate and search tools.
#include "tools/demo/DemoSteps.h"
#include "tools/warehouse/LoopbackWarehouse.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace demo {

namespace {

// Dispatch ids of the search and navigate members used in this file; they are only passed on to
// session calls.
enum SearchMember : DISPID {
    AutoUpdateImageListId = 3,
    SearchAndLoadId = 16,
    NavigateViewFromId = 20,
    GetFirstIMageDataId = 22,
    GetNextIMageDataId = 23,
    NavigateViewNextId = 70,
};

// Cuts each wide character to a char, so only ASCII text comes through unchanged.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The names and scores of the hit list, as the container walks it.
std::string WalkHits(DemoSession& session) {
    // The control writes each hit into these variables through the by-reference variants below;
    // the same variables serve every call of the walk.
    BSTR name = nullptr, key = nullptr, level = nullptr, type = nullptr, orient = nullptr,
         date = nullptr;
    double x = 0.0, y = 0.0, score = 0.0;
    // A fresh vector of nine by-reference variants for each call, in the order name, key, level,
    // type, orient, x, y, date, score.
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
    // Starts with the first-hit member and goes on with the next-hit member while the answer is 0;
    // any other answer ends the walk, so an empty list gives "0 hits: ".
    for (LONG answer = session.Call(GetFirstIMageDataId, arguments()); answer == 0;
         answer = session.Call(GetNextIMageDataId, arguments())) {
        // snprintf cuts an entry to fit 160 bytes.
        char line[160];
        // The separator goes only before the second and later hits, and the score is rounded to a
        // whole number, so two hits give "a 88, b 72".
        std::snprintf(line, sizeof line, "%s%s %.0f", count == 0 ? "" : ", ",
                      Narrow(BstrToString(name)).c_str(), score);
        walked += line;
        ++count;
    }
    // Frees the strings the last call wrote; SysFreeString does nothing with a null string.
    for (BSTR text : {name, key, level, type, orient, date})
        SysFreeString(text);
    return std::to_string(count) + " hits: " + walked;
}

// The classes an ImagesAvailable event names available, in words.
std::string AvailableClasses(const std::string& arguments) {
    // The i-th whitespace-separated integer of the event's arguments belongs to the i-th name
    // here, so "1 0 1 0 0 0 0 0 1 0" reads "N, E, ortho".
    static const char* const Classes[] = {
        "N",           "S",           "E",           "W",     "community N",
        "community S", "community E", "community W", "ortho", "community ortho"};
    std::istringstream values(arguments);
    std::string text;
    int value = 0;
    for (const char* name : Classes) {
        // Stops at the first missing or non-numeric value; values past the tenth are never read.
        if (!(values >> value))
            break;
        if (value != 0)
            text += (text.empty() ? "" : ", ") + std::string(name);
    }
    // "none" when every value read is 0 or nothing could be read.
    return text.empty() ? "none" : text;
}

// Prefixes the file-name text for report lines.
std::string Shown(DemoSession& session) {
    return "shown " + session.CallText(GetFileNameId);
}

// The bare name, with "?" when the call gives no string, so it can be compared with the keys the
// warehouse was asked for.
std::string ShownName(DemoSession& session) {
    ScopedVariant result;
    session.CallFor(GetFileNameId, {}, result);
    return result.vt == VT_BSTR ? Narrow(BstrToString(result.bstrVal)) : "?";
}

// Where the shown image came from: the HTTP warehouse when it was asked for that key since the
// first request counted.
std::string ShownWithSource(DemoSession& session,
                            const loopbackwarehouse::LoopbackWarehouse& network,
                            std::size_t firstRequest) {
    // Name of the image shown now, to look up among the keys requested since firstRequest.
    const std::string name = ShownName(session);
    const std::vector<std::string> keys = network.RequestedKeys();
    // The search starts at firstRequest, clamped to the list's length, so keys asked for before
    // this search cannot make the image count as fetched over HTTP.
    const bool overHttp =
        std::find(keys.begin() + static_cast<std::ptrdiff_t>(std::min(firstRequest, keys.size())),
                  keys.end(), name) != keys.end();
    return name + (overHttp ? " fetched from the HTTP warehouse" : " read from the local index");
}

// The HTTP warehouse and the local index, which hold the same images, searched together at the
// place. The HTTP warehouse is sent the point to six decimals of a radian (some metres), so its
// copies score a little differently and each side is shown from the warehouse scoring best.
void SearchBothWarehouses(DemoSession& session, const DemoSamples& samples, const Location& place) {
    // Without a running HTTP warehouse the step fails and is reported, and no search is made.
    if (samples.network == nullptr) {
        session.Step(false);
        session.Report("HTTP warehouse", "could not start");
        return;
    }
    const loopbackwarehouse::LoopbackWarehouse& network = *samples.network;
    // The entry and the local index path are joined with ';' below, so one search covers both
    // warehouses.
    const std::wstring entry = network.Entry("demo");
    session.Report("HTTP warehouse", "serves the same " +
                                         std::to_string(samples.warehouse.entries.size()) +
                                         " images at " + Narrow(entry));
    // Event and request counts taken before the search bound what the checks below count.
    const std::size_t firstEvent = session.Events().size();
    const std::size_t firstRequest = network.RequestedKeys().size();
    session.Call(UnloadId);
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::None));
    // Latitude is passed as the place's y and longitude as its x.
    const LONG answer = session.Call(
        SearchAndLoadId, {ScopedVariant::Text(entry + L";" + samples.warehouse.indexPath),
                          ScopedVariant::R8(place.y), ScopedVariant::R8(place.x)});
    session.Step(answer == 0);
    session.Snapshot("48-http-and-local-search");
    // One ImagesAvailable for each warehouse that answered, in the order of the list.
    const std::vector<std::string> available = session.EventsSince(firstEvent, "ImagesAvailable");
    // The step passes only when both warehouses fired ImagesAvailable; with any other count the
    // report gives how many answered.
    session.Step(available.size() == 2);
    session.Report("search HTTP + local at A",
                   available.size() == 2
                       ? "available over HTTP: " + AvailableClasses(available[0]) +
                             "; in the local index: " + AvailableClasses(available[1])
                       : std::to_string(available.size()) + " of 2 warehouses answered");
    const std::string walked = WalkHits(session);
    // Only the part before ':' is reported, such as "10 hits", because the copies from the two
    // sources differ only by score.
    session.Report("  hits of both", walked.substr(0, walked.find(':')));
    session.Report("  shown", ShownWithSource(session, network, firstRequest));

    // Navigating from the east may pick a copy from either source, which the report below names.
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"E")}) == 0);
    session.Snapshot("49-http-seen-from-the-east");
    session.Report("  navigate from E", ShownWithSource(session, network, firstRequest));
}

} // namespace

void SearchSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    const samplewarehouse::WrittenWarehouse& warehouse = samples.warehouse;
    session.Report("local warehouse", std::to_string(warehouse.entries.size()) +
                                          " images indexed in " + Narrow(warehouse.indexPath));
    // Scene point (5, 5) as a ground location; SearchBothWarehouses searches at the same place.
    const Location placeA = samples.oblique.scene->ToGround({5.0, 5.0});

    // The first search asks the local index alone.
    session.Call(UnloadId);
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::None));
    session.Step(session.Call(SearchAndLoadId,
                              {ScopedVariant::Text(warehouse.indexPath),
                               ScopedVariant::R8(placeA.y), ScopedVariant::R8(placeA.x)}) == 0);
    session.Snapshot("40-search-best-hit");
    session.Report("search at place A",
                   "available: " + AvailableClasses(session.LastEvent("ImagesAvailable")) + "; " +
                       Shown(session));
    session.Report("walk the hits (name, score)", WalkHits(session));

    // The side letters N, E and S ask for those views, and "O" for the ortho; the step passes only
    // when the call answers 0.
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"N")}) == 0);
    session.Snapshot("41-seen-from-the-north");
    session.Report("navigate from N", Shown(session));
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"E")}) == 0);
    session.Snapshot("42-seen-from-the-east");
    session.Report("navigate from E", Shown(session));
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"O")}) == 0);
    session.Snapshot("43-ortho-of-the-place");
    session.Report("navigate to the ortho", Shown(session));
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"S")}) == 0);
    // Moves to the next image of the side just shown, the south.
    session.Step(session.Call(NavigateViewNextId, {ScopedVariant::Bool(true)}) == 0);
    session.Snapshot("44-next-of-the-same-side");
    session.Report("next image of the south side",
                   Shown(session) + " (an ortho of bearing 0 counts as seen from the south)");

    // The navigate tool: a leg 60 m east from the place, then the same side there.
    session.Step(session.Call(NavigateViewFromId, {ScopedVariant::Text(L"S")}) == 0);
    // Zoom 1 and the crosshair viewed set a known view before the navigate tool's drag.
    session.Put(ZoomfactorId, ScopedVariant::R8(1.0));
    session.Call(ViewCrosshairId);
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Navigate));
    // A 170-pixel drag due east from (240, 180) to (410, 180), with a snapshot taken before the
    // release.
    host.MouseDown({240, 180});
    host.MouseMove({330, 180});
    host.MouseMove({410, 180});
    session.Snapshot("45-walking-a-leg");
    host.MouseUp({410, 180});
    session.Snapshot("46-walked-to-place-b");
    session.Report("navigate tool leg",
                   "walked " + Measured(session.LastEvent("WalkingMan"), 2, "m") + " to " +
                       LatitudeLongitude(session.LastEvent("Location")) + "; " + Shown(session));

    // The search tool: a click reports the place and searches there.
    session.Put(AutoUpdateImageListId, ScopedVariant::Bool(true));
    // With automatic image-list updates on, the search tool's click also searches, and the report
    // reads its ImagesAvailable event.
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Search));
    host.Click({120, 120});
    session.Snapshot("47-search-tool-click");
    session.Report("search tool click",
                   "at " + LatitudeLongitude(session.LastEvent("Location")) +
                       "; available: " + AvailableClasses(session.LastEvent("ImagesAvailable")));
    // Resets the tool so no later call is taken as tool input.
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::None));

    // Runs last, after the local steps; it unloads and searches again at place A.
    SearchBothWarehouses(session, samples, placeA);
}

} // namespace demo
