// The search tool (Tool 1) and the navigate tool (Tool 8) driven with the mouse and keys in
// the headless host, over the shared warehouse.
#include "tests/control/search/SearchFixture.h"

#include <cmath>

using namespace searchtest;
using loopbackwarehouse::LoopbackWarehouse;

namespace {

std::wstring LocalIndex() {
    return SharedWarehouse().written.indexPath;
}

// The ground place a window point shows.
Location PlaceAt(const CQuorvantelViewerCtrl& control, POINT point) {
    return control.GetImage()->PixelToGround(
        control.GetViewInfo()->ViewToImage(XYPair<int>(point.x, point.y)));
}

// The ground distance of two places in the scene's local metres (the tangent plane at the
// scene's origin, independent of the geodesy the tool measures with).
double LocalMetres(const Location& a, const Location& b) {
    const auto& scene = *SharedWarehouse().scene;
    const sampleimages::LocalPoint p = scene.ToLocal(a);
    const sampleimages::LocalPoint q = scene.ToLocal(b);
    return std::hypot(p.east - q.east, p.north - q.north);
}

// The latitude and longitude of the last Location event; NaN when none.
std::pair<double, double> LastLocation(const SearchViewer& viewer) {
    std::pair<double, double> last{std::nan(""), std::nan("")};
    for (const auto& event : viewer.sink.events)
        if (event.id == LocationEvent)
            last = {event.arguments[0].dblVal, event.arguments[1].dblVal};
    return last;
}

double LastWalkingMan(const SearchViewer& viewer) {
    double last = -1.0;
    for (const EventValue& event : viewer.Events())
        if (event.id == WalkingManEvent)
            last = event.value;
    return last;
}

void SelectTool(SearchViewer& viewer, int tool) {
    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK);
    viewer.host->Pump();
}

} // namespace

TEST(SearchTool, AClickSearchesThereAndThenReportsThePlace) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    ASSERT_EQ(Put(viewer.Dispatch(), AutoUpdateImageListId, ScopedVariant::Bool(true)), S_OK);
    SelectTool(viewer, 1);
    const POINT b = WindowPointOf(viewer.Control(), SharedWarehouse().placeB);
    const Location clicked = PlaceAt(viewer.Control(), b);
    viewer.ClearEvents();
    viewer.host->Click(b);
    std::vector<DISPID> order;
    for (const EventValue& event : viewer.Events())
        if (event.id == ImagesAvailableEvent || event.id == LocationEvent)
            order.push_back(event.id);
    EXPECT_EQ(order, (std::vector<DISPID>{ImagesAvailableEvent, LocationEvent}));
    const auto [latitude, longitude] = LastLocation(viewer);
    EXPECT_DOUBLE_EQ(latitude, clicked.y);
    EXPECT_DOUBLE_EQ(longitude, clicked.x);
    EXPECT_EQ(viewer.Control().GetCrosshair(), clicked);
    // The list now holds the hits at the clicked place; the shown image stays.
    bool placeBViews = false;
    for (const auto& hit : viewer.Control().HitList())
        placeBViews = placeBViews || hit->Name == L"b-S.kvq";
    EXPECT_TRUE(placeBViews);
    EXPECT_EQ(viewer.Shown(), L"a-S.kvq");

    // Without AutoUpdateImageList only the place is reported.
    ASSERT_EQ(Put(viewer.Dispatch(), AutoUpdateImageListId, ScopedVariant::Bool(false)), S_OK);
    viewer.ClearEvents();
    viewer.host->Click(WindowPointOf(viewer.Control(), SharedWarehouse().placeA));
    EXPECT_EQ(viewer.CountEvents(ImagesAvailableEvent), 0);
    EXPECT_EQ(viewer.CountEvents(LocationEvent), 1);
}

TEST(SearchTool, AWarehouseAClickCannotSearchIsNamedInTheLastError) {
    LoopbackWarehouse network({});
    network.DropConnections(true);
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex() + L";" + network.Entry("remote"),
                                   SharedWarehouse().placeA),
              0);
    ASSERT_EQ(Put(viewer.Dispatch(), AutoUpdateImageListId, ScopedVariant::Bool(true)), S_OK);
    SelectTool(viewer, 1);
    viewer.ClearEvents();
    viewer.host->Click(WindowPointOf(viewer.Control(), SharedWarehouse().placeB));
    EXPECT_EQ(viewer.CountEvents(LocationEvent), 1);
    EXPECT_EQ(viewer.LastError(), L"Unable to search ZKW warehouse");
}

