/*
 * Drives the viewer's search members through the headless host and checks their results.
 * SearchAndLoad runs over lists that mix the shared local warehouse with loopback network
 * warehouses, and the hit walk runs through GetFirstIMageData and GetNextIMageData. GetFullPath,
 * SetSort, Filter, UpdateImageList and the load-address builder are exercised too. NetworkCopy
 * serves the pixels of a local image under a network key, and WalkHits collects the name, key and
 * score of each hit. The tests check the ImagesAvailable and ImageLoaded events, the current hit,
 * the crosshair, the keys and warehouse names the loopback server received, and LastError. The
 * walk's position is held by the control and a search does not reset it, so the walks start with
 * GetFirstIMageData.
 */
#include "control/search/ImageAddress.h"
#include "tests/control/search/SearchFixture.h"
#include "tests/support/LoopbackHttp.h"

#include <algorithm>

using namespace searchtest;
using loopbackwarehouse::LoopbackWarehouse;
using loopbackwarehouse::NetworkImage;

namespace {

// A network copy of a local image, seen from the south with the searched place where the
// score is highest, so that it outranks every local hit.
NetworkImage NetworkCopy(const std::wstring& localName, const std::string& key) {
    // The four footprint vertices and the file are taken from the local image, so the server
    // answers with the same pixels over the same ground; only the key, name, azimuth and crosshair
    // are set here.
    const auto& local = SharedWarehouse().Image(localName);
    NetworkImage image;
    image.key = key;
    // The name stays "remote-S.kvq" whatever the key, so tests that serve several copies tell them
    // apart by key alone.
    image.name = "remote-S.kvq";
    image.azimuth = 0.0;
    image.crosshair = {0.5, 2.0 / 3.0};
    for (int i = 0; i < 4; ++i)
        image.footprint[static_cast<std::size_t>(i)] = local.Model().GetFootprint().GetVertexRef(i);
    image.file = local.imagePath;
    return image;
}

// One hit as the hit walk delivers it.
struct WalkedHit {
    // Copied out of HitOut's BSTRs, so each walked hit keeps its text after the next call writes
    // new strings.
    std::wstring name;
    std::wstring key;
    double score;
};

// Out-parameters for GetFirstIMageData and GetNextIMageData: six strings and three doubles, each
// passed by reference; the doubles start at -1 so an unwritten value can be told apart.
struct HitOut {
    // Starting at null lets the destructor free every field, written or not, and lets tests check
    // that a failing call wrote nothing.
    BSTR name = nullptr, key = nullptr, level = nullptr, type = nullptr, orient = nullptr,
         date = nullptr;
    double x = -1.0, y = -1.0, score = -1.0;
    // Frees only the strings the last call left in the fields.
    ~HitOut() {
        for (BSTR text : {name, key, level, type, orient, date})
            SysFreeString(text);
    }
    // The order here is the order the members take their arguments; each reference points into
    // this object, so it must outlive the call it is passed to.
    std::vector<ScopedVariant> Arguments() {
        return {ScopedVariant::Ref(VT_BSTR, &name),   ScopedVariant::Ref(VT_BSTR, &key),
                ScopedVariant::Ref(VT_BSTR, &level),  ScopedVariant::Ref(VT_BSTR, &type),
                ScopedVariant::Ref(VT_BSTR, &orient), ScopedVariant::Ref(VT_R8, &x),
                ScopedVariant::Ref(VT_R8, &y),        ScopedVariant::Ref(VT_BSTR, &date),
                ScopedVariant::Ref(VT_R8, &score)};
    }
};

// Every hit of the walk, and the answer that ended it.
std::vector<WalkedHit> WalkHits(SearchViewer& viewer, LONG& end) {
    std::vector<WalkedHit> hits;
    HitOut out;
    // The first non-zero answer ends the walk and is handed back through end; with no search yet
    // the first call already answers Fail.
    LONG answer = viewer.CallI4(GetFirstIMageDataId, out.Arguments());
    while (answer == 0) {
        // Copied at once, because the next call writes its strings into the same fields.
        hits.push_back({BstrToString(out.name), BstrToString(out.key), out.score});
        answer = viewer.CallI4(GetNextIMageDataId, out.Arguments());
    }
    end = answer;
    return hits;
}

std::wstring LocalIndex() {
    return SharedWarehouse().written.indexPath;
}

} // namespace

