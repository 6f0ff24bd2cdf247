/*
 * Tests the pixels the GDI layer's shape calls produce on small Surfaces, comparing each result
 * with a character picture from Surface::Picture or with colour counts. It covers rectangles and
 * their excluded right and bottom edges, null and dotted pens, the six hatches and their
 * alignment, polygon fill rules and modes, Chord as a whole ellipse, inverting drawing that undoes
 * itself, pixel limits, and coordinates near the ends of int. Unless a test selects its own,
 * shapes use the context's default black pen of width 1 and a surface filled white. Use guards
 * restore each selection and delete the object when they go out of scope.
 */
#include "GdiTestSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gditest::kBlack;
using gditest::kBlue;
using gditest::kGrey;
using gditest::kRed;
using gditest::Picture;
using gditest::Surface;
using gditest::Use;

// Rectangle(1, 1, 7, 6) covers columns 1 to 6 and rows 1 to 5: the black frame is the outermost
// ring and the red fill lies inside it.
TEST(GdiShapes, RectangleFramesWithThePenAndFillsInsideLeavingRightAndBottomOut) {
    Surface surface(8, 7);
    Use brush(surface.dc(), CreateSolidBrush(kRed));
    EXPECT_TRUE(Rectangle(surface.dc(), 1, 1, 7, 6));
    EXPECT_EQ(surface.Picture(), (Picture{"........", ".######.", ".#rrrr#.", ".#rrrr#.",
                                          ".#rrrr#.", ".######.", "........"}));
}

// The corners are normalised to (1, 1, 4, 4); with the null pen only columns 1 to 2 and rows 1 to
// 2 are filled.
TEST(GdiShapes, RectangleWithTheNullPenFillsOnePixelLess) {
    Surface surface(6, 5);
    Use pen(surface.dc(), CreatePen(PS_NULL, 1, 0));
    Use brush(surface.dc(), CreateSolidBrush(kRed));
    Rectangle(surface.dc(), 4, 4, 1, 1); // corners in any order
    EXPECT_EQ(surface.Picture(), (Picture{"......", ".rr...", ".rr...", "......", "......"}));
}

// The expected picture shows the dots as three on, three off, running on clockwise round the
// corners; TRANSPARENT lets the grey show through the gaps.
TEST(GdiShapes, RectangleOfDashedPenAndTinyRectangles) {
    Surface surface(10, 6, kGrey);
    Use pen(surface.dc(), CreatePen(PS_DOT, 1, kBlack));
    Use brush(surface.dc(), CreateSolidBrush(kRed));
    SetBkMode(surface.dc(), TRANSPARENT);
    Rectangle(surface.dc(), 0, 0, 8, 4);
    Rectangle(surface.dc(), 9, 0, 10, 6); // one column wide: all frame
    EXPECT_EQ(surface.Picture(), (Picture{"###ggg##g#", "#rrrrrr#g#", "#rrrrrrgg#", "ggg###ggg#",
                                          "ggggggggg#", "ggggggggg#"}));
}

// The six hatch kinds, 8 x 8 cells fixed to the device origin.
const std::vector<std::pair<int, Picture>>& HatchPictures() {
    // Built once on first use; each 8 x 8 picture marks the hatch lines 'r' in the foreground
    // colour and the gaps 'b' in the background colour.
    static const std::vector<std::pair<int, Picture>> pictures{
        {HS_HORIZONTAL,
         {"rrrrrrrr", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb", "bbbbbbbb",
          "bbbbbbbb"}},
        {HS_VERTICAL,
         {"rbbbbbbb", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb",
          "rbbbbbbb"}},
        {HS_FDIAGONAL,
         {"rbbbbbbb", "brbbbbbb", "bbrbbbbb", "bbbrbbbb", "bbbbrbbb", "bbbbbrbb", "bbbbbbrb",
          "bbbbbbbr"}},
        {HS_BDIAGONAL,
         {"bbbbbbbr", "bbbbbbrb", "bbbbbrbb", "bbbbrbbb", "bbbrbbbb", "bbrbbbbb", "brbbbbbb",
          "rbbbbbbb"}},
        {HS_CROSS,
         {"rrrrrrrr", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb", "rbbbbbbb",
          "rbbbbbbb"}},
        {HS_DIAGCROSS,
         {"rbbbbbbr", "brbbbbrb", "bbrbbrbb", "bbbrrbbb", "bbbrrbbb", "bbrbbrbb", "brbbbbrb",
          "rbbbbbbr"}},
    };
    return pictures;
}

