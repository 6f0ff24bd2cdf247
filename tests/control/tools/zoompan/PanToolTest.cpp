// The pan tool driven through the headless host on an 800 x 600 ortho sample in a 400 x 300
// window: the image follows the pointer, ViewUpdated(1) only for what scrolled, and the
// compass and copyright line hidden while dragging and back afterwards.
#include "tests/control/tools/support/ToolInHost.h"

#include <gtest/gtest.h>

namespace {

using tooltest::ToolInHost;
using tooltest::ViewUpdatedEvent;

constexpr int PanTool = 10;

class PanToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        tool.Load(tooltest::OrthoSample(L"large", 0.5, 800, 600), false);
        tool.SetTool(PanTool);
        tool.viewer.ClearEvents();
    }
    short DisplayCompass() {
        ScopedVariant result;
        EXPECT_EQ(test_support::Get(tool.viewer.Dispatch(), viewertest::DisplayCompassId, &result),
                  S_OK);
        return result.vt == VT_BOOL ? (result.boolVal ? 1 : 0) : static_cast<short>(-1);
    }
    void PutDisplayCompass(bool on) {
        EXPECT_EQ(test_support::Put(tool.viewer.Dispatch(), viewertest::DisplayCompassId,
                                    ScopedVariant::Bool(on)),
                  S_OK);
    }
    bool CompassHidden() const { return tool.viewer.Control().GetCompassOverlay()->hidden; }
    bool CopyrightHidden() const { return tool.viewer.Control().GetCopyrightOverlay()->hidden; }

    ToolInHost tool;
};

TEST_F(PanToolTest, DragScrollsWithThePointerAndHidesTheOverlaysMeanwhile) {
    const XYPair<int> start = tool.viewer.ScrollPosition();
    ASSERT_EQ(DisplayCompass(), 1);
    const bool copyrightHidden = CopyrightHidden();
    const XYPair<int> range(400, 300);

    tool.viewer.host->MouseDown({350, 250});
    EXPECT_EQ(tool.viewer.Control().GetDisplayCompass(), 0);
    EXPECT_TRUE(CompassHidden());
    EXPECT_TRUE(CopyrightHidden());
    tool.viewer.host->MouseMove({300, 220}); // the image moves left and up by 50, 30
    EXPECT_EQ(tool.viewer.ScrollPosition(), XYPair<int>(start.x + 50, start.y + 30));
    // Past the right and bottom ends of the scroll range (inside the window, where nothing
    // scrolls by itself).
    tool.viewer.host->MouseMove({10, 10});
    EXPECT_EQ(tool.viewer.ScrollPosition(), range);
    tool.viewer.host->MouseMove({5, 10}); // nothing left to scroll
    tool.viewer.host->MouseUp({5, 10});
    EXPECT_EQ(tool.viewer.ScrollPosition(), range);

    std::vector<double> updates;
    for (const viewertest::EventValue& event : tool.viewer.Events())
        if (event.id == ViewUpdatedEvent)
            updates.push_back(event.value);
    EXPECT_EQ(updates, (std::vector<double>{1.0, 1.0, 0.0}));
    EXPECT_EQ(DisplayCompass(), 1);
    EXPECT_EQ(CopyrightHidden(), copyrightHidden);
    EXPECT_TRUE(tool.Pixels().pixels == tool.FreshlyRenderedPixels().pixels);
}

TEST_F(PanToolTest, ReleaseWithoutAPressLeavesWhatTheContainerSet) {
    PutDisplayCompass(false);
    tool.viewer.host->MouseUp({200, 150});
    EXPECT_EQ(DisplayCompass(), 0);

    // After a whole drag the slots are spent: a stray release restores nothing stale.
    PutDisplayCompass(true);
    tool.viewer.host->Advance(1000);
    tool.viewer.host->Drag({200, 150}, {180, 150}, 1);
    EXPECT_EQ(DisplayCompass(), 1);
    PutDisplayCompass(false);
    const XYPair<int> scrolled = tool.viewer.ScrollPosition();
    tool.viewer.host->MouseUp({100, 100});
    EXPECT_EQ(DisplayCompass(), 0);
    EXPECT_EQ(tool.viewer.ScrollPosition(), scrolled);
}

} // namespace
