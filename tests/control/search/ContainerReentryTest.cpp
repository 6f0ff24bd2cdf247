// A container that calls back into the control from inside its events, as containers do: it
// lets the control go, unloads, loads, switches tools, zooms, removes the layers or searches
// again inside a handler. The control must survive the call it is in, finish it on the new
// state, paint what it holds, give the capture back and keep a hit list whose hits each appear
// once, tagged with their own warehouse. Over a warehouse of its own: two places seen from four
// sides (and an ortho view of the first) in images larger than the window, each over a sloped
// terrain, listed twice as two warehouses.
#include "control/dispatch/DispatchTable.h"
#include "tests/control/search/SearchFixture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

using namespace searchtest;
namespace EventId = ViewerDispatch::EventId;

namespace {

enum ReentryMember : DISPID {
    AddLayerPointsId = 34,
    RemoveAllLayersId = 67,
};

constexpr int PanTool = 10;
constexpr int DistanceTool = 2;

ScopedVariant Doubles(const std::vector<double>& values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    std::copy(values.begin(), values.end(), static_cast<double*>(array->pvData));
    return ScopedVariant::Array(array);
}

struct ReentryWarehouse {
    TempFolder folder;
    samplewarehouse::WrittenWarehouse written;
    Location placeA;
    Location placeB;

    // The index listed as two warehouses; and once.
    std::wstring TwoWarehouses() const { return written.indexPath + L";" + written.indexPath; }
    std::wstring OneWarehouse() const { return written.indexPath; }
    std::wstring ImagePath(const std::wstring& name) const {
        for (const auto& image : written.images)
            if (FileName(image.imagePath) == name)
                return image.imagePath;
        ADD_FAILURE() << "no image";
        return L"";
    }
};

const ReentryWarehouse& Warehouse() {
    static const std::unique_ptr<ReentryWarehouse> warehouse = [] {
        auto made = std::make_unique<ReentryWarehouse>();
        auto images = samplewarehouse::DirectionSet(L"a-", {5.0, 5.0}, 640, 480, true);
        for (auto& image : samplewarehouse::DirectionSet(L"b-", {65.0, 5.0}, 640, 480, false))
            images.push_back(std::move(image));
        for (auto& image : images)
            image.request.elevation = sampleimages::ElevationSetup{250.0, 0.1, 0.0};
        EXPECT_TRUE(samplewarehouse::WriteWarehouse(made->folder.Wide(""), L"reentry.idx", images,
                                                    made->written));
        const auto& scene = *made->written.images.front().scene;
        made->placeA = scene.ToGround({5.0, 5.0});
        made->placeB = scene.ToGround({65.0, 5.0});
        return made;
    }();
    return *warehouse;
}

// A viewer showing place A from the two warehouses, with a layer line across the window, the
// search tool searching where it is clicked, and a tool chosen.
class ReentryViewer : public SearchViewer {
public:
    explicit ReentryViewer(int tool) {
        EXPECT_EQ(SearchAndLoad(Warehouse().TwoWarehouses(), Warehouse().placeA), 0);
        EXPECT_EQ(Put(Dispatch(), AutoUpdateImageListId, ScopedVariant::Bool(true)), S_OK);
        const Location a = PlaceAt({60, 60});
        const Location b = PlaceAt({340, 240});
        EXPECT_EQ(CallI4(AddLayerPointsId,
                         {ScopedVariant::I4(2), Doubles({a.y, b.y}), Doubles({a.x, b.x})}),
                  0);
        SelectTool(tool);
        host->Pump();
        ClearEvents();
    }