// Every hatch is tried on an 8 x 8 grey surface whose background colour is blue, in both
// background modes.
TEST(GdiShapes, EachHatchKindInOpaqueAndTransparentMode) {
    for (const auto& [hatch, expected] : HatchPictures()) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            Surface surface(8, 8, kGrey);
            SetBkColor(surface.dc(), kBlue);
            SetBkMode(surface.dc(), mode);
            HBRUSH brush = CreateHatchBrush(hatch, kRed);
            const RECT all{0, 0, 8, 8};
            // FillRect answers 1 on success.
            EXPECT_EQ(FillRect(surface.dc(), &all, brush), 1);
            DeleteObject(brush);
            Picture picture = expected;
            // In TRANSPARENT mode the gaps keep the grey below, so every 'b' in the expected
            // picture becomes 'g'.
            if (mode == TRANSPARENT)
                for (std::string& row : picture)
                    for (char& p : row)
                        p = p == 'b' ? 'g' : p;
            EXPECT_EQ(surface.Picture(), picture) << "hatch " << hatch << " mode " << mode;
        }
    }
}

// One surface is hatched all over and one only in a smaller rectangle; if the pattern is anchored
// at device (0, 0) and not at the shape's corner, the overlap must match pixel for pixel.
TEST(GdiShapes, HatchesStayAlignedToTheDeviceOrigin) {
    Surface whole(20, 20), part(20, 20);
    for (Surface* surface : {&whole, &part}) {
        Use pen(surface->dc(), CreatePen(PS_NULL, 0, 0));
        Use brush(surface->dc(), CreateHatchBrush(HS_DIAGCROSS, kBlack));
        if (surface == &whole)
            Rectangle(surface->dc(), 0, 0, 21, 21);
        else
            Rectangle(surface->dc(), 3, 5, 18, 17);
    }
    // With the null pen, Rectangle(3, 5, 18, 17) fills columns 3 to 16 and rows 5 to 15, exactly
    // the region compared.
    for (int y = 5; y < 16; ++y)
        for (int x = 3; x < 17; ++x)
            EXPECT_EQ(GetPixel(part.dc(), x, y), GetPixel(whole.dc(), x, y)) << x << "," << y;
}

// Row y gets pixels 0 to 5 - y, so row 0 has 6 and row 5 has 1; pixels on the right and bottom
// boundary are left out.
TEST(GdiShapes, PolygonInteriorFollowsTheTopLeftRule) {
    Surface surface(8, 8);
    Use pen(surface.dc(), CreatePen(PS_NULL, 0, 0));
    Use brush(surface.dc(), CreateSolidBrush(kRed));
    const POINT triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    EXPECT_TRUE(Polygon(surface.dc(), triangle, 3));
    EXPECT_EQ(surface.Picture(), (Picture{"rrrrrr..", "rrrrr...", "rrrr....", "rrr.....",
                                          "rr......", "r.......", "........", "........"}));
}

// The pen's outline covers column 5 and row 5, which the interior leaves out, so the red fill is
// only columns 2 to 4.
TEST(GdiShapes, PolygonOutlineIncludesTheEdgesTheInteriorLeavesOut) {
    Surface surface(7, 7);
    Use brush(surface.dc(), CreateSolidBrush(kRed));
    const POINT square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
    Polygon(surface.dc(), square, 4);
    EXPECT_EQ(surface.Picture(), (Picture{".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#rrr#.",
                                          ".#####.", "......."}));
}

