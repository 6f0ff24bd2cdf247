// The zoom tool's box over a test window: it keeps the client's proportions, and a window
// without height gives the proportions of a square.
#include "control/tools/zoom/ZoomToolUICtrl.h"
#include "tests/control/tools/support/ToolTestWindow.h"

#include <gtest/gtest.h>

namespace {

// The test control with what the zoom tool asks of its owner besides the framework.
class ZoomTestControl : public tooltest::TestControl {
public:
    void FireZoom(double zoom) { zooms.push_back(zoom); }
    void FireViewUpdated(short) {}
    void RedrawControl() { ++redraws; }
    std::vector<double> zooms;
    int redraws = 0;
};

class ZoomBoxTest : public tooltest::ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        zoomControl.window = control.window;
        zoomControl.module = control.module;
        tool.SetViewInfo(viewInfo);
        tool.SetImageData(imageData);
    }
    // The moving corner for a pointer, after a press at (200, 150).
    XYPair<int> CornerFor(const XYPair<int>& pointer) {
        tool.OnLButtonDown(0, XYPair<int>(200, 150));
        XYPair<int> corner;
        tool.DrawZoomBox(&pointer, &corner);
        tool.OnLButtonUp(0, XYPair<int>(200, 150));
        return corner;
    }

    ZoomTestControl zoomControl;
    UITypes::ZoomToolUICtrl<ZoomTestControl> tool{&zoomControl};
};

TEST_F(ZoomBoxTest, BoxFollowsTheLongerSideInTheClientsProportions) {
    EXPECT_EQ(CornerFor({300, 160}), XYPair<int>(300, 225)); // 100 wide: 75 high
    EXPECT_DOUBLE_EQ(tool.GetAspect(), 0.75);
    EXPECT_EQ(CornerFor({190, 30}), XYPair<int>(40, 30)); // 120 high: 160 wide
    EXPECT_EQ(CornerFor({120, 150}), XYPair<int>(120, 90));
}

TEST_F(ZoomBoxTest, WindowWithoutHeightGivesASquareBox) {
    ASSERT_TRUE(MoveWindow(control.window, 0, 0, Width, 0, FALSE));
    EXPECT_EQ(CornerFor({300, 160}), XYPair<int>(300, 250));
    EXPECT_DOUBLE_EQ(tool.GetAspect(), 1.0);
    EXPECT_EQ(CornerFor({190, 30}), XYPair<int>(80, 30));
}

} // namespace