TEST(SearchAndLoad, SearchesEveryWarehouseAndLoadsTheBestScoredHit) {
    const Warehouse& warehouse = SharedWarehouse();
    // One network image whose score beats every local hit.
    LoopbackWarehouse network({NetworkCopy(L"a-S", "remote-S.kvq")});
    SearchViewer viewer;
    // Clears the events from creating the viewer, so Availability and the counts below see this
    // search alone.
    viewer.ClearEvents();
    // The local path is padded with blanks; the first ImagesAvailable below still carries the
    // local classes, so the padding does not stop that entry from being searched.
    const std::wstring list = L" " + LocalIndex() + L" ;" + network.Entry("remote");
    EXPECT_EQ(viewer.SearchAndLoad(list, warehouse.placeA), 0);

    // One ImagesAvailable per warehouse that answered, each with that warehouse's classes:
    // the local one's four neighbourhood views and ortho, the network one's south view.
    const std::vector<std::vector<short>> expected{{1, 1, 1, 1, 0, 0, 0, 0, 1, 0},
                                                   {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}};
    // One event per warehouse that answered, in list order: local first, then network.
    EXPECT_EQ(viewer.Availability(), expected);
    // The network entry's last path part, "remote", is the warehouse name the server was asked to
    // search.
    EXPECT_EQ(network.SearchedWarehouses(), std::vector<std::string>{"remote"});

    LONG end = 0;
    const std::vector<WalkedHit> hits = WalkHits(viewer, end);
    // The five local views of place A plus the one network hit.
    ASSERT_GE(hits.size(), 6u);
    // The local hits first, the network hit last.
    EXPECT_EQ(hits.back().name, L"remote-S.kvq");
    // Each search covers every hit but the last, so each local view must come before the network
    // hit.
    for (const wchar_t* name : {L"a-N.kvq", L"a-E.kvq", L"a-S.kvq", L"a-W.kvq", L"a-O.kvo"})
        EXPECT_NE(std::find_if(hits.begin(), hits.end() - 1,
                               [name](const WalkedHit& hit) { return hit.name == name; }),
                  hits.end() - 1)
            << name;
    const auto best = std::max_element(
        hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.score < b.score; });
    EXPECT_EQ(best->name, L"remote-S.kvq");
    // The loaded hit is the best-scored one, which sits at the list's last index.
    EXPECT_EQ(viewer.Control().GetCurrentHit().Name, L"remote-S.kvq");
    EXPECT_EQ(viewer.Control().GetCurrentHitIndex(), static_cast<int>(hits.size()) - 1);
    // Of all the hits, only the loaded one's key was fetched from the server.
    EXPECT_EQ(network.RequestedKeys(), std::vector<std::string>{"remote-S.kvq"});
    EXPECT_EQ(viewer.CountEvents(ImageLoadedEvent), 1);
    // The crosshair is set to the searched place itself, not to where any image's crosshair lies.
    EXPECT_EQ(viewer.Control().GetCrosshair().x, warehouse.placeA.x);
    EXPECT_EQ(viewer.Control().GetCrosshair().y, warehouse.placeA.y);
    EXPECT_EQ(viewer.Control().GetCurrentDirectionLetter(), L"S");
    EXPECT_EQ(viewer.LastError(), L"");
}

