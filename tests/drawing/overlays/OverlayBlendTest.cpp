/*
 * Tests MakeBlendTable and BlendOverlayBitmap. The table maps each byte 0–255 to level percent of
 * (byte − 128), truncated toward zero. BlendOverlayBitmap adds each overlay byte's offset to the
 * matching colour channel of the device pixels under a box, clamped to 0–255. It reads the
 * overlay's top row first, centres an overlay smaller than the box, and leaves out pixels past the
 * clip's max. The last test runs the same blends on a DIB section and on a device-dependent
 * bitmap, with and without PrepareOverlayOffsets, and expects identical results.
 */
#include "drawing/overlays/OverlayBlend.h"
#include "drawing/canvas/DrawingMessages.h"
#include "tests/support/OverlayTestSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace QVTDrawing;
using overlaytest::MakeGreyOverlay;
using overlaytest::MakeOverlay;
using overlaytest::TestCanvas;

namespace {

// Background for canvases whose pixels are checked for change or no change.
constexpr COLORREF kGrey = RGB(100, 100, 100);

// One row of the edge table: level, input byte and the offset it must map to.
struct TableCase {
    int level;
    int byteValue;
    int offset;
};

TEST(BlendTable, GivesTheScaledOffsetOfEveryByteValue) {
    // Level 25 gives fractional products, 200 gives offsets beyond a byte's range, and 0 gives
    // only zeros.
    for (int level : {0, 100, 200, 25}) {
        const BlendTable table = MakeBlendTable(level);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(table[i], static_cast<int>(level * 0.01 * (i - 128)))
                << "level " << level << " byte " << i;
    }
}

TEST(BlendTable, TruncatesTowardsZeroAtTheEdges) {
    // At level 25, byte 124 gives 0.25 × −4 = −1, but 125 gives −0.75, which truncates to 0; at
    // level 100, 0x7F gives −1 and 0x80 gives 0.
    const TableCase cases[] = {{100, 0x80, 0}, {100, 0x7F, -1}, {100, 0, -128}, {100, 255, 127},
                               {200, 0, -256}, {200, 255, 254}, {25, 127, 0},   {25, 125, 0},
                               {25, 124, -1},  {25, 0, -32},    {25, 255, 31},  {0, 0, 0}};
    for (const TableCase& c : cases)
        EXPECT_EQ(MakeBlendTable(c.level)[c.byteValue], c.offset)
            << "level " << c.level << " byte " << c.byteValue;
}

TEST(BlendOverlayBitmap, OffsetsEachChannelAndClampsIt) {
    TestCanvas target(4, 4, RGB(10, 128, 250));
    // The overlay's offsets are −128, +16 and +127: red 10 − 128 clamps to 0, green 128 + 16 =
    // 144, blue 250 + 127 clamps to 255.
    const auto overlay = MakeOverlay(1, 1, 24, [](int, int) { return RGB(0, 0x90, 255); });
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(4, 4));
    // The box (1, 1) to (2, 2) covers exactly one pixel, so its neighbours must be untouched.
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
        // Green and blue at 128 give zero offset, so on black only red moves.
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
    // From 100: red gets +0, green +127 = 227, blue −128 clamps to 0; column 1's red clamps to 0
    // and its 0x80 channels stay at 100.
    EXPECT_EQ(target.Pixel(0, 0), RGB(100, 227, 0));
    EXPECT_EQ(target.Pixel(1, 0), RGB(0, 100, 100));
}

TEST(BlendOverlayBitmap, CentresAnOverlaySmallerThanItsBox) {
    TestCanvas target(8, 8, kGrey);
    // A 2 × 2 overlay of byte 0, offset −128, which takes the 100 grey to black.
    const auto overlay = MakeGreyOverlay(2, 2, 0);
    HDC dc = target.surface->BeginDraw();
    const ViewRectangle clip(XYPair<int>(0, 0), XYPair<int>(8, 8));
    // The box is 6 × 4, so the overlay is centred at ((6 − 2) / 2, (4 − 2) / 2) = (2, 1).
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
    // The cases push a 4 × 4 box off the left and top, past the right and bottom of a 6 × 6 clip,
    // and inside a clip of only (2, 3) to (4, 4).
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
                // A pixel reads overlay column x − left: with left −2, view column 0 reads overlay
                // column 2.
                const int column = x - c.left;
                const int row = y - c.top;
                // The clip's max is excluded, so the last case draws only (2, 3) and (3, 3).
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
    // A level-0 table is all zeros, so even a byte-0 overlay leaves the grey.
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
    // An ImageBitmap with no pixels is rejected with InvalidParameters.
    EXPECT_EQ(
        BlendOverlayBitmap(dc, QVTImaging::ImageBitmap(), MakeBlendTable(100), 0, 0, 3, 3, clip)
            .Code(),
        InvalidParameters);
    target.surface->EndDraw();
}

} // namespace

