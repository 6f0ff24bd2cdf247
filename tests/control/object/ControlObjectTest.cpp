/*
 * Checks a freshly made viewer control and its property-bag persistence. The first tests read the
 * defaults, the order of the drawing canvas and the cursor of each tool straight from the control
 * object. The persistence tests reach the control through the IPersistPropertyBag it hands out,
 * and release that interface at the end. A bag marked with the current version is loaded, saved
 * and then loaded into a second control. A bag of any other version is accepted but ignored, and
 * InitNew clears only the scroll positions.
 */
#include "control/object/QuorvantelViewerCtrl.h"
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

using test_support::ViewerControl;

TEST(ControlObject, AFreshControlHasTheTableDefaults) {
    ViewerControl viewer;
    const CQuorvantelViewerCtrl& control = viewer.Control();
    EXPECT_EQ(control.GetStatusText(), L"Waiting for input ...");
    EXPECT_EQ(control.GetTool(), 0);
    EXPECT_EQ(control.GetDisplayCompass(), 1);
    EXPECT_EQ(control.GetAutoUpdateImageList(), 0);
    EXPECT_EQ(control.GetLastErrorString(), L"");
    // Both axes hold -10000 while no crosshair is set, the same value FreshControl.h passes to
    // clear it.
    EXPECT_EQ(control.GetCrosshair().y, -10000.0);
    EXPECT_EQ(control.GetCrosshair().x, -10000.0);
    EXPECT_TRUE(control.GetCardinalSort());
    // Every filter flag starts set. An empty list would pass this loop without checking anything.
    for (bool flag : control.GetFilterFlags())
        EXPECT_TRUE(flag);
    EXPECT_EQ(control.GetSrc(), L"");
    EXPECT_EQ(control.GetImagePath(), L"");
    EXPECT_EQ(control.GetExtractedImageLength(), 0u);
    EXPECT_TRUE(control.GetRedrawFlag());

    const auto& options = control.GetExtractionOptions();
    EXPECT_EQ(options.watermarkLevel, 4);
    EXPECT_EQ(options.imageQuality, 93);
    EXPECT_TRUE(options.includeOverlays);
    EXPECT_TRUE(options.includeCopyright);
    EXPECT_TRUE(options.includeCompass);
    EXPECT_EQ(options.imageType, 1);

    int width = 0, height = 0;
    ASSERT_TRUE(control.GetControlSize(&width, &height));
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 350);
    // The misc status bits are compared as one raw value, so any added or dropped bit fails here.
    EXPECT_EQ(control.GetMiscStatus(), 0x20191u);
    EXPECT_EQ(control.GetControlFlags() & clipPaintDC, 0u);
    EXPECT_NE(control.GetControlFlags() & noFlickerActivate, 0u);
}

TEST(ControlObject, TheCanvasHoldsFiveObjectsWithTheOverlaysOnTop) {
    ViewerControl viewer;
    const CQuorvantelViewerCtrl& control = viewer.Control();
    const std::vector<int>& order = control.GetCanvasOrder();
    // The two overlay ids must be the last two of the five entries, which is what makes them the
    // top of the canvas.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(control.GetCopyrightOverlayId(), order[3]);
    EXPECT_EQ(control.GetCompassOverlayId(), order[4]);
}

TEST(ControlObject, EachToolHasItsCursorGroup) {
    ViewerControl viewer;
    const CQuorvantelViewerCtrl& control = viewer.Control();
    // Indexed by tool number. Entry 0 is never read, because the loop runs over tools 1 to 10.
    const int cursorOfTool[11] = {0, 208, 205, 204, 203, 207, 202, 206, 209, 215, 216};
    for (int tool = 1; tool <= 10; ++tool)
        EXPECT_EQ(control.GetToolUI(tool)->GetCursorId(), cursorOfTool[tool]) << tool;
    EXPECT_EQ(control.GetAreaTool().GetMeasureCode(), 17);
    EXPECT_TRUE(control.GetAreaTool().IsAreaMode());
}

