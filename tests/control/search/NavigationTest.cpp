/*
 * Tests the viewer control's navigation calls: a view from a side letter, from an angle, and the
 * next or previous hit of the same side. Each test checks what the call leaves behind: the shown
 * file, the current hit, side letter, zoom, crosshair, centring, status text, return code and
 * ImageLoaded events. Most tests search the shared local index at place A first. Others build a
 * LoopbackWarehouse of network images over place A, so the order of hits and the keys fetched are
 * known. Each test makes its own SearchViewer, so only the shared warehouse is common to them.
 */
#include "tests/control/search/SearchFixture.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace searchtest;
using loopbackwarehouse::LoopbackWarehouse;
using loopbackwarehouse::NetworkImage;

namespace {

// The path of the index the shared warehouse wrote, passed to SearchAndLoad as the local list.
std::wstring LocalIndex() {
    return SharedWarehouse().written.indexPath;
}

// A network image over place A: the file of a local image, seen from a side, its score set by
// where the place lies in it.
NetworkImage Remote(const std::string& key, const std::wstring& file, double azimuth,
                    XYPair<double> crosshair) {
    // The four footprint vertices are copied by index from the local image a-S, so every network
    // image covers the same ground as it and is found by a search at place A.
    const auto& a = SharedWarehouse().Image(L"a-S");
    NetworkImage image;
    image.key = key;
    image.name = key;
    // The tests pass 0.0 for south views and pi for north views, as their comments on hits 0, 1
    // and 2 show.
    image.azimuth = azimuth;
    image.crosshair = crosshair;
    for (int i = 0; i < 4; ++i)
        image.footprint[static_cast<std::size_t>(i)] = a.Model().GetFootprint().GetVertexRef(i);
    image.file = file;
    return image;
}

// A network image built with BestPlace outranks ones built with Centre: s2.kvq becomes current hit
// 2 although it is listed last.
constexpr XYPair<double> Centre{0.5, 0.5};
constexpr XYPair<double> BestPlace{0.5, 2.0 / 3.0};

// The path of a named shared sample image, used as the file a network image delivers.
std::wstring File(const wchar_t* name) {
    return SharedWarehouse().Image(name).imagePath;
}

} // namespace

TEST(NavigateViewFrom, LoadsTheViewFromTheSideKeepingCrosshairAndZoom) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    // One zoom-in takes the fitted zoom of 1 to 2, so the later check shows that navigation kept
    // it.
    viewer.CallI4(ZoomInId);
    ASSERT_DOUBLE_EQ(viewer.Zoom(), 2.0);
    const Location crosshair = viewer.Control().GetCrosshair();
    // Earlier events are dropped so that the count at the end sees only the navigation's load.
    viewer.ClearEvents();
    EXPECT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"N")}), 0);
    EXPECT_EQ(viewer.Shown(), L"a-N.kvq");
    EXPECT_EQ(viewer.Control().GetCurrentHit().Name, L"a-N.kvq");
    EXPECT_EQ(viewer.Control().GetCurrentDirectionLetter(), L"N");
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 2.0);
    EXPECT_EQ(viewer.Control().GetCrosshair().x, crosshair.x);
    EXPECT_EQ(viewer.Control().GetCrosshair().y, crosshair.y);
    // The view is centred on the crosshair.
    const auto& control = viewer.Control();
    // The crosshair goes from ground to image pixel to view; (200, 150) is the middle of the
    // 400×300 window, with 1 pixel of rounding allowed.
    const XYPair<int> shown =
        control.GetViewInfo()->ImageToView(control.GetImage()->GroundToPixel(crosshair));
    EXPECT_NEAR(shown.x, 200, 1);
    EXPECT_NEAR(shown.y, 150, 1);
    EXPECT_EQ(viewer.CountEvents(ImageLoadedEvent), 1);
}

