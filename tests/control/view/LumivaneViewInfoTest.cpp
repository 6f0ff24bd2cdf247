/*
 * Tests of LumivaneViewInfo over a ScrollTestWindow, which holds the bars' settings and records
 * the scroll codes sent to it. The image is 1000 x 800 and the view 400 x 300. The view info
 * writes range, page, line and position to the window's bars and reads the position back from
 * them. Its mapping between image points and window pixels follows whatever the bars hold. One
 * test runs without a window, where the view keeps the position itself.
 */
#include "control/view/LumivaneViewInfo.h"
#include "tests/control/view/ScrollTestWindow.h"

#include <gtest/gtest.h>

using viewtest::ScrollTestWindow;
using ViewInfo = UITypes::LumivaneViewInfo<ScrollTestWindow>;

namespace {

const XYPair<unsigned> kImage(1000, 800);
const XYPair<int> kView(400, 300);

// As a load does: centred on the image centre at zoom 1.
void CentreAtZoomOne(ViewInfo& view) {
    // Centring the image's centre in a 400 x 300 view at zoom 1 gives the scroll position (500 −
    // 200, 400 − 150) = (300, 250).
    view.CentreOn(XYPair<double>(500.0, 400.0), false);
    view.ApplyZoom(1.0, true);
}

// The horizontal range ends at 1000 − 1 = 999 with a 400-pixel page. The bars' page steps are a
// tenth of the image (100, 80) and the line steps a hundredth (10, 8).
TEST(LumivaneViewInfo, CentringAtZoomOneSetsTheBarsAndAnswersWindowPixels) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    EXPECT_EQ(window.Position(), XYPair<int>(300, 250));
    EXPECT_EQ(window.Info(SB_HORZ).nMax, 999);
    EXPECT_EQ(window.Info(SB_HORZ).nPage, 400u);
    EXPECT_EQ(window.page, XYPair<int>(100, 80));
    EXPECT_EQ(window.line, XYPair<int>(10, 8));
    EXPECT_EQ(view.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(200, 150));
    const XYPair<double> middle = view.ViewToImage(XYPair<int>(200, 150));
    EXPECT_DOUBLE_EQ(middle.x, 500.0);
    EXPECT_DOUBLE_EQ(middle.y, 400.0);
}

// At zoom 2 the range ends at 1999. The position is (1000 − 200, 800 − 150) = (800, 650), keeping
// image (500, 400) at window (200, 150). Two zoom outs reach 0.5 and position (50, 50).
TEST(LumivaneViewInfo, ZoomInKeepsTheCentreAndMovesTheBars) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    view.ZoomInAndScroll();
    EXPECT_DOUBLE_EQ(view.GetZoom(), 2.0);
    EXPECT_EQ(window.Info(SB_HORZ).nMax, 1999);
    EXPECT_EQ(window.Position(), XYPair<int>(800, 650));
    EXPECT_EQ(view.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(200, 150));
    view.ZoomOutAndScroll();
    view.ZoomOutAndScroll();
    EXPECT_DOUBLE_EQ(view.GetZoom(), 0.5);
    EXPECT_EQ(window.Position(), XYPair<int>(50, 50));
    EXPECT_EQ(view.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(200, 150));
}

// The zoom is min(400 / 1000, 300 / 800) = 0.375. The free 25 columns split as 12 left and 13
// right. The centre maps to 500 × 0.375 + 12 = 199.5, shown as 199.
TEST(LumivaneViewInfo, ZoomToFitCentresTheImageWithinTheFreeSpace) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    view.ApplyZoomToFit(1000, 800, 400, 300, true);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 0.375);
    // 375 x 300 pixels fit: no bar, the free width split on both sides (12 and 13).
    EXPECT_FALSE(window.Shows(WS_HSCROLL));
    EXPECT_FALSE(window.Shows(WS_VSCROLL));
    EXPECT_EQ(view.ImageToView(XYPair<double>(0.0, 0.0)), XYPair<int>(12, 0));
    EXPECT_EQ(view.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(199, 150));
}

// The answer is the change of position, opposite in sign to the pan. +30 from x 10 stops at 0.
// Then −50, −20 moves to (50, 120), whose middle is image (250, 270) at zoom 1.
TEST(LumivaneViewInfo, PanByAnswersTheDistanceActuallyScrolled) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    view.SetScrollPosition(XYPair<int>(10, 100));
    EXPECT_EQ(view.PanBy(XYPair<int>(30, 0)), XYPair<int>(-10, 0));
    EXPECT_EQ(window.Position(), XYPair<int>(0, 100));
    EXPECT_EQ(view.PanBy(XYPair<int>(-50, -20)), XYPair<int>(50, 20));
    EXPECT_EQ(window.Position(), XYPair<int>(50, 120));
    // The centre follows the pan.
    EXPECT_DOUBLE_EQ(view.GetCentre().x, 250.0);
    EXPECT_DOUBLE_EQ(view.GetCentre().y, 270.0);
}