TEST(SearchAndLoad, TheBestLocalHitIsTheSouthViewOfThePlace) {
    SearchViewer viewer;
    EXPECT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    EXPECT_EQ(viewer.Shown(), L"a-S.kvq");
    // Without cardinal sorting the nearest view wins, whatever its side; the flag acts on the
    // next search only.
    viewer.CallVoid(SetSortId, {ScopedVariant::I2(0)});
    // SetSort has not changed the shown hit: it still has the high score of place A's south view.
    EXPECT_EQ(viewer.Control().GetCurrentHit().HitScore > 40000.0, true);
    // The search at place B is the first to run with sorting off, and it picks a b- view scoring
    // under 10000.
    EXPECT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeB), 0);
    EXPECT_LT(viewer.Control().GetCurrentHit().HitScore, 10000.0);
    EXPECT_EQ(viewer.Shown().substr(0, 2), L"b-");
}

TEST(SearchAndLoad, AKeyWithQueryCharactersReachesTheServerAsOneValue) {
    // A space and each of & # = + ? % would split or change a query value if it were sent raw.
    const std::string key = "shot &#7 = a+b?%.kvq";
    LoopbackWarehouse network({NetworkCopy(L"a-S", key)});
    SearchViewer viewer;
    // The warehouse name also holds a space and an '&'.
    EXPECT_EQ(viewer.SearchAndLoad(network.Entry("ware house&1"), SharedWarehouse().placeA), 0);
    EXPECT_EQ(network.RequestedKeys(), std::vector<std::string>{key});
    EXPECT_TRUE(viewer.Control().GetImage() != nullptr);
    // The empty-name entry minus its last character is the server's base; the worked encoding is '
    // ' to %20, & to %26, # to %23, = to %3D, + to %2B, ? to %3F and % to %25.
    EXPECT_EQ(viewer.CallText(GetFullPathId, {ScopedVariant::Text(L"S")}),
              network.Entry("").substr(0, network.Entry("").size() - 1) +
                  L"/LoadImage.aspx?Command=LoadImage&Warehouse=ware%20house%261&Key="
                  L"shot%20%26%237%20%3D%20a%2Bb%3F%25.kvq");
}

TEST(SearchAndLoad, AWarehouseNameWithFormCharactersIsSearchedAndServedUnderThatName) {
    // '%', '+', '&', spaces and a letter beyond ASCII; "%20" would be read as a space if the
    // name were sent as it is.
    const std::wstring name = L"my%20ware+house & Caf\u00e9";
    // The same name in UTF-8: é is the two bytes C3 A9.
    const std::string utf8Name = "my%20ware+house & Caf\xC3\xA9";
    const std::string key = "shot+1 & 2.kvq";
    LoopbackWarehouse network({NetworkCopy(L"a-S", key)}, utf8Name);
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(network.Entry(name), SharedWarehouse().placeA), 0);
    // Both the search and the image request reached the server with the name decoded back to these
    // exact bytes.
    EXPECT_EQ(network.SearchedWarehouses(), std::vector<std::string>{utf8Name});
    EXPECT_EQ(network.ImageWarehouses(), std::vector<std::string>{utf8Name});
    EXPECT_EQ(network.RequestedKeys(), std::vector<std::string>{key});
    EXPECT_TRUE(viewer.Control().GetImage() != nullptr);
    EXPECT_EQ(viewer.LastError(), L"");
    // The hit list's address of the loaded hit names the warehouse the same way.
    const std::wstring folder = network.Entry(std::wstring());
    // The '%' of "%20" is sent as %25, giving "%2520", and é goes out as its UTF-8 bytes %C3%A9.
    EXPECT_EQ(viewer.CallText(GetFullPathId, {ScopedVariant::Text(L"S")}),
              folder.substr(0, folder.size() - 1) +
                  L"/LoadImage.aspx?Command=LoadImage&Warehouse=my%2520ware%2Bhouse%20%26%20Caf"
                  L"%C3%A9&Key=shot%2B1%20%26%202.kvq");
}