namespace {

// The image that fits the window sits in its middle, the bars hidden at 0, and the crosshair
// is drawn on its point.
void ExpectCentredWithTheCrosshair(SearchViewer& viewer, const char* step) {
    // The trace names the side or step, so a failed check says which load broke.
    SCOPED_TRACE(step);
    const auto& control = viewer.Control();
    ASSERT_TRUE(control.GetImage());
    const XYPair<unsigned> size = control.GetImage()->GetSize();
    // Only an image smaller than the window can be centred with the scroll bars at 0.
    ASSERT_LT(size.x, 400u);
    ASSERT_LT(size.y, 300u);
    EXPECT_EQ(viewer.ScrollPosition(), XYPair<int>(0, 0));
    const XYPair<int> corner = control.GetViewInfo()->ImageToView(XYPair<double>(0.0, 0.0));
    // The corner sits at half the space left over: an image 300 wide gives x = (400 - 300) / 2 =
    // 50, rounded down by integer division.
    EXPECT_EQ(corner, XYPair<int>(static_cast<int>(400 - size.x) / 2,
                                  static_cast<int>(300 - size.y) / 2));
    const XYPair<int> cross =
        control.GetViewInfo()->ImageToView(control.GetImage()->GroundToPixel(control.GetCrosshair()));
    const platform::WindowPixels pixels = viewer.Pixels();
    // The arms are sampled 10 pixels out, so the point must be at least that far inside each edge
    // or the reads would fall outside the window.
    ASSERT_TRUE(cross.x >= 10 && cross.y >= 10 && cross.x + 10 < pixels.width &&
                cross.y + 10 < pixels.height)
        << cross.x << ", " << cross.y;
    // Each arm tip, up, down, left and right, must be pure red: 255 red with 0 green and 0 blue.
    for (const XYPair<int> arm : {XYPair<int>(0, -10), XYPair<int>(0, 10), XYPair<int>(-10, 0),
                                  XYPair<int>(10, 0)}) {
        const Bgr shown = WindowBgr(pixels, cross.x + arm.x, cross.y + arm.y);
        EXPECT_TRUE(shown.red == 255 && shown.green == 0 && shown.blue == 0)
            << cross.x + arm.x << ", " << cross.y + arm.y;
    }
}

} // namespace

TEST(NavigateViewFrom, AnImageThatFitsIsCentredWithTheCrosshairOnItsPoint) {
    SearchViewer viewer;
    viewer.HideOverlays();
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    // A crosshair away from the images' middle, which a view centred on it would show there.
    const Location offCentre = viewer.Control().GetImage()->PixelToGround(XYPair<double>(110, 90));
    viewer.CallI4(DoSetCrosshairLocationId,
                  {ScopedVariant::R8(offCentre.y), ScopedVariant::R8(offCentre.x)});
    // Unlike place B in the refusal test, place A has an image for O, so all five letters load
    // here.
    for (const wchar_t* side : {L"N", L"E", L"S", L"W", L"O"}) {
        EXPECT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(side)}), 0);
        // The trace label is the side's first wide character narrowed to one char.
        ExpectCentredWithTheCrosshair(viewer, std::string(1, static_cast<char>(side[0])).c_str());
    }
    // A leg walked with the navigate tool loads the same side at its end.
    EXPECT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"S")}), 0);
    // The Tool property is put to 8 and the host is pumped so the change takes hold before the
    // drag.
    EXPECT_EQ(Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(8)), S_OK);
    viewer.host->Pump();
    const auto& control = viewer.Control();
    // Maps a ground place through pixel and view coordinates to a window POINT for the drag.
    const auto windowPoint = [&](const Location& place) {
        const XYPair<int> view =
            control.GetViewInfo()->ImageToView(control.GetImage()->GroundToPixel(place));
        return POINT{view.x, view.y};
    };
    const POINT b = windowPoint(SharedWarehouse().placeB);
    // The drag runs from A to a point 30 right of and 25 below B in 6 steps, and the south side
    // chosen before is kept, so b-S is expected.
    viewer.host->Drag(windowPoint(SharedWarehouse().placeA), POINT{b.x + 30, b.y + 25}, 6);
    viewer.host->Pump();
    EXPECT_EQ(viewer.Shown(), L"b-S.kvq");
    ExpectCentredWithTheCrosshair(viewer, "a walk");
}

