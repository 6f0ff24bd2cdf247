/*
 * Tests line drawing on GdiTestSurface surfaces. Line wraps MoveToEx and LineTo, and results are
 * compared as Picture rows, one character per pixel, or as raw pixel arrays. The cases cover which
 * end of a thin line is drawn, stepping and rounding, dash patterns under both background modes,
 * wide pens, an inverting raster mode, huge coordinates and the viewport origin.
 */
#include "GdiTestSurface.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {

using gditest::Picture;
using gditest::Surface;
using gditest::Use;

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// A 48-pixel row of a dash style, its period given as (pen, gap) run lengths: r for the pen,
// b for the background colour in the gaps.
std::string DashRow(std::initializer_list<std::pair<int, int>> period) {
    // Whole periods are appended until the row reaches 48, with no trimming, so each period used
    // here sums to a divisor of 48: 24 for the dash and both dash-dot styles, and 6 for the dot.
    std::string row;
    while (row.size() < 48)
        for (const auto& [pen, gap] : period) {
            row.append(pen, 'r');
            row.append(gap, 'b');
        }
    return row;
}

TEST(GdiLines, CosmeticLinesLeaveOutTheirLastPoint) {
    Surface surface(8, 7);
    // Endpoints 1 and 6 fill columns 1 to 5. Likewise the vertical line stops at row 4 and the
    // diagonal at (5, 5).
    Line(surface.dc(), 1, 0, 6, 0); // horizontal
    Line(surface.dc(), 0, 1, 0, 5); // vertical
    Line(surface.dc(), 2, 2, 6, 6); // diagonal
    // Start and end coincide, so leaving out the end leaves nothing to draw.
    Line(surface.dc(), 7, 6, 7, 6); // zero length: nothing
    EXPECT_EQ(surface.Picture(), (Picture{".#####..", "#.......", "#.#.....", "#..#....",
                                          "#...#...", ".....#..", "........"}));
}

TEST(GdiLines, ReversedLinesLeaveOutTheOtherEnd) {
    Surface surface(6, 2);
    // Drawn right to left, the start at column 5 is included and the end excluded: columns 1 to 5
    // in row 0, and 2 to 5 in row 1.
    Line(surface.dc(), 5, 0, 0, 0);
    Line(surface.dc(), 5, 1, 1, 1);
    EXPECT_EQ(surface.Picture(), (Picture{".#####", "..####"}));
}

TEST(GdiLines, ShallowLinesStepOnePixelPerColumnAndRoundHalvesTowardTheStart) {
    Surface surface(5, 3);
    // The slope is 1/2. At column 1 the exact y is 0.5 and at column 3 it is 1.5, and both are
    // taken as the lower row, the one nearer the start.
    Line(surface.dc(), 0, 0, 4, 2);
    EXPECT_EQ(surface.Picture(), (Picture{"##...", "..##.", "....."}));
}

TEST(GdiLines, EachDashStyleInOpaqueAndTransparentMode) {
    struct Case {
        int style;
        std::string pattern; // r: pen, b: background colour in the gaps
    };
    const Case cases[] = {{PS_SOLID, DashRow({{48, 0}})},
                          {PS_DASH, DashRow({{18, 6}})},
                          {PS_DOT, DashRow({{3, 3}})},
                          {PS_DASHDOT, DashRow({{9, 6}, {3, 6}})},
                          {PS_DASHDOTDOT, DashRow({{9, 3}, {3, 3}, {3, 3}})}};
    for (const Case& c : cases) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            // The surface is one pixel wider than the line, so the excluded end point shows the
            // grey background as the trailing g.
            Surface surface(49, 1, gditest::kGrey);
            Use pen(surface.dc(), CreatePen(c.style, 1, gditest::kRed));
            SetBkColor(surface.dc(), gditest::kBlue);
            SetBkMode(surface.dc(), mode);
            Line(surface.dc(), 0, 0, 48, 0);
            std::string expected = c.pattern + "g";
            // Transparent mode leaves the gaps unpainted, so they keep the grey surface colour.
            if (mode == TRANSPARENT)
                for (char& p : expected)
                    p = p == 'b' ? 'g' : p;
            EXPECT_EQ(surface.Picture()[0], expected) << "style " << c.style << " mode " << mode;
        }
    }
}

