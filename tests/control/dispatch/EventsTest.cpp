// The twelve events, delivered to the advised sink inside the call that causes them, and the
// hit filter that fires ImagesAvailable.
#include "control/dispatch/DispatchTable.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

#include <functional>

using namespace test_support;

namespace {

// Each test gets a control whose event connection point has the recording sink advised; SetUp
// finds the point through the container, and TearDown takes the advice back by its cookie and
// drops the point.
class AdvisedViewer : public ::testing::Test {
protected:
    void SetUp() override {
        auto* container = viewer.Query<IConnectionPointContainer>(IID_IConnectionPointContainer);
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->FindConnectionPoint(ControlResources::DIID_DLumivane30Events, &point),
                  S_OK);
        // The container is needed only to find the point, which is held by its own reference until
        // TearDown.
        container->Release();
        ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    }
    void TearDown() override {
        point->Unadvise(cookie);
        point->Release();
    }

    ViewerControl viewer;
    RecordingSink sink;
    IConnectionPoint* point = nullptr;
    // Written by Advise and handed back to Unadvise to name this one connection.
    DWORD cookie = 0;
};

// An enabled hit with only type, level and direction set, which is all the filter needs to place
// it in a class.
std::shared_ptr<WarehouseHitData> Hit(const wchar_t* type, const wchar_t* level,
                                      std::int16_t direction) {
    auto hit = std::make_shared<WarehouseHitData>();
    hit->Type = type;
    hit->Level = level;
    hit->DirectionIndex = direction;
    hit->Enabled = true;
    return hit;
}

} // namespace