    void SelectTool(int tool) { EXPECT_EQ(Put(Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK); }
    int Tool() {
        ScopedVariant result;
        EXPECT_EQ(Get(Dispatch(), ToolId, &result), S_OK);
        return result.vt == VT_I4 ? result.lVal : -1;
    }
    short DisplayCompass() {
        ScopedVariant result;
        EXPECT_EQ(Get(Dispatch(), DisplayCompassId, &result), S_OK);
        return result.vt == VT_BOOL ? result.boolVal : -1;
    }
    Location PlaceAt(POINT point) const {
        const auto& control = Control();
        return control.GetImage()->PixelToGround(
            control.GetViewInfo()->ViewToImage(XYPair<int>(point.x, point.y)));
    }
    // Calls made from inside a handler: no pumping, as a handler does not pump.
    void Search(const std::wstring& list, const Location& at) {
        Call(Dispatch(), SearchAndLoadId,
             {ScopedVariant::Text(list), ScopedVariant::R8(at.y), ScopedVariant::R8(at.x)});
    }

    // The container's handler: the call runs inside the first firing of the event.
    void ReactOnce(DISPID event, std::function<void()> call) {
        reacted = false;
        sink.reaction = [this, event, call = std::move(call)](DISPID id) {
            if (id != event || reacted)
                return;
            reacted = true;
            call();
        };
    }

    bool reacted = false;
};

// Pixels that differ between two pictures of the window (every pixel when the sizes differ).
int CountDiffering(const platform::WindowPixels& a, const platform::WindowPixels& b) {
    if (a.pixels.size() != b.pixels.size())
        return static_cast<int>(std::max(a.pixels.size(), b.pixels.size()));
    int differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        differing += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF) ? 1 : 0;
    return differing;
}

// What the window shows differs nowhere from a whole new rendering of what the control holds
// (no scroll moves pixels between the two pictures).
void ExpectPaintIsAFreshRendering(ReentryViewer& viewer) {
    viewer.host->Pump();
    const platform::WindowPixels shown = viewer.Pixels();
    viewer.CallVoid(RedrawControlId);
    viewer.host->Pump();
    EXPECT_EQ(CountDiffering(shown, viewer.Pixels()), 0);
}

// Each hit appears once, tagged with a warehouse of the list, and every listing of the same
// index holds the same hits.
void ExpectEachHitOnceWithItsWarehouse(const CQuorvantelViewerCtrl& control) {
    const auto& paths = control.GetWarehousePaths();
    std::set<const WarehouseHitData*> seen;
    std::map<int, std::multiset<std::wstring>> namesOf;
    for (const auto& hit : control.GetHitList()) {
        ASSERT_TRUE(hit);
        EXPECT_TRUE(seen.insert(hit.get()).second) << "a hit listed twice";
        ASSERT_GE(hit->WarehouseIndex, 0);
        ASSERT_LT(static_cast<std::size_t>(hit->WarehouseIndex), paths.size());
        namesOf[hit->WarehouseIndex].insert(hit->Name);
    }
    for (const auto& [index, names] : namesOf) {
        for (const auto& [other, otherNames] : namesOf) {
            if (paths[static_cast<std::size_t>(index)] == paths[static_cast<std::size_t>(other)]) {
                EXPECT_EQ(names, otherNames) << index << " " << other;
            }
        }
    }
}

// ---- The table: every event x a container call inside its handler

struct EventCase {
    const char* name;
    DISPID event;
    int tool;
    std::function<void(ReentryViewer&)> cause;
    // Runs before the handler is in place.
    std::function<void(ReentryViewer&)> prepare = nullptr;
};

// The ortho view of place A, whose terrain the elevation tool reads.
void ShowOrtho(ReentryViewer& viewer) {
    EXPECT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"O")}), 0);
    viewer.ClearEvents();
}

void DragAcross(ReentryViewer& viewer) {
    viewer.host->Drag({120, 100}, {280, 200}, 4);
}

const std::vector<EventCase>& EventCases() {
    static const std::vector<EventCase> cases = {
        {"Location", LocationEvent, 1,
         [](ReentryViewer& v) {
             v.host->Click({200, 150});
         }},
        {"Distance", EventId::Distance, 2, DragAcross},
        {"Area", EventId::Area, 4, DragAcross},
        {"Bearing", EventId::Bearing, 3, DragAcross},
        {"Height", EventId::Height, 5, DragAcross},
        {"Zoom", ZoomEvent, 6,
         [](ReentryViewer& v) {
             v.host->Click({200, 150});
         }},
        {"Elevation", EventId::Elevation, 7, DragAcross, ShowOrtho},
        {"WalkingMan", WalkingManEvent, 8, DragAcross},
        {"ImagesAvailable", ImagesAvailableEvent, 0,
         [](ReentryViewer& v) { v.CallI4(UpdateImageListId); }},
        {"ImageLoaded", ImageLoadedEvent, 0,
         [](ReentryViewer& v) { v.Search(Warehouse().TwoWarehouses(), Warehouse().placeA); }},
        {"ViewUpdated", ViewUpdatedEvent, PanTool, DragAcross},
        {"ImageExtracted", EventId::ImageExtracted, 9, DragAcross},
    };
    return cases;
}