// Tracing the square twice gives a winding number of 2 inside: ALTERNATE fills nothing, WINDING
// fills the 4 x 4 interior, 16 pixels.
TEST(GdiShapes, FillModesDifferOnATwiceWoundSquare) {
    const POINT twice[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}, {1, 1}, {5, 1}, {5, 5}, {1, 5}};
    for (int mode : {ALTERNATE, WINDING}) {
        Surface surface(6, 6);
        Use pen(surface.dc(), CreatePen(PS_NULL, 0, 0));
        Use brush(surface.dc(), CreateSolidBrush(kRed));
        // Every surface is new, so the previous mode is always the default ALTERNATE.
        EXPECT_EQ(SetPolyFillMode(surface.dc(), mode), ALTERNATE);
        Polygon(surface.dc(), twice, 8);
        EXPECT_EQ(surface.Count(kRed), mode == WINDING ? 16 : 0) << mode;
    }
}

// The forward-diagonal hatch puts one red diagonal of 8 pixels in the 8 x 8 box, and TRANSPARENT
// leaves the other 56 grey.
TEST(GdiShapes, PolygonWithHatchOnTransparentBackgroundKeepsWhatIsBelow) {
    Surface surface(8, 8, kGrey);
    Use pen(surface.dc(), CreatePen(PS_NULL, 0, 0));
    Use brush(surface.dc(), CreateHatchBrush(HS_FDIAGONAL, kRed));
    SetBkMode(surface.dc(), TRANSPARENT);
    const POINT box[] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    Polygon(surface.dc(), box, 4);
    EXPECT_EQ(surface.Count(kRed), 8);
    EXPECT_EQ(surface.Count(kGrey), 56);
}

// Equal radial points make Chord draw the whole ellipse: a black outline with red inside.
TEST(GdiShapes, ChordWithEqualRadialsDrawsTheWholeEllipse) {
    Surface surface(8, 8);
    Use brush(surface.dc(), CreateSolidBrush(kRed));
    EXPECT_TRUE(Chord(surface.dc(), 0, 0, 8, 8, 4, 4, 4, 4));
    EXPECT_EQ(surface.Picture(), (Picture{"..####..", ".#rrrr#.", "#rrrrrr#", "#rrrrrr#",
                                          "#rrrrrr#", "#rrrrrr#", ".#rrrr#.", "..####.."}));
}

// Pen and brush share one colour, so only the disc's extent matters; it must touch the middle of
// all four sides and leave the corners grey.
TEST(GdiShapes, DiscOfTheCompassTouchesItsBoxAndIsSymmetric) {
    Surface surface(100, 100, kGrey);
    Use pen(surface.dc(), CreatePen(PS_SOLID, 1, 0x9E9E9E));
    Use brush(surface.dc(), CreateSolidBrush(0x9E9E9E));
    EXPECT_TRUE(Chord(surface.dc(), 0, 0, 100, 100, 50, 50, 50, 50));
    EXPECT_EQ(GetPixel(surface.dc(), 0, 50), 0x9E9E9Eu);
    EXPECT_EQ(GetPixel(surface.dc(), 99, 49), 0x9E9E9Eu);
    EXPECT_EQ(GetPixel(surface.dc(), 50, 0), 0x9E9E9Eu);
    EXPECT_EQ(GetPixel(surface.dc(), 49, 99), 0x9E9E9Eu);
    EXPECT_EQ(GetPixel(surface.dc(), 0, 0), kGrey);
    EXPECT_EQ(GetPixel(surface.dc(), 14, 14), kGrey);
    EXPECT_EQ(GetPixel(surface.dc(), 15, 15), 0x9E9E9Eu);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // ASSERT stops at the first pixel breaking left-right or diagonal symmetry instead of
            // reporting thousands.
            ASSERT_EQ(GetPixel(surface.dc(), x, y), GetPixel(surface.dc(), 99 - x, y));
            ASSERT_EQ(GetPixel(surface.dc(), x, y), GetPixel(surface.dc(), y, x));
        }
}