// Each event is fired straight on the control and must reach the sink exactly once, with its id,
// its name in the dispatch table and one argument of the listed type per parameter.
TEST_F(AdvisedViewer, EachEventArrivesWithItsIdAndArgumentTypes) {
    CQuorvantelViewerCtrl& c = viewer.Control();
    struct Case {
        std::function<void()> fire;
        DISPID id;
        const wchar_t* name;
        std::vector<VARTYPE> types;
    };
    const std::vector<VARTYPE> tenShorts(10, VT_I2);
    const Case cases[] = {
        {[&] { c.FireLocation(0.5, -1.5); }, 1, L"Location", {VT_R8, VT_R8}},
        {[&] { c.FireDistance(12.5); }, 2, L"Distance", {VT_R8}},
        {[&] { c.FireArea(3.0); }, 3, L"Area", {VT_R8}},
        {[&] { c.FireBearing(90.0); }, 4, L"Bearing", {VT_R8}},
        {[&] { c.FireHeight(7.0); }, 5, L"Height", {VT_R8}},
        {[&] { c.FireZoom(2.0); }, 6, L"Zoom", {VT_R8}},
        {[&] { c.FireElevation(100.0); }, 7, L"Elevation", {VT_R8}},
        {[&] { c.FireWalkingMan(5.0); }, 8, L"WalkingMan", {VT_R8}},
        {[&] {
             c.FireImagesAvailable({1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
         },
         9, L"ImagesAvailable", tenShorts},
        {[&] { c.FireImageLoaded(0); }, 10, L"ImageLoaded", {VT_I2}},
        {[&] { c.FireViewUpdated(1); }, 11, L"ViewUpdated", {VT_I2}},
        {[&] { c.FireImageExtracted(4000000000u); }, 12, L"ImageExtracted", {VT_I4}},
    };
    for (const Case& event : cases) {
        SCOPED_TRACE(testing::Message() << event.id);
        // Cleared before each firing so a count of one shows that this firing, and nothing else,
        // was delivered.
        sink.events.clear();
        event.fire();
        ASSERT_EQ(sink.events.size(), 1u);
        EXPECT_EQ(sink.events[0].id, event.id);
        EXPECT_STREQ(ViewerDispatch::EventName(event.id), event.name);
        ASSERT_EQ(sink.events[0].arguments.size(), event.types.size());
        for (std::size_t i = 0; i < event.types.size(); ++i)
            EXPECT_EQ(sink.events[0].arguments[i].vt, event.types[i]);
    }
    // After the loop the recorded event is the last case's: 4000000000 passed unsigned arrives as
    // a VT_I4 with the same bits, which read as -294967296.
    EXPECT_EQ(sink.events[0].arguments[0].lVal, static_cast<LONG>(4000000000u));
}

// The sink calls back into the control while Filter is still running, first GetLastErrorString and
// then SetSort(0); cardinalInside starts true, so it turns false only if the nested SetSort took
// effect.
TEST_F(AdvisedViewer, AnEventFiredInsideACallReachesTheSinkWhichCallsBack) {
    bool cardinalInside = true;
    sink.reaction = [&](DISPID id) {
        if (id != ViewerDispatch::EventId::ImagesAvailable)
            return;
        ScopedVariant text;
        Call(viewer.Dispatch(), 71, {}, &text);
        Call(viewer.Dispatch(), 30, {ScopedVariant::I2(0)});
        cardinalInside = viewer.Control().GetCardinalSort();
    };
    std::vector<ScopedVariant> flags(10, ScopedVariant::Bool(true));
    ScopedVariant result;
    ASSERT_EQ(Call(viewer.Dispatch(), 31, flags, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].id, ViewerDispatch::EventId::ImagesAvailable);
    EXPECT_FALSE(cardinalInside);
}

// Classes run by level and then direction n, s, e, w, with ortho hits in the last two whatever
// their direction; level is compared without regard to case. The event reports 1 for each class
// that keeps an enabled hit after filtering: ns is switched off by the integer 0, so only nn, ce
// and co remain.
TEST_F(AdvisedViewer, TheFilterMarksHitsAndReportsTheAvailableClasses) {
    auto& hits = viewer.Control().HitList();
    hits = {
        Hit(L"Oblique", L"Neighborhood", 0), // nn
        Hit(L"Oblique", L"NEIGHBORHOOD", 2), // ns, filtered out below
        Hit(L"Oblique", L"Community", 1),    // ce
        Hit(L"ortho", L"Community", 3),      // co: ortho whatever its direction
        Hit(L"Oblique", L"Community", 7),    // no class: keeps its mark
    };
    // Disabled beforehand, so that it is still disabled afterwards shows the filter leaves a hit
    // with no class alone.
    hits[4]->Enabled = false;
    std::vector<ScopedVariant> flags(10, ScopedVariant::Bool(true));
    flags[1] = ScopedVariant::I4(0); // ns
    ASSERT_EQ(Call(viewer.Dispatch(), 31, flags), S_OK);

    ASSERT_EQ(sink.events.size(), 1u);
    const short expected[10] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sink.events[0].arguments[i].iVal, expected[i]) << i;
    EXPECT_TRUE(hits[0]->Enabled);
    EXPECT_FALSE(hits[1]->Enabled);
    EXPECT_TRUE(hits[2]->Enabled);
    EXPECT_TRUE(hits[3]->Enabled);
    EXPECT_FALSE(hits[4]->Enabled);

    // With every flag off, each class reports 0 and every hit that has a class is disabled.
    std::vector<ScopedVariant> none(10, ScopedVariant::Bool(false));
    ASSERT_EQ(Call(viewer.Dispatch(), 31, none), S_OK);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sink.events[1].arguments[i].iVal, 0) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(hits[i]->Enabled) << i;
}

// With no advised sink the fired events are dropped, and Filter still succeeds.
TEST(Events, WithoutASinkAreDropped) {
    ViewerControl viewer;
    viewer.Control().FireZoom(2.0);
    std::vector<ScopedVariant> flags(10, ScopedVariant::Bool(true));
    EXPECT_EQ(Call(viewer.Dispatch(), 31, flags), S_OK);
}