// Each refusal must return its code, set the status text and leave the shown image as it was.
// Lower case, two letters and the empty string are bad directions; O at place B has no image.
TEST(NavigateViewFrom, RefusesOtherLettersAndSidesWithoutImages) {
    struct Case {
        const wchar_t* letter;
        LONG answer;
        const wchar_t* status;
    };
    const Case cases[] = {
        {L"n", BadDirection, L"ERROR: Invalid input parameter."},
        {L"NE", BadDirection, L"ERROR: Invalid input parameter."},
        {L"", BadDirection, L"ERROR: Invalid input parameter."},
        {L"O", NoMatch, L"ERROR: No matching image found."},
    };
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeB), 0);
    const std::wstring shown = viewer.Shown();
    for (const Case& c : cases) {
        EXPECT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(c.letter)}), c.answer)
            << c.letter;
        EXPECT_EQ(viewer.Control().GetStatusText(), c.status);
        EXPECT_EQ(viewer.Shown(), shown);
    }
}

// The north hit's file path does not exist, so its load fails. The control is left with no image
// and zoom 0, and the next good load must set zoom back to 1 and draw something that is not all
// white.
TEST(NavigateViewFrom, AfterAFailedLoadTheNextOneKeepsAZoomAboveZero) {
    // The north view's image cannot be delivered.
    LoopbackWarehouse network({Remote("s.kvq", File(L"a-S"), 0.0, BestPlace),
                               Remote("n.kvq", L"/nonexistent/n.kvq", std::numbers::pi, Centre)});
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(network.Entry("remote"), SharedWarehouse().placeA), 0);
    // The shown name is the loopback request for s.kvq, the best-scoring hit because of BestPlace.
    ASSERT_EQ(viewer.Shown(), L"LoadImage.aspx?Command=LoadImage&Warehouse=remote&Key=s.kvq");
    EXPECT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"N")}),
              static_cast<LONG>(0x80040205u));
    EXPECT_EQ(viewer.Control().GetImage(), nullptr);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 0.0);
    EXPECT_EQ(viewer.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"S")}), 0);
    EXPECT_DOUBLE_EQ(viewer.Zoom(), 1.0);
    EXPECT_FALSE(IsWhite(viewer.Pixels()));
}

// With variance 0 the angle pi/2 + 0.3 still picks the nearest hit, direction index 3. With
// variance 0.2, -pi picks index 0.
TEST(NavigateViewFromAngle, ChoosesTheHitNearestTheAngle) {
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(LocalIndex(), SharedWarehouse().placeA), 0);
    EXPECT_EQ(
        viewer.CallAndPump(NavigateViewFromAngleId,
                           {ScopedVariant::R8(std::numbers::pi / 2 + 0.3), ScopedVariant::R8(0.0)}),
        0);
    EXPECT_EQ(viewer.Control().GetCurrentHit().DirectionIndex, 3);
    // Nothing lies within a variance of 0.1 of 0.6.
    EXPECT_EQ(viewer.CallAndPump(NavigateViewFromAngleId,
                                 {ScopedVariant::R8(0.6), ScopedVariant::R8(0.1)}),
              NoMatch);
    EXPECT_EQ(viewer.CallAndPump(NavigateViewFromAngleId,
                                 {ScopedVariant::R8(-std::numbers::pi), ScopedVariant::R8(0.2)}),
              0);
    EXPECT_EQ(viewer.Control().GetCurrentHit().DirectionIndex, 0);
}

