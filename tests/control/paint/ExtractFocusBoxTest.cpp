// The extraction tool's focus rectangle is gone after the release, also when the window was
// scrolled or rendered anew while the rectangle was shown. The oracle is a second control given
// what the container set (FreshControl.h).
#include "tests/control/paint/FreshControl.h"

#include <gtest/gtest.h>

using namespace viewertest;
using namespace freshcontrol;

namespace {

// The tool value these tests use for the extraction tool.
constexpr LONG ExtractTool = 9;

struct MidDrag {
    const char* name;
    void (*act)(ViewerInHost& viewer, Expected& expected);
};

// Each entry acts between two moves of the drag. Only the crosshair entry changes Expected,
// because only it changes what the fresh control must show.
const MidDrag MidDrags[] = {
    {"a page step down",
     [](ViewerInHost& v, Expected&) { v.host->ScrollAction(SB_VERT, SB_PAGEDOWN); }},
    {"a line step right",
     [](ViewerInHost& v, Expected&) { v.host->ScrollAction(SB_HORZ, SB_LINEDOWN); }},
    {"a zoom",
     [](ViewerInHost& v, Expected&) {
         EXPECT_EQ(Put(v.Dispatch(), ZoomfactorId, ScopedVariant::R8(1.3)), S_OK);
         v.host->Pump();
     }},
    {"a redraw the container asks for",
     [](ViewerInHost& v, Expected&) {
         v.CallVoid(RedrawControlId);
         v.host->Pump();
     }},
    {"the crosshair set",
     [](ViewerInHost& v, Expected& expected) {
         expected.crosshair = true;
         // The ground location of image pixel (500, 600), set on both controls.
         expected.crosshairAt = v.Control().GetImage()->PixelToGround(XYPair<double>(500, 600));
         SetCrosshair(v, expected.crosshairAt.y, expected.crosshairAt.x);
         v.host->Pump();
     }},
};

TEST(ExtractFocusBox, TheReleaseLeavesWhatAFreshControlShows) {
    for (const MidDrag& midDrag : MidDrags) {
        SCOPED_TRACE(midDrag.name);
        // A 400 by 300 host whose bars are 17 pixels wide.
        ViewerInHost viewer(400, 300, Bar);
        Expected expected;
        expected.picture = Picture::Oblique;
        expected.loadCount = 1;
        expected.tool = ExtractTool;
        ASSERT_EQ(viewer.Load(PathOf(Picture::Oblique)), 0);
        // Zoom 1.0 is set before the tool, so the drag starts from a known view.
        EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(1.0)), S_OK);
        SetTool(viewer, ExtractTool);
        viewer.host->Pump();

        // The press and the first move put the focus rectangle on screen before the mid-drag
        // action runs.
        viewer.host->MouseDown({200, 200});
        viewer.host->MouseMove({260, 90});
        midDrag.act(viewer, expected);
        viewer.host->MouseMove({280, 110});
        viewer.host->MouseUp({280, 110});
        viewer.host->Pump();

        // Zero differing pixels against a control that never dragged means no trace of the
        // rectangle remains.
        const Shown fresh = ShownAfresh(expected, ReadView(viewer, true), false);
        EXPECT_EQ(CountDifferences(viewer.Pixels(), fresh.picture), 0);
    }
}

} // namespace