TEST(SearchAndLoad, AWarehouseThatDropsTheConnectionIsSkippedAndNamed) {
    LoopbackWarehouse network({NetworkCopy(L"a-S", "remote-S.kvq")});
    // Every connection to the loopback server is dropped, so the network entry cannot be searched.
    network.DropConnections(true);
    SearchViewer viewer;
    viewer.ClearEvents();
    // Still 0, because the local warehouse answers and its best hit is loaded.
    EXPECT_EQ(viewer.SearchAndLoad(LocalIndex() + L";" + network.Entry("remote"),
                                   SharedWarehouse().placeA),
              0);
    EXPECT_EQ(viewer.Shown(), L"a-S.kvq");
    EXPECT_EQ(viewer.LastError(), L"Unable to search ZKW warehouse");
    // Only the warehouse that answered reports an ImagesAvailable.
    EXPECT_EQ(viewer.CountEvents(ImagesAvailableEvent), 1);
}

TEST(SearchAndLoad, NoHitsKeepTheShownImage) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    viewer.ClearEvents();
    // Adding 0.01 to x, in the units the search takes, moves the place off every image, so the
    // search finds no hit.
    const Location nowhere(SharedWarehouse().placeA.x + 0.01, SharedWarehouse().placeA.y);
    EXPECT_EQ(viewer.SearchAndLoad(LocalIndex(), nowhere), Fail);
    EXPECT_EQ(viewer.LastError(), L"No matching images available");
    EXPECT_EQ(viewer.Control().GetStatusText(), L"No matching Images found...");
    // A failed search leaves the earlier image shown.
    EXPECT_EQ(viewer.Shown(), L"a-S.kvq");
    EXPECT_EQ(viewer.CountEvents(ImagesAvailableEvent), 1);
    // An ImagesAvailable is still sent, with all ten classes at zero.
    EXPECT_EQ(viewer.Availability().front(), std::vector<short>(10, 0));
}

TEST(SearchAndLoad, SplitsTheListIntoLocalAndNetworkWarehouses) {
    // A local port that refuses connections, so the network entry gives no hits.
    RefusingLoopbackPort refusing;
    const std::string portText = std::to_string(refusing.Port());
    const std::wstring port(portText.begin(), portText.end());
    struct Case {
        std::wstring list;
        std::vector<std::wstring> names;
        std::vector<std::wstring> paths;
    };
    // An empty entry between ";;" still takes a slot with an empty name and path. A network entry
    // is split at its last '/': the address before it is the path and "Name" after it is the name.
    // Local entries keep empty names.
    const Case cases[] = {
        {L"a.idx ; HTTP://127.0.0.1:" + port + L"/x/y/Name ;; b.idx",
         {L"", L"Name", L"", L""},
         {L"a.idx", L"HTTP://127.0.0.1:" + port + L"/x/y", L"", L"b.idx"}},
        // An "http:" entry without '/' ends the call; the entries before it stay.
        {L"a.idx;http:nowhere;b.idx", {L""}, {L"a.idx"}},
        {L"", {L""}, {L""}},
    };
    SearchViewer viewer;
    for (const Case& c : cases) {
        // Each case ends in Fail, yet the names and paths checked next are still stored.
        EXPECT_EQ(viewer.SearchAndLoad(c.list, SharedWarehouse().placeA), Fail);
        EXPECT_EQ(viewer.Control().GetWarehouseNames(), c.names);
        EXPECT_EQ(viewer.Control().GetWarehousePaths(), c.paths);
    }
    // A null list changes nothing.
    ScopedVariant null;
    // A BSTR variant whose pointer is null.
    null.vt = VT_BSTR;
    null.bstrVal = nullptr;
    EXPECT_EQ(viewer.CallI4(SearchAndLoadId,
                            {std::move(null), ScopedVariant::R8(0.0), ScopedVariant::R8(0.0)}),
              Fail);
    // The paths are still those of the last case, a single empty slot.
    EXPECT_EQ(viewer.Control().GetWarehousePaths(), std::vector<std::wstring>{L""});
}