// A memory device context over a bitmap of the given kind, with a patterned fourth byte.
class PatternBitmap {
public:
    // dibSection picks a top-down 32-bit DIB section or a device-dependent 32-bit bitmap; the test
    // below expects the same blend on both.
    PatternBitmap(bool dibSection, int width, int height) : width(width), height(height) {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap = dibSection ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                            : CreateBitmap(width, height, 1, 32, nullptr);
        // Each pixel's 32-bit value is a product of its index, so all four bytes vary from pixel
        // to pixel and a misplaced write shows.
        std::vector<std::uint32_t> pattern(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<std::uint32_t>(i * 2654435761u);
        // The pattern goes in before the bitmap is selected for good; SetBitmapPixels selects and
        // deselects it itself.
        SetBitmapPixels(pattern);
        // The earlier object is kept so the destructor can select it back before deleting the
        // bitmap.
        previous = SelectObject(dc, bitmap);
    }
    ~PatternBitmap() {
        // Selecting the earlier object back first frees the bitmap from the device context so it
        // can be deleted.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    PatternBitmap(const PatternBitmap&) = delete;
    PatternBitmap& operator=(const PatternBitmap&) = delete;

    // Reads every pixel as top-down 32-bit values, the same layout whichever kind of bitmap is
    // underneath, so two instances compare directly.
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS), height);
        return pixels;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    int width;
    int height;

private:
    // The pattern goes in through a temporary device-dependent bitmap and BitBlt, so both kinds of
    // target receive it the same way.
    void SetBitmapPixels(const std::vector<std::uint32_t>& pattern) {
        HDC source = CreateCompatibleDC(nullptr);
        HBITMAP patterned = CreateBitmap(width, height, 1, 32, pattern.data());
        HGDIOBJ before = SelectObject(source, patterned);
        // mine holds what dc had selected before, and is put back after the copy so dc is left as
        // it was.
        HGDIOBJ mine = SelectObject(dc, bitmap);
        BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
        SelectObject(dc, mine);
        SelectObject(source, before);
        DeleteObject(patterned);
        DeleteDC(source);
    }
};

// Blending straight on a DIB section's pixels gives what reading and setting every pixel
// gives: with a viewport origin, boxes past every edge, clips, both overlay depths, offsets
// prepared or not, and levels that clamp.
TEST(BlendOverlayBitmap, DirectPixelsGiveWhatPixelReadsGive) {
    struct Case {
        int bitCount, level, left, top, originX, originY;
        ViewRectangle clip;
    };
    // Level 300 drives offsets past ±255 so clamping shows; negative left and top put the box past
    // the edges; nonzero origins shift logical coordinates; the fourth case's clip cuts the box.
    const Case cases[] = {
        {24, 100, 0, 0, 0, 0, ViewRectangle(XYPair<int>(0, 0), XYPair<int>(9, 7))},
        {24, 300, -3, -2, 0, 0, ViewRectangle(XYPair<int>(-5, -5), XYPair<int>(20, 20))},
        {32, 75, 5, 4, 0, 0, ViewRectangle(XYPair<int>(-5, -5), XYPair<int>(20, 20))},
        {32, 100, 1, 1, 2, -1, ViewRectangle(XYPair<int>(2, 0), XYPair<int>(6, 5))},
        {24, 25, 2, 2, -4, 3, ViewRectangle(XYPair<int>(-9, -9), XYPair<int>(30, 30))},
    };
    const auto overlayOf = [](int bitCount) {
        return MakeOverlay(6, 5, bitCount, [](int column, int row) {
            // Each channel varies with column or row, and every value carries 0xC3 in its top
            // byte.
            return static_cast<COLORREF>((column * 40 + row * 7) | ((255 - column * 30) << 8) |
                                         ((row * 50) << 16) | (0xC3u << 24));
        });
    };
    for (const Case& c : cases) {
        const QVTImaging::ImageBitmap overlay = overlayOf(c.bitCount);
        const BlendTable table = MakeBlendTable(c.level);
        // The offsets are prepared once per case; passing them must give the same pixels as
        // letting BlendOverlayBitmap work them out.
        const OverlayOffsets prepared = PrepareOverlayOffsets(overlay, table);
        for (bool usePrepared : {false, true}) {
            // Fresh targets for each run, so both start from the same pattern.
            PatternBitmap plain(false, 9, 7);
            PatternBitmap direct(true, 9, 7);
            for (PatternBitmap* target : {&plain, &direct}) {
                // Pixel reads and writes through a device context take logical coordinates, so the
                // origin shifts where the box lands, and the direct path must shift it the same
                // way to match.
                SetViewportOrgEx(target->dc, c.originX, c.originY, nullptr);
                const ReturnStatusPoolPtr status =
                    usePrepared ? BlendOverlayBitmap(target->dc, overlay, table, c.left, c.top,
                                                     c.left + 6, c.top + 5, c.clip, prepared)
                                : BlendOverlayBitmap(target->dc, overlay, table, c.left, c.top,
                                                     c.left + 6, c.top + 5, c.clip);
                EXPECT_TRUE(status.IsSuccess());
            }
            EXPECT_EQ(direct.Pixels(), plain.Pixels())
                << "case at " << c.left << "," << c.top << " level " << c.level << " prepared "
                << usePrepared;
            // Also checks that the blend changed the plain bitmap, so two untouched bitmaps cannot
            // pass the comparison above.
            EXPECT_NE(plain.Pixels(), PatternBitmap(false, 9, 7).Pixels());
        }
    }
}
