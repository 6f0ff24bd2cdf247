// The pixel rules of GDI on a 32-bit pixel buffer: cosmetic lines without their last point and
// with dash patterns, geometric (round) lines, polygon interiors by fill mode with the top-left
// rule, ellipses, spans with solid or hatched ink and the sixteen binary raster operations.
//
// Coordinates are device pixels in 64 bits; everything is clipped to the buffer before a pixel
// is touched, so coordinates far outside neither overflow nor cost time.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::raster {

using Coord = long long;

struct Point {
    Coord x;
    Coord y;
};

// What a pixel becomes: a solid colour, or an 8 x 8 hatch whose clear bits take the background
// colour (opaque) or stay as they are (transparent); then combined with the pixel by rop2.
struct Ink {
    std::uint32_t colour = 0; // pixel value (B in the low byte)
    int hatch = -1;           // -1 solid, else HS_HORIZONTAL .. HS_DIAGCROSS
    bool opaqueBackground = false;
    std::uint32_t background = 0;
    int rop2 = 13; // R2_COPYPEN
};

// A dash pattern: alternating on and off runs of pixels, first run on.
struct Dash {
    const int* runs = nullptr;
    int count = 0;
    int total = 0;
};
// The pattern of a cosmetic pen style; an empty pattern for a solid line.
Dash DashOfStyle(int penStyle);

// The low 24 bits of pen p combined with destination d by binary raster operation rop2 (1 to
// 16); d keeps its top byte.
std::uint32_t Combine(int rop2, std::uint32_t p, std::uint32_t d);

class Canvas {
public:
    Canvas(std::uint32_t* pixels, int width, int height)
        : pixels_(pixels), width_(pixels ? width : 0), height_(pixels ? height : 0) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(Coord x, Coord y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    std::uint32_t& At(Coord x, Coord y) { return pixels_[y * width_ + x]; }

    void Plot(Coord x, Coord y, const Ink& ink);
    // Pixels [x0, x1) of row y.
    void Span(Coord y, Coord x0, Coord x1, const Ink& ink);
    // Pixels [left, right) x [top, bottom).
    void FillBox(Coord left, Coord top, Coord right, Coord bottom, const Ink& ink);

private:
    std::uint32_t* pixels_;
    int width_;
    int height_;
};

// One-pixel line from a to b, b left out. Dash pixels are counted from phase; gaps take gap
// ink when it is given. Answers the number of steps (the pixels the line had unclipped).
Coord CosmeticLine(Canvas& canvas, Point a, Point b, const Dash& dash, Coord phase, const Ink& ink,
                   const Ink* gap);

// Every pixel whose centre lies within radius of the segment a-b (a round dot when a == b).
void RoundLine(Canvas& canvas, Point a, Point b, double radius, const Ink& ink);

// Interior of a closed polygon: pixel (x, y) is inside when the point (x, y) is, by the
// alternate or winding rule; points on a left or top edge are inside, on a right or bottom
// edge outside.
void FillPolygon(Canvas& canvas, const std::vector<Point>& points, bool winding, const Ink& ink);

// The ellipse inscribed in [left, right) x [top, bottom): interior with fill (when given), an
// outline band of the given width with pen (when given; width 1: the inside pixels that touch
// the outside).
void Ellipse(Canvas& canvas, Coord left, Coord top, Coord right, Coord bottom, const Ink* pen,
             int penWidth, bool insideFrame, const Ink* fill);

} // namespace platform::raster