TEST(NavigateViewNext, WalksTheHitsOfTheSameSideAndStopsAtTheEndUnlessItWraps) {
    // Hits 0 and 2 are south views, hit 1 a north view; hit 2 scores best.
    LoopbackWarehouse network({Remote("s1.kvq", File(L"b-S"), 0.0, Centre),
                               Remote("n1.kvq", File(L"a-N"), std::numbers::pi, Centre),
                               Remote("s2.kvq", File(L"a-S"), 0.0, BestPlace)});
    SearchViewer viewer;
    ASSERT_EQ(viewer.SearchAndLoad(network.Entry("remote"), SharedWarehouse().placeA), 0);
    ASSERT_EQ(viewer.Control().GetCurrentHitIndex(), 2);
    // Without wrap, Next from hit 2, the last south hit, returns 0 but stays there.
    EXPECT_EQ(viewer.CallAndPump(NavigateViewNextId, {ScopedVariant::Bool(false)}), 0);
    EXPECT_EQ(viewer.Control().GetCurrentHit().Key, L"s2.kvq");
    EXPECT_EQ(viewer.Control().GetCurrentHitIndex(), 2);
    EXPECT_NE(viewer.Control().GetImage(), nullptr);

    // With wrap, Next passes the end to hit 0 and skips the north hit 1.
    EXPECT_EQ(viewer.CallAndPump(NavigateViewNextId, {ScopedVariant::Bool(true)}), 0);
    EXPECT_EQ(viewer.Control().GetCurrentHit().Key, L"s1.kvq");
    EXPECT_EQ(viewer.Control().GetCurrentHitIndex(), 0);
    EXPECT_EQ(viewer.Control().GetCurrentDirectionLetter(), L"S");
    EXPECT_EQ(viewer.CallAndPump(NavigateViewPrevId, {ScopedVariant::Bool(false)}), 0);
    EXPECT_EQ(viewer.Control().GetCurrentHitIndex(), 0);
    EXPECT_EQ(viewer.CallAndPump(NavigateViewNextId, {ScopedVariant::Bool(false)}), 0);
    EXPECT_EQ(viewer.Control().GetCurrentHit().Key, L"s2.kvq");
    EXPECT_EQ(viewer.CallAndPump(NavigateViewPrevId, {ScopedVariant::Bool(true)}), 0);
    EXPECT_EQ(viewer.Control().GetCurrentHit().Key, L"s1.kvq");
    // Four requests: the search's load, the wrap to s1, the step back to s2 and the wrap to s1.
    // The two calls that stayed put fetched nothing.
    EXPECT_EQ(network.RequestedKeys(),
              (std::vector<std::string>{"s2.kvq", "s1.kvq", "s2.kvq", "s1.kvq"}));
}

TEST(NavigateViewNext, FailsWithoutAnotherHitOfTheSideOrWithoutASearch) {
    LoopbackWarehouse network({Remote("s.kvq", File(L"a-S"), 0.0, BestPlace),
                               Remote("n.kvq", File(L"a-N"), std::numbers::pi, Centre)});
    SearchViewer viewer;
    // A file loaded without a search has no hits, so Prev fails even with wrap.
    ASSERT_EQ(viewer.Load(File(L"a-W")), 0);
    EXPECT_EQ(viewer.CallAndPump(NavigateViewPrevId, {ScopedVariant::Bool(true)}), Fail);
    viewer.CallI4(UnloadId);
    ASSERT_EQ(viewer.SearchAndLoad(network.Entry("remote"), SharedWarehouse().placeA), 0);
    // With one south hit there is no other hit of the side, so both directions fail even with
    // wrap. The current hit and image stay, and only the search's s.kvq is fetched.
    for (DISPID id : {NavigateViewNextId, NavigateViewPrevId}) {
        EXPECT_EQ(viewer.CallAndPump(id, {ScopedVariant::Bool(true)}), Fail);
        EXPECT_EQ(viewer.Control().GetCurrentHit().Key, L"s.kvq");
        EXPECT_NE(viewer.Control().GetImage(), nullptr);
    }
    EXPECT_EQ(network.RequestedKeys(), std::vector<std::string>{"s.kvq"});
}

