// When the control renders: two paints copy one rendering, a scroll renders what it uncovers
// and the window then equals a rendering from scratch, a failing decoder leaves the window.
#include "tests/support/TileLookups.h"
#include "tests/support/TileTestImages.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

using namespace viewertest;

namespace {

constexpr DISPID AddLayerLineId = 36;
constexpr DISPID SetLayerColorId = 48;
constexpr std::uint32_t WindowGreen = 0x00FF00;
constexpr COLORREF Green = RGB(0, 255, 0);

int CountColour(const platform::WindowPixels& pixels, std::uint32_t colour) {
    int count = 0;
    for (std::uint32_t value : pixels.pixels)
        count += (value & 0xFFFFFF) == colour ? 1 : 0;
    return count;
}

void SendScroll(ViewerInHost& viewer, UINT message, int code, int position = 0) {
    SendMessageW(viewer.Window(), message, MAKEWPARAM(code, position), 0);
    viewer.host->Pump();
}

// A loaded oblique sample with the compass, a crosshair and a layer line across the view.
class Repaint : public ::testing::Test {
protected:
    void SetUp() override {
        sample = viewer.Write(ObliqueSample(L"repaint", 1000, 800));
        ASSERT_EQ(viewer.Load(sample.imagePath), 0);
        const Location a = sample.scene->GridCrossing(0, 0);
        const Location b(a.x + 0.0004, a.y + 0.0003);
        viewer.CallI4(AddLayerLineId, {ScopedVariant::R8(a.y), ScopedVariant::R8(a.x),
                                       ScopedVariant::R8(b.y), ScopedVariant::R8(b.x)});
        viewer.CallI4(DoSetCrosshairLocationId, {ScopedVariant::R8(a.y), ScopedVariant::R8(a.x)});
        viewer.CallVoid(DisplayCopyrightId, {ScopedVariant::I2(0)});
        viewer.host->Pump();
    }

    // The window as a rendering from scratch shows it.
    platform::WindowPixels FreshRendering() {
        viewer.CallVoid(RedrawControlId);
        viewer.host->Pump();
        return viewer.Pixels();
    }

