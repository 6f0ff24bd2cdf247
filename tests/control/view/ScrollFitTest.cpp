// The scroll bars tell the truth: a bar shows only where the zoomed image does not fit the
// client area, with a thumb as long as the visible part of the whole; where it fits, the image
// sits in the middle of the client area, bars or not.
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace viewertest;

namespace {

constexpr int Bar = 17;
constexpr std::uint32_t Red = 0xFF0000;

bool Shows(HWND window, int bar) {
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    return (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

RECT Client(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return client;
}

// The column (or row) holding the most pixels of the colour.
int Densest(const platform::WindowPixels& pixels, std::uint32_t colour, bool columns) {
    std::vector<int> counts(columns ? pixels.width : pixels.height, 0);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if ((pixels.pixels[std::size_t(y) * pixels.width + x] & 0xFFFFFF) == colour)
                ++counts[columns ? x : y];
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// White columns at the left and right end of the middle row.
std::pair<int, int> Margins(const platform::WindowPixels& pixels) {
    const std::uint32_t* row = pixels.pixels.data() + std::size_t(pixels.height / 2) * pixels.width;
    int left = 0;
    while (left < pixels.width && (row[left] & 0xFFFFFF) == 0xFFFFFF)
        ++left;
    int right = 0;
    while (right < pixels.width && (row[pixels.width - 1 - right] & 0xFFFFFF) == 0xFFFFFF)
        ++right;
    return {left, right};
}

// An ortho sample of the size, its ground a grey grid (no white pixel).
sampleimages::SampleResult WriteOrtho(ViewerInHost& viewer, std::uint32_t width,
                                      std::uint32_t height) {
    sampleimages::SampleRequest spec = ObliqueSample(L"fit", width, height);
    spec.model = sampleimages::OrthoSetup{};
    return viewer.Write(spec);
}

struct FitCase {
    const char* name;
    int hostWidth;
    int hostHeight;
    double zoom;
    bool horizontal;
    bool vertical;
};

// After each step, each bar shows exactly when the zoomed image is larger than the client
// area along it, its page is the client's extent and its range the zoomed image's; the image
// that fits sits in the middle.
void ExpectBarsFollowTheFit(ViewerInHost& viewer, const FitCase& step, XYPair<int> imageSize) {
    SCOPED_TRACE(step.name);
    const HWND window = viewer.Window();
    EXPECT_EQ(Shows(window, SB_HORZ), step.horizontal);
    EXPECT_EQ(Shows(window, SB_VERT), step.vertical);
    const RECT client = Client(window);
    EXPECT_EQ(client.right, step.hostWidth - (step.vertical ? Bar : 0));
    EXPECT_EQ(client.bottom, step.hostHeight - (step.horizontal ? Bar : 0));
    const int scaled[2] = {static_cast<int>(imageSize.x * step.zoom),
                           static_cast<int>(imageSize.y * step.zoom)};
    const int extent[2] = {client.right, client.bottom};
    for (int bar : {SB_HORZ, SB_VERT}) {
        EXPECT_EQ(Shows(window, bar), scaled[bar] > extent[bar]) << bar;
        if (!Shows(window, bar))
            continue;
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_PAGE | SIF_RANGE;
        ASSERT_TRUE(GetScrollInfo(window, bar, &info));
        EXPECT_EQ(static_cast<int>(info.nPage), extent[bar]) << bar;
        EXPECT_EQ(info.nMax - info.nMin + 1, scaled[bar]) << bar;
    }
    if (!step.horizontal) {
        const auto [left, right] = Margins(viewer.Pixels());
        EXPECT_LE(std::abs(left - right), 1) << left << " " << right;
        EXPECT_EQ(left + right, client.right - scaled[SB_HORZ]);
    }
}

TEST(ScrollFit, BarsFollowTheFitOfTheImageOnLoadZoomAndResize) {
    ViewerInHost viewer(740, 477, Bar);
    const auto sample = WriteOrtho(viewer, 480, 360);
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    const XYPair<int> size(480, 360);
    ExpectBarsFollowTheFit(viewer, {"loaded, fits", 740, 477, 1.0, false, false}, size);

    const FitCase steps[] = {
        {"zoom 2: larger both ways", 740, 477, 2.0, true, true},
        {"wider host: still taller than the client", 1000, 700, 2.0, false, true},
        {"taller host: fits both ways", 1000, 800, 2.0, false, false},
        {"zoom 1.5 in a host the image fills exactly", 720, 540, 1.5, false, false},
        {"zoom 1.6: just wider, so taller than the client with a bar", 720, 540, 1.6, true, true},
        {"zoom 0.5", 720, 540, 0.5, false, false},
    };
    for (const FitCase& step : steps) {
        viewer.host->Resize(step.hostWidth, step.hostHeight);
        EXPECT_EQ(Put(viewer.Dispatch(), ZoomfactorId, ScopedVariant::R8(step.zoom)), S_OK);
        viewer.host->Pump();
        ExpectBarsFollowTheFit(viewer, step, size);
    }
}

TEST(ScrollFit, TheCrosshairIsDrawnAtTheClientsMiddleBesideAVerticalBar) {
    ViewerInHost viewer(480, 360, Bar);
    const auto sample = WriteOrtho(viewer, 400, 1200);
    viewer.HideOverlays();
    ASSERT_EQ(viewer.Load(sample.imagePath), 0);
    ASSERT_TRUE(Shows(viewer.Window(), SB_VERT));
    ASSERT_FALSE(Shows(viewer.Window(), SB_HORZ));
    for (const XYPair<double> pixel : {XYPair<double>(200, 600), XYPair<double>(200, 300)}) {
        const Location ground = viewer.Control().GetImage()->PixelToGround(pixel);
        viewer.CallI4(DoSetCrosshairLocationId,
                      {ScopedVariant::R8(ground.y), ScopedVariant::R8(ground.x)});
        EXPECT_EQ(viewer.CallI4(ViewCrosshairId), 0);
        viewer.host->Pump();
        const RECT client = Client(viewer.Window());
        const platform::WindowPixels pixels = viewer.Pixels();
        EXPECT_EQ(Densest(pixels, Red, true), client.right / 2);
        EXPECT_EQ(Densest(pixels, Red, false), client.bottom / 2);
    }
}

} // namespace