// Every load of a hit sets what a handler of its ImageLoaded reads of the hit shown: its index,
// its side letter and the crosshair stand there as they do when the load has ended.
TEST(HitLoads, AHandlerOfImageLoadedReadsTheHitShown) {
    // Hits 0 and 2 are south views, hit 1 a north view; hit 2 scores best.
    LoopbackWarehouse network({Remote("s1.kvq", File(L"b-S"), 0.0, Centre),
                               Remote("n1.kvq", File(L"a-N"), std::numbers::pi, Centre),
                               Remote("s2.kvq", File(L"a-S"), 0.0, BestPlace)});
    const std::wstring local = LocalIndex();
    const std::wstring remote = network.Entry("remote");
    struct Case {
        const char* name;
        const std::wstring& list; // searched at place A first
        std::function<void(SearchViewer&)> load;
        bool crosshair; // the hit is shown with a crosshair
    };
    // The Prev and Next cases search the network list, where wrapping from hit 2 reaches hit 0.
    // The others search the local list at A.
    const std::vector<Case> cases = {
        {"SearchAndLoad", local,
         [](SearchViewer& v) { v.SearchAndLoad(LocalIndex(), SharedWarehouse().placeB); }, true},
        {"NavigateViewFrom", local,
         [](SearchViewer& v) { v.CallAndPump(NavigateViewFromId, {ScopedVariant::Text(L"N")}); },
         true},
        {"NavigateViewFromAngle", local,
         [](SearchViewer& v) {
             v.CallAndPump(NavigateViewFromAngleId,
                           {ScopedVariant::R8(std::numbers::pi / 2 + 0.3), ScopedVariant::R8(0.0)});
         },
         true},
        {"NavigateViewPrev", remote,
         [](SearchViewer& v) { v.CallAndPump(NavigateViewPrevId, {ScopedVariant::Bool(true)}); },
         false},
        {"NavigateViewNext", remote,
         [](SearchViewer& v) { v.CallAndPump(NavigateViewNextId, {ScopedVariant::Bool(true)}); },
         false},
        {"the navigate tool's walk", local,
         [](SearchViewer& v) {
             EXPECT_EQ(Put(v.Dispatch(), ToolId, ScopedVariant::I4(8)), S_OK);
             const auto& control = v.Control();
             // The walk drags from place A to place B in 4 steps, with points from the fixture's
             // WindowPointOf.
             v.host->Drag(WindowPointOf(control, SharedWarehouse().placeA),
                          WindowPointOf(control, SharedWarehouse().placeB), 4);
             v.host->Pump();
         },
         true},
    };
    struct Seen {
        int index;
        std::wstring letter;
        Location crosshair;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchViewer viewer;
        ASSERT_EQ(viewer.SearchAndLoad(c.list, SharedWarehouse().placeA), 0);
        const CQuorvantelViewerCtrl& control = viewer.Control();
        // Kept so each case must show a different image after its load.
        const std::wstring before = viewer.Shown();
        std::vector<Seen> seen;
        // The handler records the index, letter and crosshair at the moment ImageLoaded fires.
        // Matching them with the values after the load shows they were set before the event.
        viewer.sink.reaction = [&seen, &control](DISPID id) {
            if (id == ImageLoadedEvent)
                seen.push_back({control.GetCurrentHitIndex(), control.GetCurrentDirectionLetter(),
                                control.GetCrosshair()});
        };
        c.load(viewer);
        // Each way of loading must fire ImageLoaded exactly once.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NE(viewer.Shown(), before);
        EXPECT_GE(control.GetCurrentHitIndex(), 0);
        EXPECT_EQ(seen[0].index, control.GetCurrentHitIndex());
        EXPECT_FALSE(control.GetCurrentDirectionLetter().empty());
        EXPECT_EQ(seen[0].letter, control.GetCurrentDirectionLetter());
        EXPECT_EQ(seen[0].crosshair, control.GetCrosshair());
        // A missing crosshair is marked by y equal to NoCrosshair. The network Prev and Next cases
        // expect none; every other case expects one.
        EXPECT_EQ(control.GetCrosshair().y != CQuorvantelViewerCtrl::NoCrosshair, c.crosshair);
    }
}