// Moving the window's bars by (−100, 50) is enough for the view to read (200, 300). Image centre
// (500, 400) then maps to (300, 100).
TEST(LumivaneViewInfo, TheBarsAreTheMasterCopyOfThePosition) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    ASSERT_TRUE(UITypes::OnScrollBy(window.handle, XYPair<int>(-100, 50)));
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(200, 300));
    EXPECT_EQ(view.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(300, 100));
    // A copy answers the same window pixels and shares the window.
    ViewInfo copy(view);
    EXPECT_EQ(copy.GetWindow(), &window);
    EXPECT_EQ(copy.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(300, 100));
}

// The update region is emptied first, so a non-empty one afterwards comes from the apply. The
// position 5000 is held at 1000 − 400 = 600.
TEST(LumivaneViewInfo, ApplyScrollPositionHoldsToTheBarsAndMovesThePixels) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    ValidateRect(window.handle, nullptr);
    view.ApplyScrollPosition(XYPair<int>(5000, 240));
    EXPECT_EQ(window.Position(), XYPair<int>(600, 240));
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(600, 240));
    EXPECT_FALSE(platform::UpdateRegionRects(window.handle).empty());
}

// A point left of the view sends one line left (300 → 290). The corner (400, 300) sends right and
// down; the recorded vertical code carries 0x100. A point inside, or one at (0, 0) with nowhere
// left to scroll, answers false and sends nothing.
TEST(LumivaneViewInfo, AutoScrollSendsALineTowardsEachEdgeReached) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    EXPECT_TRUE(view.AutoScroll(XYPair<int>(-3, 150)));
    EXPECT_EQ(window.scrollCodes, std::vector<int>({SB_LINELEFT}));
    EXPECT_EQ(window.Position(), XYPair<int>(290, 250));
    window.scrollCodes.clear();
    EXPECT_TRUE(view.AutoScroll(XYPair<int>(400, 300)));
    EXPECT_EQ(window.scrollCodes, std::vector<int>({SB_LINERIGHT, 0x100 + SB_LINEDOWN}));
    EXPECT_EQ(window.Position(), XYPair<int>(300, 258));
    window.scrollCodes.clear();
    EXPECT_FALSE(view.AutoScroll(XYPair<int>(200, 150)));
    view.SetScrollPosition(XYPair<int>(0, 0));
    EXPECT_FALSE(view.AutoScroll(XYPair<int>(0, 0)));
    EXPECT_TRUE(window.scrollCodes.empty());
}

// With no window the position is kept by the view. The corners run from image x 300 to y 250 + 300
// = 550.
TEST(LumivaneViewInfo, WithoutAWindowItComputesLikeTheBase) {
    ViewInfo view(kImage, kView, nullptr);
    view.CentreOn(XYPair<double>(500.0, 400.0), true);
    view.ApplyZoom(1.0, true);
    EXPECT_FALSE(view.AutoScroll(XYPair<int>(-1, -1)));
    view.SetScrollPosition(XYPair<int>(300, 250));
    EXPECT_EQ(view.GetScrollPosition(), XYPair<int>(300, 250));
    EXPECT_EQ(view.ImageToView(XYPair<double>(500.0, 400.0)), XYPair<int>(200, 150));
    XYPair<double> ul, ur, ll, lr;
    view.GetViewCorners(ul, ur, ll, lr);
    EXPECT_DOUBLE_EQ(ul.x, 300.0);
    EXPECT_DOUBLE_EQ(lr.y, 550.0);
}

// A ratio of 0 leaves zoom 1. The second call is expected to give 1.5 and a range ending at 1000 ×
// 1.5 − 1 = 1499.
TEST(LumivaneViewInfo, ZoomRatioBelowOrAtZeroChangesNothing) {
    ScrollTestWindow window(400, 300);
    ViewInfo view(kImage, kView, &window);
    CentreAtZoomOne(view);
    view.ApplyZoomRatio(0.0, 3, 1.0);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1.0);
    view.ApplyZoomRatio(2.0, 3, 1.0);
    EXPECT_DOUBLE_EQ(view.GetZoom(), 1.5);
    EXPECT_EQ(window.Info(SB_HORZ).nMax, 1499);
}

// All three options start false and are only stored; setting them moves nothing.
TEST(LumivaneViewInfo, OptionsAreStoredOnly) {
    ViewInfo view(kImage, kView, nullptr);
    EXPECT_FALSE(view.GetOption1() || view.GetOption2() || view.GetOption3());
    view.SetOptions(true, false, true);
    EXPECT_TRUE(view.GetOption1());
    EXPECT_FALSE(view.GetOption2());
    EXPECT_TRUE(view.GetOption3());
}

} // namespace
