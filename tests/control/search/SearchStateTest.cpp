// The search state on its own, without a control: picking hits, the navigation's steps and a
// search that its own report starts again.
#include "control/search/SearchState.h"
#include "tests/control/search/SearchFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <set>

namespace {

using namespace searchtest;
using ViewerSearch::HitChoice;
using ViewerSearch::NavigationStep;

// Direction indices as stored in DirectionIndex; BestHitOfLetter maps the letters N, E, S and W to
// them.
constexpr std::int16_t N = 0, E = 1, S = 2, W = 3;

// Fills only the fields that picking and navigation read and leaves the rest at their defaults.
std::shared_ptr<WarehouseHitData> MakeHit(std::int16_t direction, double score,
                                          double azimuth = 0.0, bool enabled = true,
                                          const wchar_t* type = L"Oblique") {
    auto hit = std::make_shared<WarehouseHitData>();
    hit->DirectionIndex = direction;
    hit->HitScore = score;
    hit->ShotAzimuth = azimuth;
    hit->Enabled = enabled;
    hit->Type = type;
    return hit;
}

TEST(SearchHits, PicksTheBestHitOfALetterOrTheNearestAzimuth) {
    ViewerSearch::SearchHits hits;
    const double pi = std::numbers::pi;
    // Hits are written straight into the list that the searches below read.
    hits.List() = {
        MakeHit(S, 0.5, 0.1),                 // 0
        MakeHit(S, 0.9, 0.3),                 // 1: the best south view
        MakeHit(S, 2.0, 0.2, false),          // 2: filtered out
        MakeHit(N, 0.4, pi),                  // 3
        MakeHit(S, 0.7, 0.0, true, L"Ortho"), // 4: ortho, whatever its direction
        MakeHit(W, 0.0, 1.5 * pi),            // 5: scores nothing
        MakeHit(S, 0.1, 0.29),                // 6: near 0.28, scoring little
    };
    using O = HitChoice::Outcome;
    // Every choice is computed once, as the array is built and before any check runs.
    const struct {
        const char* name;
        HitChoice choice;
        O outcome;
        int index;
    } cases[] = {
        {"south", hits.BestHitOfLetter(L"S"), O::Chosen, 1},
        {"north", hits.BestHitOfLetter(L"N"), O::Chosen, 3},
        {"ortho", hits.BestHitOfLetter(L"O"), O::Chosen, 4},
        {"east: none", hits.BestHitOfLetter(L"E"), O::NoMatch, -1},
        {"west: no score", hits.BestHitOfLetter(L"W"), O::NoMatch, -1},
        {"lower case", hits.BestHitOfLetter(L"s"), O::NotALetter, -1},
        {"empty", hits.BestHitOfLetter(L""), O::NotALetter, -1},
        {"nearest azimuth", hits.NearestToAzimuth(0.28, 0.0), O::Chosen, 6},
        {"passing over a nearer disabled hit", hits.NearestToAzimuth(0.17, 0.0), O::Chosen, 0},
        {"a nearer hit scoring less is passed over", hits.NearestToAzimuth(0.28, 0.3), O::Chosen,
         1},
        {"nothing within the variance", hits.NearestToAzimuth(0.5 * pi, 0.1), O::NoMatch, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.choice.outcome, c.outcome);
        EXPECT_EQ(c.choice.index, c.index);
    }
    // The best overall is hit 1, since disabled hit 2 is passed over.
    EXPECT_EQ(hits.BestHit(), 1u);
}

TEST(ViewNavigation, StepsToThePreviousOrNextHitOfTheSameSide) {
    // South views at 0, 2 and 4; a north view at 1; an east view at 3.
    const ViewerSearch::Hits hits = {MakeHit(S, 1), MakeHit(N, 1), MakeHit(S, 1), MakeHit(E, 1),
                                     MakeHit(S, 1)};
    using O = NavigationStep::Outcome;
    // For "next" from 0 the north view at 1 is skipped to reach 2; for "previous" from 4 the east
    // view at 3 is skipped.
    const struct {
        const char* name;
        int current;
        const wchar_t* letter;
        bool next;
        bool wrap;
        O outcome;
        int index;
    } cases[] = {
        {"next", 0, L"S", true, false, O::Moves, 2},
        {"previous", 4, L"S", false, false, O::Moves, 2},
        {"last without wrapping", 4, L"S", true, false, O::Stays, 4},
        {"first without wrapping", 0, L"S", false, false, O::Stays, 0},
        {"last wraps", 4, L"S", true, true, O::Moves, 0},
        {"first wraps", 0, L"S", false, true, O::Moves, 4},
        {"the only view of its side", 1, L"N", true, true, O::Fails, -1},
        {"no other of its side before the end", 3, L"E", true, false, O::Fails, -1},
        {"no hit shown", -1, L"S", true, true, O::Fails, -1},
        {"index past the list", 5, L"S", true, true, O::Fails, -1},
        {"no letter", 0, L"", true, true, O::Fails, -1},
        {"not a letter", 0, L"X", true, true, O::Fails, -1},
    };
    // A fresh navigation for each case, so no index or letter carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerSearch::ViewNavigation navigation;
        navigation.SetCurrentIndex(c.current);
        navigation.SetDirectionLetter(c.letter);
        const NavigationStep step = navigation.Step(hits, c.next, c.wrap);
        EXPECT_EQ(step.outcome, c.outcome);
        // A failed step's index is not checked.
        if (c.outcome != O::Fails) {
            EXPECT_EQ(step.index, c.index);
        }
    }
}

