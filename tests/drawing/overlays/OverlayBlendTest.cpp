#include "drawing/overlays/OverlayBlend.h"
#include "drawing/canvas/DrawingMessages.h"
#include "tests/support/OverlayTestSurface.h"

#include <gtest/gtest.h>

using namespace QVTDrawing;
using overlaytest::MakeGreyOverlay;
using overlaytest::MakeOverlay;
using overlaytest::TestCanvas;

namespace {

constexpr COLORREF kGrey = RGB(100, 100, 100);

struct TableCase {
    int level;
    int byteValue;
    int offset;
};

TEST(BlendTable, GivesTheScaledOffsetOfEveryByteValue) {
    for (int level : {0, 100, 200, 25}) {
        const BlendTable table = MakeBlendTable(level);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(table[i], static_cast<int>(level * 0.01 * (i - 128)))
                << "level " << level << " byte " << i;
    }
}

TEST(BlendTable, TruncatesTowardsZeroAtTheEdges) {
    const TableCase cases[] = {{100, 0x80, 0}, {100, 0x7F, -1}, {100, 0, -128}, {100, 255, 127},
                               {200, 0, -256}, {200, 255, 254}, {25, 127, 0},   {25, 125, 0},
                               {25, 124, -1},  {25, 0, -32},    {25, 255, 31},  {0, 0, 0}};
    for (const TableCase& c : cases)
        EXPECT_EQ(MakeBlendTable(c.level)[c.byteValue], c.offset)
            << "level " << c.level << " byte " << c.byteValue;
}

TEST(BlendOverlayBitmap, OffsetsEachChannelAndClampsIt) {
    TestCanvas target(4, 4, RGB(10, 128, 250));
    const auto overlay = MakeOverlay(1, 1, 24, [](int, int) { return RGB(0, 0x90, 255); });
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(4, 4));
    EXPECT_TRUE(BlendOverlayBitmap(dc, overlay, MakeBlendTable(100), 1, 1, 2, 2, clip).IsSuccess());
    target.surface->EndDraw();
    EXPECT_EQ(target.Pixel(1, 1), RGB(0, 128 + 16, 255));
    EXPECT_EQ(target.Pixel(0, 0), RGB(10, 128, 250));
    EXPECT_EQ(target.Pixel(2, 1), RGB(10, 128, 250));
}

TEST(BlendOverlayBitmap, ReadsTheOverlayTopRowFirst) {
    TestCanvas target(3, 3, RGB(0, 0, 0));
    // Each overlay pixel's red encodes its place: 128 + 10 x row + column.
    const auto overlay = MakeOverlay(3, 3, 24, [](int column, int row) {
        return RGB(static_cast<BYTE>(128 + 10 * row + column), 128, 128);
    });
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(3, 3));
    EXPECT_TRUE(BlendOverlayBitmap(dc, overlay, MakeBlendTable(100), 0, 0, 3, 3, clip).IsSuccess());
    target.surface->EndDraw();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.Pixel(x, y), RGB(static_cast<BYTE>(10 * y + x), 0, 0));
}

TEST(BlendOverlayBitmap, ThirtyTwoBitOverlayBlendsItsColourBytes) {
    TestCanvas target(2, 1, kGrey);
    const auto overlay = MakeOverlay(
        2, 1, 32, [](int column, int) { return column == 0 ? 0x7F00FF80u : 0x80808000u; });
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(2, 1));
    EXPECT_TRUE(BlendOverlayBitmap(dc, overlay, MakeBlendTable(100), 0, 0, 2, 1, clip).IsSuccess());
    target.surface->EndDraw();
    EXPECT_EQ(target.Pixel(0, 0), RGB(100, 227, 0));
    EXPECT_EQ(target.Pixel(1, 0), RGB(0, 100, 100));
}

TEST(BlendOverlayBitmap, CentresAnOverlaySmallerThanItsBox) {
    TestCanvas target(8, 8, kGrey);
    const auto overlay = MakeGreyOverlay(2, 2, 0);
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(8, 8));
    EXPECT_TRUE(BlendOverlayBitmap(dc, overlay, MakeBlendTable(100), 0, 0, 6, 4, clip).IsSuccess());
    target.surface->EndDraw();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inBlock = x >= 2 && x < 4 && y >= 1 && y < 3;
            EXPECT_EQ(target.Pixel(x, y), inBlock ? RGB(0, 0, 0) : kGrey) << x << "," << y;
        }
}

// A block cut by the clip keeps its place and reads the overlay from the cut-off offset.
TEST(BlendOverlayBitmap, ClippedBlockReadsTheOverlayFromTheMatchingOffset) {
    const auto overlay = MakeOverlay(4, 4, 24, [](int column, int row) {
        return RGB(static_cast<BYTE>(128 + 10 * row + column), 128, 128);
    });
    struct Case {
        int left, top;
        ViewRectangle clip;
    };
    const Case cases[] = {
        {-2, 0, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(6, 6))},
        {0, -3, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(6, 6))},
        {4, 1, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(6, 6))},
        {1, 4, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(6, 6))},
        {1, 1, ViewRectangle(XYPair<int>(2, 3), XYPair<int>(4, 4))},
    };
    for (const Case& c : cases) {
        TestCanvas target(6, 6, RGB(0, 0, 0));
        HDC dc = target.surface->BeginDraw();
        EXPECT_TRUE(BlendOverlayBitmap(dc, overlay, MakeBlendTable(100), c.left, c.top, c.left + 4,
                                       c.top + 4, c.clip)
                        .IsSuccess());
        target.surface->EndDraw();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const int column = x - c.left;
                const int row = y - c.top;
                const bool drawn = column >= 0 && column < 4 && row >= 0 && row < 4 &&
                                   x >= c.clip.min.x && x < c.clip.max.x && y >= c.clip.min.y &&
                                   y < c.clip.max.y;
                const COLORREF expected =
                    drawn ? RGB(static_cast<BYTE>(10 * row + column), 0, 0) : RGB(0, 0, 0);
                EXPECT_EQ(target.Pixel(x, y), expected)
                    << "case " << c.left << "," << c.top << " pixel " << x << "," << y;
            }
    }
}

TEST(BlendOverlayBitmap, LevelZeroChangesNothing) {
    TestCanvas target(3, 3, kGrey);
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(3, 3));
    EXPECT_TRUE(
        BlendOverlayBitmap(dc, MakeGreyOverlay(3, 3, 0), MakeBlendTable(0), 0, 0, 3, 3, clip)
            .IsSuccess());
    target.surface->EndDraw();
    EXPECT_EQ(target.Pixel(1, 1), kGrey);
}

TEST(BlendOverlayBitmap, EmptyOverlayIsInvalid) {
    TestCanvas target(3, 3, kGrey);
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(3, 3));
    EXPECT_EQ(
        BlendOverlayBitmap(dc, QVTImaging::ImageBitmap(), MakeBlendTable(100), 0, 0, 3, 3, clip)
            .Code(),
        InvalidParameters);
    target.surface->EndDraw();
}

} // namespace