TEST(SearchAndLoad, DegreesAreTurnedIntoRadians) {
    const Location a = SharedWarehouse().placeA;
    // One degree in radians, pi/180; latitude then longitude are passed in degrees.
    constexpr double Degree = 0.017453292519943295;
    SearchViewer viewer;
    EXPECT_EQ(viewer.CallAndPump(SearchAndLoadDegId, {ScopedVariant::Text(LocalIndex()),
                                                      ScopedVariant::R8(a.y / Degree),
                                                      ScopedVariant::R8(a.x / Degree)}),
              0);
    EXPECT_EQ(viewer.Shown(), L"a-S.kvq");
    // The crosshair holds the place again in radians, within 1e-15.
    EXPECT_NEAR(viewer.Control().GetCrosshair().y, a.y, 1e-15);
    EXPECT_NEAR(viewer.Control().GetCrosshair().x, a.x, 1e-15);
}

TEST(HitList, TheWalkReturnsEveryHitThenFailsUntilItStartsOver) {
    SearchViewer viewer;
    LONG end = 0;
    // Before any search the walk yields nothing and its first call fails.
    EXPECT_TRUE(WalkHits(viewer, end).empty());
    EXPECT_EQ(end, Fail);
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    const std::vector<WalkedHit> hits = WalkHits(viewer, end);
    EXPECT_EQ(end, Fail);
    EXPECT_EQ(hits.size(), viewer.Control().HitList().size());
    HitOut out;
    // Past the end the walk keeps failing, and each failing call leaves the strings untouched.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(viewer.CallI4(GetNextIMageDataId, out.Arguments()), Fail);
    EXPECT_EQ(out.name, nullptr);
    // GetFirstIMageData starts the walk over from the first hit.
    EXPECT_EQ(viewer.CallI4(GetFirstIMageDataId, out.Arguments()), 0);
    EXPECT_EQ(BstrToString(out.name), hits.front().name);
    // A local hit's key is its file name behind an '@'.
    EXPECT_EQ(BstrToString(out.key), L"@" + hits.front().name);
    EXPECT_EQ(BstrToString(out.level), L"Neighborhood");
    EXPECT_EQ(BstrToString(out.date), L"20070101");
    // The orientation is left unwritten for this hit.
    EXPECT_EQ(out.orient, nullptr);
    EXPECT_EQ(viewer.CallI4(GetNextIMageDataId, out.Arguments()), 0);
    EXPECT_EQ(BstrToString(out.name), hits[1].name);
}

TEST(HitList, TheWalkStopsAtTheEndAndANewSearchGoesOnFromThere) {
    // Three network copies with keys r1, r2 and r3, all named "remote-S.kvq".
    LoopbackWarehouse network({NetworkCopy(L"a-S", "r1.kvq"), NetworkCopy(L"a-S", "r2.kvq"),
                               NetworkCopy(L"a-S", "r3.kvq")});
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    LONG end = 0;
    const std::size_t local = WalkHits(viewer, end).size();
    HitOut out;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(viewer.CallI4(GetNextIMageDataId, out.Arguments()), Fail);
    // The index was not reset by the search and stands at the old end.
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex() + L";" + network.Entry("remote"),
                                   SharedWarehouse().placeA),
              0);
    // The local hits fill indices 0 to local-1 and the network hits follow, so r1 sits at index
    // local and r2 at local+1.
    ASSERT_EQ(viewer.Control().HitList().size(), local + 3);
    // The next step gives r2 rather than the first hit, so the walk goes on from its old end into
    // the longer list.
    EXPECT_EQ(viewer.CallI4(GetNextIMageDataId, out.Arguments()), 0);
    EXPECT_EQ(BstrToString(out.key), L"r2.kvq");
}