TEST(GdiLines, DashPatternRunsOnAcrossLineToAndRestartsAtMoveTo) {
    Surface surface(12, 2, gditest::kGrey);
    Use pen(surface.dc(), CreatePen(PS_DOT, 0, gditest::kRed));
    SetBkMode(surface.dc(), TRANSPARENT);
    MoveToEx(surface.dc(), 0, 0, nullptr);
    LineTo(surface.dc(), 2, 0);
    // The dot run continues across the join: the first segment gives two pen pixels, and this one
    // adds the third before the gap.
    LineTo(surface.dc(), 12, 0);
    // MoveToEx restarts the pattern, so row 1 begins with three pen pixels at column 2.
    MoveToEx(surface.dc(), 2, 1, nullptr);
    LineTo(surface.dc(), 12, 1);
    EXPECT_EQ(surface.Picture(), (Picture{"rrrgggrrrggg", "ggrrrgggrrrg"}));
}

TEST(GdiLines, ZeroLengthGeometricLineDrawsARoundDot) {
    Surface surface(9, 9);
    Use pen(surface.dc(), CreatePen(PS_SOLID, 5, gditest::kBlack));
    Line(surface.dc(), 4, 4, 4, 4);
    // The 5-pixel pen gives a disc centred on (4, 4) with its corners cut off.
    EXPECT_EQ(surface.Picture(),
              (Picture{".........", ".........", "...###...", "..#####..", "..#####..", "..#####..",
                       "...###...", ".........", "........."}));
}

TEST(GdiLines, WideLinesHaveRoundCapsAndIncludeTheirEnd) {
    Surface surface(11, 7);
    Use pen(surface.dc(), CreatePen(PS_SOLID, 3, gditest::kBlack));
    // Unlike cosmetic lines, both ends are drawn and each cap reaches one pixel further: columns 1
    // to 9, rows 2 to 4.
    Line(surface.dc(), 2, 3, 8, 3);
    EXPECT_EQ(surface.Picture(),
              (Picture{"...........", "...........", ".#########.", ".#########.", ".#########.",
                       "...........", "..........."}));
}

TEST(GdiLines, WideDashedPensDrawSolid) {
    Surface surface(40, 3);
    Use pen(surface.dc(), CreatePen(PS_DASH, 2, gditest::kBlack));
    Line(surface.dc(), 2, 1, 37, 1);
    // At width 2 the dash style is ignored, and the caps extend the run to columns 1 to 38.
    EXPECT_EQ(surface.Picture()[1], "." + std::string(38, '#') + ".");
}

TEST(GdiLines, InvertedLinesDrawnTwiceRestoreEveryPixel) {
    Surface surface(16, 16);
    for (int y = 0; y < 16; ++y)
        SetPixel(surface.dc(), y, y, RGB(10 * y, 3 * y, 200));
    const auto before = surface.Pixels();
    // R2_NOT inverts whatever lies under the pen, so a second identical pass restores every pixel,
    // including those where lines cross.
    SetROP2(surface.dc(), R2_NOT);
    auto draw = [&] {
        Line(surface.dc(), 0, 3, 15, 9);
        Line(surface.dc(), 2, 15, 9, 0);
        Line(surface.dc(), 14, 14, 1, 1);
    };
    draw();
    // (0, 3) was white and is the start of the first line, so one pass turns it black.
    EXPECT_EQ(GetPixel(surface.dc(), 0, 3), 0x000000u);
    EXPECT_NE(surface.Pixels(), before);
    draw();
    EXPECT_EQ(surface.Pixels(), before);
}