TEST(NavigateTool, ADragWalksALegAndLoadsTheSameSideAtItsEnd) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    ASSERT_EQ(viewer.Shown(), L"a-S.kvq");
    viewer.ClearEvents();
    SelectTool(viewer, 8);
    EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{WalkingManEvent, 0.0}}));
    const POINT from = WindowPointOf(viewer.Control(), SharedWarehouse().placeA);
    const POINT to = WindowPointOf(viewer.Control(), SharedWarehouse().placeB);
    const Location end = PlaceAt(viewer.Control(), to);
    viewer.ClearEvents();
    // Ctrl, which starts a box with the distance tool, changes nothing here.
    viewer.host->Drag(from, to, 6, MK_CONTROL);
    viewer.host->Pump();

    // The leg runs from the walk's start (the crosshair) to the release.
    EXPECT_NEAR(LastWalkingMan(viewer), LocalMetres(SharedWarehouse().placeA, end), 0.5);
    EXPECT_NEAR(LastWalkingMan(viewer), 60.0, 2.0);
    EXPECT_EQ(viewer.Shown(), L"b-S.kvq");
    EXPECT_EQ(viewer.Control().GetCrosshair(), end);
    const auto [latitude, longitude] = LastLocation(viewer);
    EXPECT_DOUBLE_EQ(latitude, end.y);
    EXPECT_DOUBLE_EQ(longitude, end.x);
    EXPECT_EQ(viewer.Control().GetAnnotations().size(), 1u);
    EXPECT_FALSE(IsWhite(viewer.Pixels()));
}

// Choosing the tool always starts a new walk and reports it; without a crosshair the next
// press starts it where it is made.
TEST(NavigateTool, ChoosingItStartsANewWalkWithOrWithoutACrosshair) {
    struct Case {
        const char* name;
        bool search; // a search sets the crosshair; a plain Load does not
    };
    for (const Case& c : {Case{"crosshair", true}, Case{"no crosshair", false}}) {
        SCOPED_TRACE(c.name);
        SearchViewer viewer;
        SelectTool(viewer, 8); // without an image
        EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{WalkingManEvent, 0.0}}));
        if (c.search)
            ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
        else
            ASSERT_EQ(viewer.Load(SharedWarehouse().Image(L"a-S").imagePath), 0);
        ASSERT_EQ(viewer.Control().GetCrosshair().y != -10000.0, c.search);
        viewer.ClearEvents();
        SelectTool(viewer, 8);
        EXPECT_EQ(viewer.Events(), (std::vector<EventValue>{{WalkingManEvent, 0.0}}));
        // The first leg starts at the crosshair, or at its own press.
        const POINT from{200, 200};
        const POINT to{200, 150};
        const Location start =
            c.search ? viewer.Control().GetCrosshair() : PlaceAt(viewer.Control(), from);
        const Location end = PlaceAt(viewer.Control(), to);
        viewer.host->Drag(from, to, 3);
        viewer.host->Pump();
        EXPECT_NEAR(LastWalkingMan(viewer), LocalMetres(start, end), 0.5);
    }
}

TEST(NavigateTool, KeysStepAlongTheWalkAndLoadTheImageThere) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    SelectTool(viewer, 8);
    viewer.host->Drag(WindowPointOf(viewer.Control(), SharedWarehouse().placeA),
                      WindowPointOf(viewer.Control(), SharedWarehouse().placeB), 4);
    viewer.host->Pump();
    ASSERT_EQ(viewer.Shown(), L"b-S.kvq");
    // Right after a release Page Down has nowhere to go.
    viewer.ClearEvents();
    viewer.host->KeyPress(VK_NEXT);
    EXPECT_EQ(viewer.CountEvents(ImageLoadedEvent), 0);
    // Page Up reaches the start of the leg.
    viewer.host->KeyPress(VK_PRIOR);
    viewer.host->Pump();
    EXPECT_EQ(viewer.Shown(), L"a-S.kvq");
    EXPECT_EQ(viewer.CountEvents(LocationEvent), 1);
    // Home at the first point moves nothing; End goes back to the leg's end.
    viewer.ClearEvents();
    viewer.host->KeyPress(VK_HOME);
    EXPECT_EQ(viewer.CountEvents(ImageLoadedEvent), 0);
    viewer.host->KeyPress(VK_END);
    viewer.host->Pump();
    EXPECT_EQ(viewer.Shown(), L"b-S.kvq");
    // Insert navigates at the step point.
    viewer.ClearEvents();
    viewer.host->KeyPress(VK_INSERT);
    EXPECT_EQ(viewer.CountEvents(ImageLoadedEvent), 1);
    EXPECT_EQ(viewer.Shown(), L"b-S.kvq");
}

TEST(NavigateTool, ADoubleClickRestartsTheWalkAtItsEnd) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    SelectTool(viewer, 8);
    viewer.host->Drag(WindowPointOf(viewer.Control(), SharedWarehouse().placeA),
                      WindowPointOf(viewer.Control(), SharedWarehouse().placeB), 4);
    viewer.host->Pump();
    ASSERT_EQ(viewer.Shown(), L"b-S.kvq");
    // Two clicks at the walk's end: a leg of nothing, then the double click.
    const POINT there = WindowPointOf(viewer.Control(), viewer.Control().GetCrosshair());
    viewer.host->Click(there);
    viewer.host->Click(there);
    viewer.host->Pump();
    const Location restart = viewer.Control().GetCrosshair();
    const POINT start = WindowPointOf(viewer.Control(), restart);
    const POINT north{start.x, start.y - 20};
    const Location end = PlaceAt(viewer.Control(), north);
    viewer.ClearEvents();
    viewer.host->Advance(1000); // the drag's press is no third click
    viewer.host->Drag(start, north, 3);
    EXPECT_NEAR(LastWalkingMan(viewer), LocalMetres(restart, end), 0.5);
    EXPECT_LT(LastWalkingMan(viewer), 30.0);
}