TEST(HitList, GetFullPathAnswersTheFileOfTheBestHitOfALetter) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    const std::wstring folder = SharedWarehouse().folder.Wide("");
    // Each local file path is the warehouse folder, a backslash and the file name.
    EXPECT_EQ(viewer.CallText(GetFullPathId, {ScopedVariant::Text(L"S")}), folder + L"\\a-S.kvq");
    EXPECT_EQ(viewer.CallText(GetFullPathId, {ScopedVariant::Text(L"O")}), folder + L"\\a-O.kvo");
    EXPECT_EQ(viewer.LastError(), L"");
    // A lower-case letter is refused: the answer is empty and only the status text reports it.
    EXPECT_EQ(viewer.CallText(GetFullPathId, {ScopedVariant::Text(L"n")}), L"");
    EXPECT_EQ(viewer.Control().GetStatusText(), L"ERROR: Invalid input parameter.");
    // Every class filtered out: no letter has an enabled hit.
    std::vector<ScopedVariant> none;
    // One false for each of Filter's ten classes.
    for (int i = 0; i < 10; ++i)
        none.push_back(ScopedVariant::Bool(false));
    viewer.ClearEvents();
    EXPECT_EQ(viewer.CallI4(FilterId, std::move(none)), 0);
    // The filter sends one ImagesAvailable, with every class at zero.
    EXPECT_EQ(viewer.Availability(), std::vector<std::vector<short>>{std::vector<short>(10, 0)});
    EXPECT_EQ(viewer.CallText(GetFullPathId, {ScopedVariant::Text(L"N")}), L"");
    EXPECT_EQ(viewer.Control().GetStatusText(), L"ERROR: No matching image found.");
    // GetFullPath reports its errors in the status text and leaves LastError empty.
    EXPECT_EQ(viewer.LastError(), L"");
}

TEST(UpdateImageList, SearchesAtTheCrosshairAndLeavesTheShownHitAlone) {
    SearchViewer viewer;
    // With no crosshair yet there is nowhere to search.
    EXPECT_EQ(viewer.CallI4(UpdateImageListId), Fail);
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    const WarehouseHitData shown = viewer.Control().GetCurrentHit();
    ASSERT_NEAR(shown.ShotAzimuth, 0.0, 1e-9);
    // The north view, whose shot angle is not 0.
    ASSERT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"N")}), 0);
    const double north = viewer.Control().GetCurrentHit().ShotAzimuth;
    const double resolution = viewer.Control().GetCurrentHit().Resolution;
    // The north view is shot at pi.
    ASSERT_NEAR(north, 3.14159265358979, 1e-6);
    viewer.ClearEvents();
    EXPECT_EQ(viewer.CallI4(UpdateImageListId), 0);
    EXPECT_EQ(viewer.CountEvents(ImagesAvailableEvent), 1);
    // After the new search the current hit is still the north view, with the same azimuth and
    // resolution.
    EXPECT_EQ(viewer.Control().GetCurrentHit().ShotAzimuth, north);
    EXPECT_EQ(viewer.Control().GetCurrentHit().Resolution, resolution);
    EXPECT_EQ(viewer.Shown(), L"a-N.kvq");
    // Without a crosshair the list stays.
    const std::size_t count = viewer.Control().HitList().size();
    viewer.CallI4(UnloadId);
    EXPECT_EQ(viewer.CallI4(UpdateImageListId), Fail);
    // Unload removes the crosshair, so the update fails and the list keeps its size.
    EXPECT_EQ(viewer.Control().HitList().size(), count);
}

// The address is the base, then "/LoadImage.aspx?Command=LoadImage", the warehouse, "&Tiled=true"
// for the true flag, and the key, each value percent-encoded.
TEST(ImageAddress, CarriesTheNameAndKeyEncodedAsQueryValues) {
    EXPECT_EQ(
        ViewerSearch::MakeLoadImageUrl(L"http://h/w", L"W 1", true, L"k#1.kvq"),
        L"http://h/w/LoadImage.aspx?Command=LoadImage&Warehouse=W%201&Tiled=true&Key=k%231.kvq");
}