    ViewerInHost viewer;
    sampleimages::SampleResult sample;
};

TEST_F(Repaint, TwoPaintsWithoutAChangeCopyOneRendering) {
    viewer.HideOverlays();
    viewer.host->Pump();
    const int red = CountColour(viewer.Pixels(), 0xFF0000);
    ASSERT_GT(red, 60); // the crosshair's arms and the layer line
    // A change that asks for no redraw: paints only copy the last rendering.
    viewer.CallI4(SetLayerColorId,
                  {ScopedVariant::I4(1), ScopedVariant::I4(Green), ScopedVariant::Bool(false)});
    for (int paint = 0; paint < 2; ++paint) {
        InvalidateRect(viewer.Window(), nullptr, FALSE);
        viewer.host->Pump();
        EXPECT_EQ(CountColour(viewer.Pixels(), WindowGreen), 0) << paint;
        EXPECT_EQ(CountColour(viewer.Pixels(), 0xFF0000), red) << paint;
    }
    EXPECT_FALSE(viewer.Control().GetRedrawFlag());
    // Moving a bar renders again although no redraw was asked for.
    SendScroll(viewer, WM_VSCROLL, SB_LINEDOWN);
    EXPECT_GT(CountColour(viewer.Pixels(), WindowGreen), 10);
}

struct ScrollCase {
    const char* name;
    std::function<void(ViewerInHost&)> act;
};

void ExpectEveryScrollEqualsAFreshRendering(ViewerInHost& viewer,
                                            const std::vector<ScrollCase>& cases) {
    for (const ScrollCase& scroll : cases) {
        const XYPair<int> before = viewer.ScrollPosition();
        scroll.act(viewer);
        const platform::WindowPixels scrolled = viewer.Pixels();
        EXPECT_NE(viewer.ScrollPosition(), before) << scroll.name;
        viewer.CallVoid(RedrawControlId);
        viewer.host->Pump();
        EXPECT_EQ(CountDifferences(scrolled, viewer.Pixels()), 0) << scroll.name;
    }
}

// Moves that do not end: the copyright line is left out, as it stays hidden until the end.
TEST_F(Repaint, DuringAMoveTheWindowEqualsARenderingFromScratch) {
    ExpectEveryScrollEqualsAFreshRendering(
        viewer,
        {
            {"line down", [](ViewerInHost& v) { SendScroll(v, WM_VSCROLL, SB_LINEDOWN); }},
            {"line down again", [](ViewerInHost& v) { SendScroll(v, WM_VSCROLL, SB_LINEDOWN); }},
            {"line up", [](ViewerInHost& v) { SendScroll(v, WM_VSCROLL, SB_LINEUP); }},
            {"line right", [](ViewerInHost& v) { SendScroll(v, WM_HSCROLL, SB_LINEDOWN); }},
            {"line left", [](ViewerInHost& v) { SendScroll(v, WM_HSCROLL, SB_LINEUP); }},
            {"page down", [](ViewerInHost& v) { SendScroll(v, WM_VSCROLL, SB_PAGEDOWN); }},
            {"thumb by one pixel",
             [](ViewerInHost& v) {
                 SendScroll(v, WM_HSCROLL, SB_THUMBTRACK, v.ScrollPosition().x + 1);
             }},
            {"thumb beyond the view",
             [](ViewerInHost& v) { SendScroll(v, WM_HSCROLL, SB_THUMBTRACK, 20); }},
            {"line down at the top of the range",
             [](ViewerInHost& v) {
                 SendScroll(v, WM_VSCROLL, SB_TOP);
                 SendScroll(v, WM_VSCROLL, SB_LINEDOWN);
             }},
            {"layer colour without redraw, then a line",
             [](ViewerInHost& v) {
                 v.CallI4(SetLayerColorId, {ScopedVariant::I4(1), ScopedVariant::I4(Green),
                                            ScopedVariant::Bool(false)});
                 SendScroll(v, WM_VSCROLL, SB_LINEDOWN);
             }},
            {"compass off, then lines",
             [](ViewerInHost& v) {
                 EXPECT_EQ(Put(v.Dispatch(), DisplayCompassId, ScopedVariant::Bool(false)), S_OK);
                 v.host->Pump();
                 SendScroll(v, WM_VSCROLL, SB_LINEDOWN);
                 SendScroll(v, WM_HSCROLL, SB_LINEDOWN);
             }},
        });
}

// Whole gestures, each ending the move: the compass is erased and drawn again.
TEST_F(Repaint, AfterAScrollGestureTheWindowEqualsARenderingFromScratch) {
    ExpectEveryScrollEqualsAFreshRendering(
        viewer,
        {
            {"host line down", [](ViewerInHost& v) { v.host->ScrollAction(SB_VERT, SB_LINEDOWN); }},
            {"host line right",
             [](ViewerInHost& v) { v.host->ScrollAction(SB_HORZ, SB_LINEDOWN); }},
            {"host page up", [](ViewerInHost& v) { v.host->ScrollAction(SB_HORZ, SB_PAGEUP); }},
            {"lines then end",
             [](ViewerInHost& v) {
                 for (int i = 0; i < 3; ++i)
                     SendScroll(v, WM_VSCROLL, SB_LINEUP);
                 SendScroll(v, WM_VSCROLL, SB_ENDSCROLL);
             }},
            {"thumb drag",
             [](ViewerInHost& v) {
                 v.host->DragThumb(SB_HORZ, {40, 47, 61, 58});
             }},
            {"to the bottom", [](ViewerInHost& v) { v.host->ScrollAction(SB_VERT, SB_BOTTOM); }},
        });
}

TEST(Paint, AFailingDecoderLeavesTheWindowAndReportsTheDrawingFailure) {
    ViewerInHost viewer;
    sampleimages::SampleRequest spec = ObliqueSample(L"undecodable", 600, 500);
    spec.storage = sampleimages::Storage::Indirect;
    const auto sample = viewer.Write(spec);
    // The sibling pixel file keeps a JPEG's start and end markers and nothing between.
    const std::string pixelPath(sample.pixelPath.begin(), sample.pixelPath.end());
    FILE* pixels = std::fopen(pixelPath.c_str(), "wb");
    ASSERT_NE(pixels, nullptr);
    const unsigned char broken[] = {0xFF, 0xD8, 0xFF, 0xD9};
    std::fwrite(broken, 1, sizeof broken, pixels);
    std::fclose(pixels);

    const platform::WindowPixels before = viewer.Pixels();
    EXPECT_EQ(viewer.Load(sample.imagePath), 0);
    const std::wstring prefix = L"ERROR: Unable to display the image.:  ";
    const std::wstring status = viewer.Control().GetStatusText();
    EXPECT_EQ(status.rfind(prefix, 0), 0u) << std::string(status.begin(), status.end());
    EXPECT_GT(status.size(), prefix.size());
    EXPECT_TRUE(viewer.Control().GetRedrawFlag());
    EXPECT_EQ(CountDifferences(viewer.Pixels(), before), 0);
    // The next paint tries again and fails the same way.
    InvalidateRect(viewer.Window(), nullptr, FALSE);
    viewer.host->Pump();
    EXPECT_EQ(viewer.Control().GetStatusText(), status);
    EXPECT_EQ(CountDifferences(viewer.Pixels(), before), 0);
}

// A tiled sample whose tile files are gone but the first: the repaints at a zoom that shows all
// of them look for each missing tile at most once, list the tile folder at most once each, and
// leave the window as it was, as a failing drawing does.
TEST(Paint, MissingTilesAreLookedForOnceAcrossRepaints) {
    ViewerInHost viewer(800, 600);
    sampleimages::SampleRequest spec = ObliqueSample(L"tiles-gone", 1500, 1200);
    spec.storage = sampleimages::Storage::Tiled;
    const auto sample = viewer.Write(spec);
    ASSERT_EQ(sample.tilePaths.size(), 6u * 5u);
    const auto native = [](std::wstring path) {
        std::replace(path.begin(), path.end(), L'\\', L'/');
        return std::filesystem::path(path);
    };
    for (std::size_t i = 1; i < sample.tilePaths.size(); ++i)
        ASSERT_TRUE(std::filesystem::remove(native(sample.tilePaths[i])));
    const std::string folder = native(sample.tilePaths[0]).parent_path().string();

    tiletest::CountingTileLoaders counting;
    const platform::WindowPixels before = viewer.Pixels();
    EXPECT_EQ(viewer.Load(sample.imagePath), 0);
    ASSERT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(0.3)), S_OK);
    viewer.host->Pump();
    // The drawing fails: the window stays as it was.
    const std::wstring status = viewer.Control().GetStatusText();
    EXPECT_EQ(status.rfind(L"ERROR: Unable to display the image.", 0), 0u);
    EXPECT_EQ(CountDifferences(viewer.Pixels(), before), 0);
    tiletest::FolderOpenings openings(folder);
    for (int paint = 0; paint < 10; ++paint) {
        viewer.CallVoid(RedrawControlId);
        viewer.host->Pump();
        EXPECT_LE(openings.Take(), 1) << paint;
        EXPECT_EQ(CountDifferences(viewer.Pixels(), before), 0) << paint;
        EXPECT_EQ(viewer.Control().GetStatusText(), status) << paint;
    }
    std::filesystem::directory_iterator listing(folder); // the counter sees a listing
    EXPECT_EQ(openings.Take(), 1);
    const auto looks = tiletest::CountingTileLoader::Names();
    // The tile still there and the first missing one in view (a request looks for no tile
    // past the first missing one).
    EXPECT_GE(looks.size(), 2u);
    for (const auto& [name, count] : looks) {
        if (name.find(L".00.") == std::wstring::npos) { // the tile still there may be read again
            EXPECT_LE(count, 1) << std::string(name.begin(), name.end());
        }
    }
}

