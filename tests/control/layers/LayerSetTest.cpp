// The layer set on its own: what each layer method asks of the control that shows the layers
// (a redraw, a layer drawn at once, unreadable arguments noted), seen through a host that
// records the requests.
#include "control/layers/LayerSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ViewerLayers::LayerSet;

// Answered for unreadable arguments, so that a test sees the host's code come back.
constexpr HRESULT Rejected = MakeHresult(0x80040299u);

// Each host callback is recorded as one word, so a test can compare the exact order of requests.
// "draw N" carries the layer's place in the set, not its id.
class RecordingHost : public ViewerLayers::LayerHost {
public:
    void Redraw() override { requests.push_back("redraw"); }
    void DrawLayerAtOnce(int index) override {
        requests.push_back("draw " + std::to_string(index));
    }
    // Answering a distinct code lets a test see that the set passes the host's answer back as its
    // own result.
    HRESULT RejectUnreadableArguments() override {
        requests.push_back("reject");
        return Rejected;
    }

    std::vector<std::string> requests;
};

// With a count of 3, these arrays leave a readable prefix of 1 point.
const std::vector<double> Two{0.1, 0.2};
const std::vector<double> One{0.3};

struct HostCase {
    const char* name;
    // Runs before the host starts recording.
    std::function<void(LayerSet&, RecordingHost&)> prepare;
    std::function<int(LayerSet&, RecordingHost&)> call;
    int result;
    std::vector<std::string> requests;
};

void Nothing(LayerSet&, RecordingHost&) {}

// Layer 1 (the default layer: visible, at place 0) with group 0 holding a point.
void DefaultLayer(LayerSet& set, RecordingHost& host) {
    ASSERT_EQ(set.AddLayerPoint(host, 0.1, 1.1), 0);
}

// The default layer, then layer 2 (added invisible, at place 1) with group 1, active.
void SecondLayerActive(LayerSet& set, RecordingHost& host) {
    DefaultLayer(set, host);
    // AddLayer takes no host and answers id 2. Selecting its new group 1 makes layer 2 active,
    // while the layer itself stays invisible.
    ASSERT_EQ(set.AddLayer(0x00FF00, 2), 2);
    ASSERT_EQ(set.AddGroup(2), 1);
    ASSERT_EQ(set.SelectLayerGroup(2, 1), 0);
}

const std::vector<HostCase>& HostCases() {
    // The cases are built once, on the first call. The instantiation below calls this as well, for
    // the case count and the test names.
    static const std::vector<HostCase> cases = {
        {"TheDefaultLayerIsRedrawnThenDrawnAtOnce",
         Nothing,
         [](LayerSet& s, RecordingHost& h) { return s.AddLayerPoint(h, 0.1, 1.1); },
         0,
         {"redraw", "draw 0"}},
        {"MorePointsAreDrawnAtOnceOnly",
         DefaultLayer,
         [](LayerSet& s, RecordingHost& h) { return s.AddLayerLine(h, 0.1, 1.1, 0.2, 1.2); },
         0,
         {"draw 0", "draw 0"}},
        {"UnreadablePointsAnswerTheHostsCode",
         DefaultLayer,
         [](LayerSet& s, RecordingHost& h) { return s.AddLayerPoints(h, 3, Two, One); },
         Rejected,
         {"reject", "draw 0"}},
        {"AnInvisibleLayerIsNotDrawn",
         SecondLayerActive,
         [](LayerSet& s, RecordingHost& h) { return s.AddLayerPoint(h, 0.2, 1.2); },
         0,
         {}},
        {"AVisibleLayerIsDrawnAtItsPlace",
         SecondLayerActive,
         [](LayerSet& s, RecordingHost& h) {
             // Together with the point below, the expected requests are one redraw and then a draw
             // at place 1, which is layer 2's index.
             EXPECT_EQ(s.SetLayerVisible(h, 2, true), 0);
             return s.AddLayerPoint(h, 0.2, 1.2);
         },
         0,
         {"redraw", "draw 1"}},
        {"ACreatedLayerIsInvisibleButItsUnreadablePointsAreNoted",
         DefaultLayer,
         [](LayerSet& s, RecordingHost& h) {
             // The answer is the new layer id, 2, not the host's code. The unreadable rest is
             // still noted, but nothing is drawn because the layer is hidden.
             return s.CreateLayerPoints(h, 0x00FF00, 1, 2, Two, One);
         },
         2,
         {"reject"}},
        {"AVisibilityThatStaysAsksNothing",
         DefaultLayer,
         [](LayerSet& s, RecordingHost& h) { return s.SetLayerVisible(h, 1, true); },
         0,
         {}},
        {"AStyleRedrawsOnlyWhenAsked",
         DefaultLayer,
         [](LayerSet& s, RecordingHost& h) {
             // Colour and fill with false ask nothing. The width with true asks one redraw.
             EXPECT_EQ(s.SetLayerColor(h, 1, 0x123456, false), 0);
             EXPECT_EQ(s.SetLayerFillStyle(h, 1, 3, false), 0);
             return s.SetLayerLineWidth(h, 1, 4, true);
         },
         0,
         {"redraw"}},
        {"TheTypeNeverRedraws",
         DefaultLayer,
         [](LayerSet& s, RecordingHost& h) { return s.SetLayerType(h, 1, 2); },
         0,
         {}},
        {"AnUnknownLayerAsksNothing",
         DefaultLayer,
         [](LayerSet& s, RecordingHost& h) {
             // Layer 9 is unknown. The colour answers 0 and the removal E_FAIL, and neither asks
             // the host anything.
             EXPECT_EQ(s.SetLayerColor(h, 9, 0x123456, true), 0);
             EXPECT_EQ(s.RemoveLayer(h, 9), E_FAIL);
             return s.ClearLayer(h, 9);
         },
         E_FAIL,
         {}},
        {"RemovingAGroupOfAnotherLayerRedrawsTwice",
         SecondLayerActive,
         [](LayerSet& s, RecordingHost& h) { return s.RemoveLayerGroup(h, 1, 0); },
         0,
         {"redraw", "redraw"}},
        {"ClearingEmptyLayersAsksNothingRemovingThemRedraws",
         Nothing,
         [](LayerSet& s, RecordingHost& h) {
             // Clearing a layer with no points asks nothing, while removing all layers asks one
             // redraw.
             EXPECT_EQ(s.AddLayer(0x00FF00, 1), 1);
             s.ClearAllLayers(h);
             return s.RemoveAllLayers(h);
         },
         0,
         {"redraw"}},
    };
    return cases;
}

class LayerSetHost : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LayerSetHost, IsAskedWhatTheMethodNeeds) {
    const HostCase& test = HostCases()[GetParam()];
    LayerSet set;
    RecordingHost host;
    test.prepare(set, host);
    // Requests made while preparing are dropped, so only the call under test is compared.
    host.requests.clear();
    EXPECT_EQ(test.call(set, host), test.result);
    EXPECT_EQ(host.requests, test.requests);
}

// Each index runs one case, named after it, so the names must be unique gtest identifiers.
INSTANTIATE_TEST_SUITE_P(LayerMethods, LayerSetHost,
                         ::testing::Range<std::size_t>(0, HostCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(HostCases()[info.param].name);
                         });

} // namespace