namespace {

// The caller releases the returned interface, as each persistence test below does before it ends.
IPersistPropertyBag* Persistence(const ViewerControl& viewer) {
    return viewer.Query<IPersistPropertyBag>(IID_IPersistPropertyBag);
}

// ScrollPosY goes in as text "120" while ScrollPosX is an I4, so a load must also convert a text
// value to a number. The bag is returned so it can be passed inline with &.
PropertyBag& BagOfVersion(PropertyBag& bag, LONG version) {
    bag.Set(L"_Version", ScopedVariant::I4(version));
    bag.Set(L"ScrollPosX", ScopedVariant::I4(300));
    bag.Set(L"ScrollPosY", ScopedVariant::Text(L"120"));
    bag.Set(L"ImagePath", ScopedVariant::Text(L"C:\\images\\site.jpg"));
    return bag;
}

} // namespace

TEST(ControlPersistence, ABagOfTheCurrentVersionIsReadBeforeTheWindowExists) {
    ViewerControl viewer;
    IPersistPropertyBag* persist = Persistence(viewer);
    ASSERT_NE(persist, nullptr);
    PropertyBag bag;
    // The control has no window yet: the load only fills its properties.
    ASSERT_EQ(persist->Load(&BagOfVersion(bag, 0x10001), nullptr), S_OK);
    EXPECT_EQ(viewer.Control().GetScrollPosX(), 300);
    EXPECT_EQ(viewer.Control().GetScrollPosY(), 120);
    EXPECT_EQ(viewer.Control().GetImagePath(), L"C:\\images\\site.jpg");

    PropertyBag saved;
    // The last two arguments are IPersistPropertyBag's clear-dirty and save-all-properties flags.
    ASSERT_EQ(persist->Save(&saved, TRUE, TRUE), S_OK);
    EXPECT_EQ(saved.Find(L"_Version")->lVal, 0x10001);
    EXPECT_EQ(BstrToString(saved.Find(L"ImagePath")->bstrVal), L"C:\\images\\site.jpg");

    // A second control that loads the saved bag must end up with the same path, which proves the
    // round trip.
    ViewerControl other;
    IPersistPropertyBag* otherPersist = Persistence(other);
    ASSERT_EQ(otherPersist->Load(&saved, nullptr), S_OK);
    EXPECT_EQ(other.Control().GetImagePath(), L"C:\\images\\site.jpg");
    otherPersist->Release();
    persist->Release();
}

TEST(ControlPersistence, ABagOfAnotherVersionLeavesThePropertiesUntouched) {
    ViewerControl viewer;
    IPersistPropertyBag* persist = Persistence(viewer);
    PropertyBag first;
    first.Set(L"ImagePath", ScopedVariant::Text(L"kept.jpg"));
    first.Set(L"ScrollPosX", ScopedVariant::I4(7));
    ASSERT_EQ(persist->Load(&first, nullptr), S_OK); // no version: the current one
    ASSERT_EQ(viewer.Control().GetImagePath(), L"kept.jpg");

    // Each of these values differs from the current 0x10001. Load still answers S_OK, but X stays
    // 7 and Y stays 0, since the first bag never set Y.
    for (LONG version : {0x10000, 0x10002, 0x20001}) {
        PropertyBag other;
        ASSERT_EQ(persist->Load(&BagOfVersion(other, version), nullptr), S_OK);
        EXPECT_EQ(viewer.Control().GetImagePath(), L"kept.jpg") << version;
        EXPECT_EQ(viewer.Control().GetScrollPosX(), 7) << version;
        EXPECT_EQ(viewer.Control().GetScrollPosY(), 0) << version;
    }
    persist->Release();
}

TEST(ControlPersistence, InitNewResetsTheScrollPositionsAndKeepsThePath) {
    ViewerControl viewer;
    IPersistPropertyBag* persist = Persistence(viewer);
    PropertyBag bag;
    ASSERT_EQ(persist->Load(&BagOfVersion(bag, 0x10001), nullptr), S_OK);
    // After a load, InitNew zeroes both scroll positions but leaves the image path that was
    // loaded.
    ASSERT_EQ(persist->InitNew(), S_OK);
    EXPECT_EQ(viewer.Control().GetScrollPosX(), 0);
    EXPECT_EQ(viewer.Control().GetScrollPosY(), 0);
    EXPECT_EQ(viewer.Control().GetImagePath(), L"C:\\images\\site.jpg");
    persist->Release();
}