// The tiled sample declaring a million-tile grid over its four tiles, viewed at zoom 0.01 over
// tiles that are not there: a request ends at the first missing tile in view, so it looks for
// that one alone, once, and decodes nothing beside it.
TEST(Paint, ARequestOverMissingTilesLooksForTheFirstOneAlone) {
    ViewerInHost viewer(480, 360);
    sampleimages::SampleRequest spec = ObliqueSample(L"wide", 400, 300);
    spec.storage = sampleimages::Storage::Tiled;
    const auto sample = viewer.Write(spec);
    const std::string path(sample.imagePath.begin(), sample.imagePath.end());
    ASSERT_TRUE(tiletest::ChangeDeclaredSize(path, 400, 300, 16318608, 4096));

    tiletest::CountingTileLoaders counting;
    EXPECT_EQ(viewer.Load(sample.imagePath), 0);
    const auto looks = [] {
        std::size_t total = 0;
        for (const auto& [name, count] : tiletest::CountingTileLoader::Names()) {
            EXPECT_EQ(count, 1) << std::string(name.begin(), name.end());
            total += static_cast<std::size_t>(count);
        }
        return total;
    };
    std::size_t before = looks();
    EXPECT_LE(before, 4u); // the tiles there, in view at the load
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"zoom 0.01",
         [&] { ASSERT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(0.01)), S_OK); }},
        {"redraw", [&] { viewer.CallVoid(RedrawControlId); }},
        {"line right", [&] { viewer.host->ScrollAction(SB_HORZ, SB_LINEDOWN); }},
        {"page right", [&] { viewer.host->ScrollAction(SB_HORZ, SB_PAGEDOWN); }},
        {"line down", [&] { viewer.host->ScrollAction(SB_VERT, SB_LINEDOWN); }},
        {"line left", [&] { viewer.host->ScrollAction(SB_HORZ, SB_LINEUP); }},
        {"redraw", [&] { viewer.CallVoid(RedrawControlId); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        viewer.host->Pump();
        const std::size_t after = looks();
        EXPECT_LE(after - before, 1u);
        before = after;
    }
}

} // namespace