struct CallCase {
    const char* name;
    std::function<void(ReentryViewer&)> call;
    bool releases = false;
};

const std::vector<CallCase>& CallCases() {
    static const std::vector<CallCase> cases = {
        {"Release", [](ReentryViewer& v) { v.ReleaseControl(); }, true},
        {"Unload", [](ReentryViewer& v) { Call(v.Dispatch(), UnloadId); }},
        {"Load",
         [](ReentryViewer& v) {
             Call(v.Dispatch(), UnloadId);
             Call(v.Dispatch(), LoadId, {ScopedVariant::Text(Warehouse().ImagePath(L"b-N.kvq"))});
         }},
        {"Tool",
         [](ReentryViewer& v) { v.SelectTool(v.Tool() == PanTool ? DistanceTool : PanTool); }},
        {"Zoomfactor",
         [](ReentryViewer& v) { Put(v.Dispatch(), ZoomfactorId, ScopedVariant::R8(0.75)); }},
        {"RemoveAllLayers", [](ReentryViewer& v) { Call(v.Dispatch(), RemoveAllLayersId); }},
        {"SearchAndLoad",
         [](ReentryViewer& v) { v.Search(Warehouse().OneWarehouse(), Warehouse().placeB); }},
        {"UpdateImageList", [](ReentryViewer& v) { Call(v.Dispatch(), UpdateImageListId); }},
    };
    return cases;
}

class CallInsideEvent : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(CallInsideEvent, LeavesAControlThatIsGoneOrConsistent) {
    const EventCase& event = EventCases()[std::get<0>(GetParam())];
    const CallCase& call = CallCases()[std::get<1>(GetParam())];
    ReentryViewer viewer(event.tool);
    ASSERT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
    if (event.prepare)
        event.prepare(viewer);
    const HWND window = viewer.Window();
    viewer.ReactOnce(event.event, [&viewer, &call] { call.call(viewer); });

    event.cause(viewer);
    viewer.host->Pump();

    ASSERT_TRUE(viewer.reacted) << "the event did not come";
    EXPECT_TRUE(viewer.host->Failures().empty());
    EXPECT_EQ(GetCapture(), nullptr);
    if (call.releases) {
        EXPECT_FALSE(IsWindow(window));
        return;
    }
    EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
    ExpectEachHitOnceWithItsWarehouse(viewer.Control());
    ExpectPaintIsAFreshRendering(viewer);
}

std::string CaseName(const ::testing::TestParamInfo<CallInsideEvent::ParamType>& info) {
    return std::string(EventCases()[std::get<0>(info.param)].name) + "_" +
           CallCases()[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryEvent, CallInsideEvent,
                         ::testing::Combine(::testing::Range<std::size_t>(0, EventCases().size()),
                                            ::testing::Range<std::size_t>(0, CallCases().size())),
                         CaseName);

} // namespace