// Records what each report sees and, at the first, searches another list on the same hits.
class NestingReports final : public ViewerSearch::SearchReports {
public:
    // Keeps the SearchHits by reference, so the hits must outlive these reports.
    NestingReports(ViewerSearch::SearchHits& hits, std::wstring nestedList, Location nestedAt)
        : hits(hits), nestedList(std::move(nestedList)), nestedAt(nestedAt) {}

    void Unsearchable(const std::wstring& line) override { lines.push_back(line); }
    // Counts the distinct WarehouseIndex values in the list at each report. At the first report it
    // clears the same hits and searches nestedList at nestedAt, with itself as the reports.
    void ImagesAvailable(const ViewerSearch::Availability&) override {
        std::set<int> indices;
        for (const auto& hit : hits.List())
            indices.insert(hit->WarehouseIndex);
        warehousesSeen.push_back(indices.size());
        if (nested)
            return;
        // Set before the nested search, so the report that the nested search sends returns at the
        // check above instead of nesting again.
        nested = true;
        hits.Clear();
        EXPECT_TRUE(hits.SplitWarehouseList(nestedList));
        EXPECT_TRUE(hits.SearchAll(nestedAt.y, nestedAt.x, *this));
    }

    ViewerSearch::SearchHits& hits;
    std::wstring nestedList;
    Location nestedAt;
    bool nested = false;
    std::vector<std::wstring> lines;
    // How many warehouses the listed hits came from, at each report.
    std::vector<std::size_t> warehousesSeen;
};

TEST(SearchHits, ASearchItsReportStartsEndsFirstAndTheOuterSearchPublishesItsOwnResults) {
    const Warehouse& warehouse = SharedWarehouse();
    const std::wstring index = warehouse.written.indexPath;
    ViewerSearch::SearchHits one;
    // A search of the index alone gives the hit count of one warehouse.
    ASSERT_TRUE(one.SplitWarehouseList(index));
    NestingReports quiet(one, L"", warehouse.placeA);
    // Preset, so these reports only count and never start a search.
    quiet.nested = true; // reports only
    ASSERT_TRUE(one.SearchAll(warehouse.placeA.y, warehouse.placeA.x, quiet));
    const std::size_t hitsOfOne = one.List().size();
    ASSERT_GT(hitsOfOne, 0u);

    ViewerSearch::SearchHits hits;
    ASSERT_TRUE(hits.SplitWarehouseList(index + L";" + index));
    // The nested search covers the index once at place B, while the outer covers it twice at place
    // A.
    NestingReports reports(hits, index, warehouse.placeB);
    EXPECT_TRUE(hits.SearchAll(warehouse.placeA.y, warehouse.placeA.x, reports));
    EXPECT_TRUE(reports.nested);
    // The outer search's two paths stand after it, not the nested search's single path.
    EXPECT_EQ(hits.WarehousePaths(), (std::vector<std::wstring>{index, index}));
    // The final list holds the outer search's hits of both warehouses and none from the nested
    // search at B.
    ASSERT_EQ(hits.List().size(), 2 * hitsOfOne);
    std::map<int, std::size_t> perWarehouse;
    for (const auto& hit : hits.List())
        ++perWarehouse[hit->WarehouseIndex];
    EXPECT_EQ(perWarehouse, (std::map<int, std::size_t>{{0, hitsOfOne}, {1, hitsOfOne}}));
    // Every report saw the hits of one warehouse alone.
    EXPECT_EQ(reports.warehousesSeen, (std::vector<std::size_t>{1, 1, 1}));
    // Three reports were seen, each over one warehouse, and no warehouse was reported
    // unsearchable.
    EXPECT_TRUE(reports.lines.empty());
}

} // namespace