TEST(GdiShapes, ChordOfDifferentRadialsIsRefused) {
    Surface surface(8, 8);
    SetLastError(0);
    // From the centre (4, 4), (8, 4) points right and (4, 0) points up, so the radials differ and
    // nothing is drawn.
    EXPECT_FALSE(Chord(surface.dc(), 0, 0, 8, 8, 8, 4, 4, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(surface.Count(gditest::kWhite), 64);
    // (8, 4) and (12, 4) both point right from the centre, so they count as equal and the whole
    // ellipse is drawn.
    EXPECT_TRUE(Chord(surface.dc(), 0, 0, 8, 8, 8, 4, 12, 4)); // the same direction
}

TEST(GdiShapes, InvertedShapesAndFocusRectanglesDrawnTwiceRestoreEveryPixel) {
    Surface surface(24, 20);
    // Each pixel gets its own colour; x * 10 and y * 12 stay below 256 on a 24 x 20 surface.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            SetPixel(surface.dc(), x, y, RGB(x * 10, y * 12, (x * y) & 0xFF));
    const auto before = surface.Pixels();
    const RECT focus{18, 15, 2, 3}; // not normalised
    const POINT outline[] = {{3, 2}, {20, 4}, {15, 18}, {1, 12}};
    auto draw = [&] {
        SetROP2(surface.dc(), R2_NOT);
        // Starting at the last point makes the loop close the outline.
        MoveToEx(surface.dc(), outline[3].x, outline[3].y, nullptr);
        for (const POINT& p : outline)
            LineTo(surface.dc(), p.x, p.y);
        Rectangle(surface.dc(), 4, 4, 12, 9);
        SetROP2(surface.dc(), R2_COPYPEN);
        DrawFocusRect(surface.dc(), &focus);
    };
    // Everything drawn in draw inverts, so the second pass must restore every pixel; DrawFocusRect
    // inverts even under R2_COPYPEN.
    draw();
    EXPECT_NE(surface.Pixels(), before);
    draw();
    EXPECT_EQ(surface.Pixels(), before);
}

// White inverts to black, so '#' marks the inverted pixels: every other pixel of the frame over
// columns 1 to 5 and rows 1 to 4.
TEST(GdiShapes, FocusRectangleInvertsEveryOtherFramePixel) {
    Surface surface(7, 5);
    const RECT focus{1, 1, 6, 5};
    EXPECT_TRUE(DrawFocusRect(surface.dc(), &focus));
    EXPECT_EQ(surface.Picture(), (Picture{".......", ".#.#.#.", ".......", ".#...#.", "..#.#.."}));
}

TEST(GdiShapes, PixelsOutsideAnswerInvalidAndTheTopByteIsIgnored) {
    Surface surface(3, 3);
    // SetPixel answers the colour actually set, with the top byte 0x12 dropped.
    EXPECT_EQ(SetPixel(surface.dc(), 1, 1, 0x12345678), 0x345678u);
    EXPECT_EQ(GetPixel(surface.dc(), 1, 1), 0x345678u);
    // Column 3 is just outside a 3-pixel-wide surface.
    EXPECT_EQ(SetPixel(surface.dc(), 3, 0, kBlack), CLR_INVALID);
    EXPECT_EQ(GetPixel(surface.dc(), -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(surface.dc(), 0, 2147483647), CLR_INVALID);
}

// Shapes spanning nearly the whole int range must neither overflow nor paint beyond the 5 x 4
// surface.
TEST(GdiShapes, FarCoordinatesFillOnlyTheSurface) {
    Surface surface(5, 4);
    Use brush(surface.dc(), CreateSolidBrush(kRed));
    Use pen(surface.dc(), CreatePen(PS_SOLID, 2000000000, kBlue));
    const POINT huge[] = {{-2147483647, -2147483647},
                          {2147483647, -2147483647},
                          {2147483647, 2147483647},
                          {-2147483647, 2147483647}};
    Polygon(surface.dc(), huge, 4);
    // The polygon covers the whole surface, all 20 pixels.
    EXPECT_EQ(surface.Count(kRed), 20);
    Rectangle(surface.dc(), -2147483647, -2147483647, 2147483647, 2147483647);
    // Even a pen 2000000000 wide, centred on edges near the ends of int, stays clear of the
    // surface.
    EXPECT_EQ(surface.Count(kBlue), 0);
    EXPECT_TRUE(Chord(surface.dc(), -2000000000, -2000000000, 2000000000, 2000000000, 0, 0, 0, 0));
    MoveToEx(surface.dc(), -2147483647, 2, nullptr);
    LineTo(surface.dc(), 2147483647, 2);
    // The horizontal line at row 2 with the same pen is wide enough to cover every row, so all 20
    // pixels turn blue.
    EXPECT_EQ(surface.Count(kBlue), 20);
}

} // namespace