namespace {

std::vector<DISPID> IdsOf(const ReentryViewer& viewer) {
    std::vector<DISPID> ids;
    for (const EventValue& event : viewer.Events())
        ids.push_back(event.id);
    return ids;
}

TEST(ContainerReentry, ALastReleaseInsideTheDistanceOfAReleaseFreesTheControlAfterTheMessage) {
    ReentryViewer viewer(DistanceTool);
    const HWND window = viewer.Window();
    viewer.host->MouseDown({120, 100});
    viewer.host->MouseMove({200, 150});
    viewer.ReactOnce(EventId::Distance, [&viewer] { viewer.ReleaseControl(); });
    viewer.host->MouseUp({280, 200});
    ASSERT_TRUE(viewer.reacted);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(viewer.host->Failures().empty());
}

// A search started inside ImagesAvailable ends first; the outer search then publishes its own
// warehouses and hits and loads its best hit.
TEST(ContainerReentry, ASearchInsideImagesAvailableEndsBeforeTheOuterOneReplacesItsResults) {
    const std::vector<CallCase> nested = {
        {"SearchAndLoad with fewer warehouses",
         [](ReentryViewer& v) { v.Search(Warehouse().OneWarehouse(), Warehouse().placeB); }},
        {"UpdateImageList", [](ReentryViewer& v) { Call(v.Dispatch(), UpdateImageListId); }},
    };
    for (const CallCase& call : nested) {
        SCOPED_TRACE(call.name);
        ReentryViewer viewer(0);
        const std::size_t hitsOfTheList = viewer.Control().GetHitList().size();
        ASSERT_GT(hitsOfTheList, 0u);
        ASSERT_EQ(viewer.Control().GetWarehousePaths().size(), 2u);
        Call(viewer.Dispatch(), UnloadId);
        viewer.ReactOnce(ImagesAvailableEvent, [&viewer, &call] { call.call(viewer); });
        EXPECT_EQ(viewer.SearchAndLoad(Warehouse().TwoWarehouses(), Warehouse().placeA), 0);
        ASSERT_TRUE(viewer.reacted);
        EXPECT_EQ(viewer.Control().GetWarehousePaths().size(), 2u);
        EXPECT_EQ(viewer.Control().GetHitList().size(), hitsOfTheList);
        ExpectEachHitOnceWithItsWarehouse(viewer.Control());
        EXPECT_EQ(viewer.Shown(), L"a-S.kvq");
    }
}

// A change of Tool during a drag (the viewer's shortcuts while the button is held), like a loss
// of the capture, ends the drag: the band goes, the capture comes back, the overlays are shown,
// and what the new tool receives of the old drag moves nothing.
TEST(ContainerReentry, AChangeOfToolOrALossOfTheCaptureEndsTheDragInProgress) {
    const int tools[] = {1, 2, 3, 5, 6, 9, PanTool};
    for (const bool captureLoss : {false, true}) {
        for (const int tool : tools) {
            SCOPED_TRACE(testing::Message()
                         << "tool " << tool << (captureLoss ? ", capture lost" : ""));
            ReentryViewer viewer(tool);
            viewer.host->MouseDown({120, 100});
            viewer.host->MouseMove({200, 150});
            viewer.host->MouseMove({240, 170});
            if (captureLoss)
                viewer.host->TakeCapture();
            else
                viewer.SelectTool(tool == PanTool ? DistanceTool : PanTool);
            EXPECT_EQ(GetCapture(), nullptr);
            EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
            EXPECT_FALSE(viewer.Control().GetCompassOverlay()->hidden);
            ExpectPaintIsAFreshRendering(viewer);

            const XYPair<int> scroll = viewer.ScrollPosition();
            viewer.ClearEvents();
            viewer.host->MouseMove({360, 270});
            viewer.host->MouseUp({360, 270});
            viewer.host->Pump();
            EXPECT_EQ(viewer.ScrollPosition(), scroll);
            for (const EventValue& event : viewer.Events())
                EXPECT_FALSE(event.id == ViewUpdatedEvent && event.value == 1.0);
            EXPECT_EQ(GetCapture(), nullptr);
        }
    }
}

// DisplayCompass set while the pan tool drags (its overlays are off then) holds after the
// release.
TEST(ContainerReentry, DisplayCompassSetDuringAPanHoldsAfterTheRelease) {
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        ReentryViewer viewer(PanTool);
        EXPECT_EQ(Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(!shown)), S_OK);
        viewer.ReactOnce(ViewUpdatedEvent, [&viewer, shown] {
            Put(viewer.Dispatch(), DisplayCompassId, ScopedVariant::Bool(shown));
        });
        viewer.host->Drag({200, 150}, {150, 120}, 3);
        ASSERT_TRUE(viewer.reacted);
        EXPECT_EQ(viewer.DisplayCompass(), shown ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(viewer.Control().GetCompassOverlay()->hidden, !shown);
        ExpectPaintIsAFreshRendering(viewer);
    }
}