TEST(GdiLines, FarCoordinatesAreClippedToTheSameStepsAsNearOnes) {
    Surface far(20, 12), near(20, 12);
    // Both lines run along y = x / 2 through the origin, so clipping the far one must reproduce
    // exactly the pixels of the near one: one per column, 20 in all.
    Line(far.dc(), -1000000000, -500000000, 1000000000, 500000000);
    Line(near.dc(), 0, 0, 40, 20);
    EXPECT_EQ(far.Picture(), near.Picture());
    EXPECT_EQ(far.Count(gditest::kBlack), 20);

    Surface across(6, 3);
    // The endpoints lie near the int limits, yet the lines must still cross at (3, 1) and fill
    // their whole row and column.
    Line(across.dc(), -2147483647, 1, 2147483647, 1);
    Line(across.dc(), 3, 2147483647, 3, -2147483647);
    EXPECT_EQ(across.Picture(), (Picture{"...#..", "######", "...#.."}));
}

TEST(GdiLines, ViewportOriginMovesLogicalCoordinates) {
    Surface surface(5, 3);
    POINT previous{7, 7};
    EXPECT_EQ(SetMapMode(surface.dc(), MM_TEXT), MM_TEXT);
    // The previous origin comes back as (0, 0), overwriting the 7s.
    EXPECT_TRUE(SetViewportOrgEx(surface.dc(), -10, -20, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(previous.y, 0);
    // With origin (-10, -20), logical (11, 21) is device (1, 1). GetPixel takes logical
    // coordinates.
    Line(surface.dc(), 11, 21, 14, 21);
    EXPECT_EQ(GetPixel(surface.dc(), 11, 21), 0u);
    SetViewportOrgEx(surface.dc(), 0, 0, nullptr);
    // After the origin is reset, device columns 1 to 3 of row 1 show the line; the end at 14,
    // which is device 4, is excluded.
    EXPECT_EQ(surface.Picture(), (Picture{".....", ".###.", "....."}));
}

} // namespace

// Lines and polygons drawn lower down with the viewport origin moved up as far land on
// the same pixels: what drawing a picture band by band relies on.
TEST(GdiLines, ShapesMovedWithTheViewportOriginKeepTheirPixels) {
    // A fixed-seed linear congruential sequence makes the 400 random cases repeat identically on
    // every run.
    std::uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
    };
    int different = 0;
    for (int k = 0; k < 400; ++k) {
        const int width = 1 + next(9);
        const int x0 = next(40) - 5, y0 = next(40) - 5, x1 = next(40) - 5, y1 = next(40) - 5;
        // Shifts are either 1 to 5000 or multiples of 977 up to 4885000, so both small and large
        // offsets are tried.
        const int shift = (next(2) == 0 ? 1 : 977) * (1 + next(5000));
        const int x2 = next(40) - 5, y2 = next(40) - 5;
        Surface at(32, 32), moved(32, 32);
        const auto draw = [&](HDC dc, int dy) {
            // Every fourth case uses a dotted pen, so the dash phase must also survive the shift.
            Use pen(dc, CreatePen(k % 4 == 0 ? PS_DOT : PS_SOLID, width, gditest::kBlack));
            Use brush(dc, CreateSolidBrush(gditest::kRed));
            const POINT triangle[] = {{x2, y2 + dy}, {x1, y0 + dy}, {x0, y1 + dy}};
            Polygon(dc, triangle, 3);
            Line(dc, x0, y0 + dy, x1, y1 + dy);
        };
        draw(at.dc(), 0);
        // Moving the origin up by shift cancels the dy added to every coordinate, so both surfaces
        // receive the same device coordinates.
        SetViewportOrgEx(moved.dc(), 0, -shift, nullptr);
        draw(moved.dc(), shift);
        SetViewportOrgEx(moved.dc(), 0, 0, nullptr); // the pictures read device pixels
        different += at.Picture() != moved.Picture();
    }
    EXPECT_EQ(different, 0);
}