TEST(ContainerReentry, TheMessageEndsWithTheToolThatBeganItWhateverAHandlerSelects) {
    // Pan chosen inside the Distance of the release: the measurement's line stays, and nothing
    // of a pan's release follows.
    {
        ReentryViewer viewer(DistanceTool);
        viewer.host->MouseDown({120, 100});
        viewer.host->MouseMove({200, 150});
        viewer.ClearEvents();
        viewer.ReactOnce(EventId::Distance, [&viewer] { viewer.SelectTool(PanTool); });
        viewer.host->MouseUp({280, 200});
        ASSERT_TRUE(viewer.reacted);
        EXPECT_EQ(viewer.Control().GetAnnotations().size(), 1u);
        EXPECT_EQ(IdsOf(viewer), std::vector<DISPID>{EventId::Distance});
        ExpectPaintIsAFreshRendering(viewer);
    }
    // Another tool chosen inside the ViewUpdated of the pan's release: the overlays come back.
    {
        ReentryViewer viewer(PanTool);
        viewer.host->MouseDown({200, 150});
        viewer.host->MouseMove({180, 140});
        viewer.ClearEvents();
        viewer.ReactOnce(ViewUpdatedEvent, [&viewer] { viewer.SelectTool(DistanceTool); });
        viewer.host->MouseUp({150, 120});
        ASSERT_TRUE(viewer.reacted);
        // The release's own step of the drag.
        ASSERT_FALSE(viewer.Events().empty());
        EXPECT_EQ(viewer.Events().front(), (EventValue{ViewUpdatedEvent, 1.0}));
        EXPECT_EQ(viewer.DisplayCompass(), VARIANT_TRUE);
        EXPECT_FALSE(viewer.Control().GetCompassOverlay()->hidden);
        EXPECT_EQ(GetCapture(), nullptr);
        ExpectPaintIsAFreshRendering(viewer);
    }
}

// Whatever a handler of the events of a hit's loading does, the navigation ends on what is
// shown: the current hit index, when there is one, names the current hit in the hit list, and
// an image shown is the current hit's.
TEST(ContainerReentry, TheNavigationAgreesWithTheHitListAfterACallInsideALoadsEvents) {
    const auto navigateNorth = [](ReentryViewer& v) {
        v.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"N")});
    };
    const std::vector<EventCase> loads = {
        {"SearchAndLoad", ImageLoadedEvent, 0,
         [](ReentryViewer& v) {
             v.SearchAndLoad(Warehouse().TwoWarehouses(), Warehouse().placeA);
         }},
        {"NavigateViewFrom", ImageLoadedEvent, 0, navigateNorth},
        {"NavigateViewFrom, its Zoom", ZoomEvent, 0, navigateNorth},
        {"NavigateViewNext", ImageLoadedEvent, 0,
         [](ReentryViewer& v) { v.CallAndPump(NavigateViewNextId, {ScopedVariant::Bool(true)}); }},
    };
    const std::vector<CallCase> nested = {
        {"Unload", [](ReentryViewer& v) { Call(v.Dispatch(), UnloadId); }},
        {"Load", CallCases()[2].call},
        {"SearchAndLoad",
         [](ReentryViewer& v) { v.Search(Warehouse().OneWarehouse(), Warehouse().placeB); }},
        {"UpdateImageList", [](ReentryViewer& v) { Call(v.Dispatch(), UpdateImageListId); }},
    };
    for (const EventCase& load : loads) {
        for (const CallCase& call : nested) {
            SCOPED_TRACE(std::string(load.name) + " / " + call.name);
            ReentryViewer viewer(0);
            viewer.ReactOnce(load.event, [&viewer, &call] { call.call(viewer); });
            load.cause(viewer);
            ASSERT_TRUE(viewer.reacted);
            const CQuorvantelViewerCtrl& control = viewer.Control();
            const int index = control.GetCurrentHitIndex();
            if (index < 0)
                continue;
            ASSERT_LT(static_cast<std::size_t>(index), control.GetHitList().size());
            const WarehouseHitData& listed = *control.GetHitList()[static_cast<std::size_t>(index)];
            EXPECT_EQ(listed.Key, control.GetCurrentHit().Key);
            EXPECT_EQ(listed.WarehouseIndex, control.GetCurrentHit().WarehouseIndex);
            if (!viewer.Shown().empty()) {
                EXPECT_EQ(viewer.Shown(), listed.Name);
            }
        }
    }
}

} // namespace
