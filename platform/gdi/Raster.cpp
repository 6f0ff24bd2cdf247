/*
 * Rasterises pens, brushes and shapes into a Canvas of 32-bit pixels. Each shape works out pixel
 * runs and passes them to Span, or single pixels to Plot, which applies the hatch pattern and the
 * two-operand raster operation through Combine while keeping each pixel's top byte. Cosmetic lines
 * walk an exact rounded line that is clipped to the canvas beforehand with 128-bit arithmetic, and
 * they take a Dash from DashOfStyle plus a phase. Wide round lines, polygons and ellipses are
 * filled row by row from per-row extents, and most column clipping is left to Span and Plot.
 */
#include "platform/internal/Raster.h"

#include <algorithm>
#include <cmath>

namespace platform::raster {
namespace {

using Wide = __int128;

// Run lengths alternate on and off, starting with on; DashOf sums them, so the dash-dot table
// repeats every 24 pixels.
constexpr int kDashRuns[] = {18, 6};
constexpr int kDotRuns[] = {3, 3};
constexpr int kDashDotRuns[] = {9, 6, 3, 6};
constexpr int kDashDotDotRuns[] = {9, 3, 3, 3, 3, 3};

template <std::size_t N> Dash DashOf(const int (&runs)[N]) {
    int total = 0;
    for (int run : runs)
        total += run;
    return Dash{runs, static_cast<int>(N), total};
}

// Rounds a / b (b > 0) down and up.
Wide FloorDiv(Wide a, Wide b) {
    // For a negative a this rounds away from zero: FloorDiv(-7, 2) is -((7 + 1) / 2) = -4, and
    // CeilDiv(-7, 2) is -FloorDiv(7, 2) = -3.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
Wide CeilDiv(Wide a, Wide b) {
    return -FloorDiv(-a, b);
}

// Hatch pattern bit of a device pixel; the 8 x 8 cell starts at the device origin.
bool HatchBit(int hatch, Coord x, Coord y) {
    // On two's-complement values -1 & 7 is 7, so the pattern repeats without a seam across the
    // origin.
    const int cx = static_cast<int>(x & 7);
    const int cy = static_cast<int>(y & 7);
    const bool horizontal = cy == 0;
    const bool vertical = cx == 0;
    const bool forward = cx == cy;      // top left to bottom right
    const bool backward = cx + cy == 7; // bottom left to top right
    // Indices 0 to 5 choose which lines are set, and any other index sets every bit. For example,
    // cx 2 and cy 5 sum to 7, so that pixel is set for patterns 3 and 5.
    switch (hatch) {
    case 0:
        return horizontal;
    case 1:
        return vertical;
    case 2:
        return forward;
    case 3:
        return backward;
    case 4:
        return horizontal || vertical;
    case 5:
        return forward || backward;
    default:
        return true;
    }
}

// An empty Dash is solid. Otherwise the position is taken modulo the period and walked through the
// runs, and even runs are on: with runs 18 and 6, position 20 passes the first run and lands 2
// into the second, so it is off.
bool DashOn(const Dash& dash, Coord position) {
    if (dash.count == 0)
        return true;
    int offset = static_cast<int>(position % dash.total);
    for (int run = 0; run < dash.count; ++run) {
        if (offset < dash.runs[run])
            return run % 2 == 0;
        offset -= dash.runs[run];
    }
    return true;
}

// The minor-axis offset of step i of a line with major length n and minor length m: the
// nearest pixel, halves toward the start.
struct MinorStep {
    Wide numerator;
    Wide denominator;
    explicit MinorStep(Coord n) : numerator(n - 1), denominator(2 * static_cast<Wide>(n)) {}
    // At computes floor((2im + n - 1) / 2n). For n 4 and m 2, steps 0 to 3 give 0, 0, 1, 1, and
    // step 1's exact 0.5 goes to 0.
    Wide At(Wide i, Coord m) const { return FloorDiv(2 * i * m + numerator, denominator); }
};

// The first step in [low, high) whose minor offset is at least target (high when none).
Wide FirstStepReaching(const MinorStep& step, Coord m, Wide low, Wide high, Wide target) {
    // Binary search works because At never decreases as i grows when m is non-negative, and
    // CosmeticLine passes absolute lengths.
    while (low < high) {
        const Wide middle = low + (high - low) / 2;
        if (step.At(middle, m) >= target)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The steps [first, last) of a line whose coordinate start + sign * offset(i) stays in [0, size).
void ClipSteps(Coord start, int sign, Coord size, Wide& first, Wide& last, const MinorStep* step,
               Coord m) {
    // offset(i) must lie in [lowOffset, highOffset].
    const Wide lowOffset =
        sign > 0 ? -static_cast<Wide>(start) : static_cast<Wide>(start) - size + 1;
    // With sign +1 the coordinate is start + offset, so the offset range is [-start, size - 1 -
    // start]; with sign -1 it is start - offset, giving [start - size + 1, start]. A start of -3
    // moving right needs an offset of at least 3.
    const Wide highOffset = sign > 0 ? static_cast<Wide>(size) - 1 - start : start;
    if (!step) { // the major axis: offset(i) = i
        first = std::max(first, lowOffset);
        last = std::min(last, highOffset + 1);
        return;
    }
    // Minor offsets only grow, so the steps in range form one run, from the first step reaching
    // lowOffset to the first step passing highOffset.
    if (first >= last)
        return;
    const Wide from = FirstStepReaching(*step, m, first, last, lowOffset);
    const Wide to = FirstStepReaching(*step, m, first, last, highOffset + 1);
    first = from;
    last = to;
}

// Where the horizontal line at y meets the segment p-q, added to the range [low, high].
void AddCrossing(double px, double py, double qx, double qy, double y, double& low, double& high) {
    // A horizontal segment meets the row only when it lies on it, and then both ends widen the
    // range.
    if (py == qy) {
        if (py != y)
            return;
        low = std::min({low, px, qx});
        high = std::max({high, px, qx});
        return;
    }
    // Both ends strictly on one side means no crossing; an end exactly on the row gives a product
    // of zero and still counts.
    if ((py - y) * (qy - y) > 0)
        return;
    const double x = px + (y - py) * (qx - px) / (qy - py);
    low = std::min(low, x);
    high = std::max(high, x);
}

void AddDisk(double cx, double cy, double radius, double y, double& low, double& high) {
    const double dy = y - cy;
    if (std::fabs(dy) > radius)
        return;
    // Half the chord of the circle on row y, taken on either side of the centre.
    const double half = std::sqrt(radius * radius - dy * dy);
    low = std::min(low, cx - half);
    high = std::max(high, cx + half);
}

// The columns [first, last] of row y inside the ellipse with centre (cx, cy) and semi-axes
// (a, b): |x - cx| strictly less than the half width. False when the row misses it.
bool EllipseRow(double cx, double cy, double a, double b, Coord y, Coord& first, Coord& last) {
    if (a <= 0 || b <= 0)
        return false;
    const double t = (static_cast<double>(y) - cy) / b;
    if (t * t >= 1)
        return false;
    const double half = a * std::sqrt(1 - t * t);
    // Floor plus one and ceil minus one keep only columns strictly inside: cx 4.5 with half 2
    // gives columns 3 to 6, and cx 5 with half 2 drops the edge columns 3 and 7.
    first = static_cast<Coord>(std::floor(cx - half)) + 1;
    last = static_cast<Coord>(std::ceil(cx + half)) - 1;
    return first <= last;
}

} // namespace

// Styles 1 to 4 select the four run tables; any other style gives an empty Dash, which DashOn
// draws solid.
Dash DashOfStyle(int penStyle) {
    switch (penStyle) {
    case 1:
        return DashOf(kDashRuns);
    case 2:
        return DashOf(kDotRuns);
    case 3:
        return DashOf(kDashDotRuns);
    case 4:
        return DashOf(kDashDotDotRuns);
    default:
        return Dash{};
    }
}

std::uint32_t Combine(int rop2, std::uint32_t p, std::uint32_t d) {
    // rop2 - 1 is a 4-bit truth table in which each set bit adds one combination of pen bits p and
    // destination bits d. rop2 13 gives 12, bits 8 and 4, so the result is p; rop2 7 gives 6, bits
    // 4 and 2, so it is p XOR d. The destination's top byte is kept.
    const unsigned table = static_cast<unsigned>(rop2 - 1);
    std::uint32_t result = 0;
    if (table & 8)
        result |= p & d;
    if (table & 4)
        result |= p & ~d;
    if (table & 2)
        result |= ~p & d;
    if (table & 1)
        result |= ~p & ~d;
    return (d & 0xFF000000u) | (result & 0xFFFFFFu);
}

void Canvas::Plot(Coord x, Coord y, const Ink& ink) {
    if (!Contains(x, y))
        return;
    std::uint32_t source = ink.colour;
    // Pixels off the hatch pattern are skipped unless the ink has an opaque background, and then
    // they take the background colour through the same raster operation.
    if (ink.hatch >= 0 && !HatchBit(ink.hatch, x, y)) {
        if (!ink.opaqueBackground)
            return;
        source = ink.background;
    }
    std::uint32_t& pixel = At(x, y);
    pixel = Combine(ink.rop2, source, pixel);
}

void Canvas::Span(Coord y, Coord x0, Coord x1, const Ink& ink) {
    // Covers [x0, x1) on row y and clips both rows and columns here, so callers may pass any
    // range, including -1.
    if (y < 0 || y >= height_)
        return;
    x0 = std::max<Coord>(x0, 0);
    x1 = std::min<Coord>(x1, width_);
    if (x0 >= x1)
        return;
    // Solid ink with rop2 13 yields the pen colour, so this path stores it directly, keeping each
    // top byte, and skips Plot's per-pixel checks.
    if (ink.hatch < 0 && ink.rop2 == 13) {
        std::uint32_t* row = &At(0, y);
        for (Coord x = x0; x < x1; ++x)
            row[x] = (row[x] & 0xFF000000u) | ink.colour;
        return;
    }
    for (Coord x = x0; x < x1; ++x)
        Plot(x, y, ink);
}

void Canvas::FillBox(Coord left, Coord top, Coord right, Coord bottom, const Ink& ink) {
    // Rows are clipped here and columns by Span; right and bottom are not filled.
    top = std::max<Coord>(top, 0);
    bottom = std::min<Coord>(bottom, height_);
    for (Coord y = top; y < bottom; ++y)
        Span(y, left, right, ink);
}

Coord CosmeticLine(Canvas& canvas, Point a, Point b, const Dash& dash, Coord phase, const Ink& ink,
                   const Ink* gap) {
    // Steps one pixel per major-axis unit from a and stops before b. From (0, 0) to (5, 2): n 5
    // and m 2 give minor offsets 0, 0, 1, 1, 2, plotting (0, 0), (1, 0), (2, 1), (3, 1), (4, 2).
    const Coord dx = b.x - a.x;
    const Coord dy = b.y - a.y;
    const Coord adx = dx < 0 ? -dx : dx;
    const Coord ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx >= ady;
    const Coord n = xMajor ? adx : ady; // steps; the last point is left out
    const Coord m = xMajor ? ady : adx;
    if (n == 0)
        return 0;
    const int majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const Coord majorStart = xMajor ? a.x : a.y;
    const Coord minorStart = xMajor ? a.y : a.x;
    const Coord majorSize = xMajor ? canvas.Width() : canvas.Height();
    const Coord minorSize = xMajor ? canvas.Height() : canvas.Width();

    const MinorStep step(n);
    Wide first = 0;
    Wide last = n;
    // Clipping works in step indices before the walk: first the major axis, where the offset
    // equals the step, then the minor axis by search, so no off-canvas step is visited however
    // long the line is.
    ClipSteps(majorStart, majorSign, majorSize, first, last, nullptr, m);
    ClipSteps(minorStart, minorSign, minorSize, first, last, &step, m);

    // Walk the clipped steps with an exact running remainder.
    Wide numerator = 2 * first * m + step.numerator;
    // The remainder starts in [0, 2n). Each step adds 2m, and because m <= n it passes the
    // denominator at most once, so one comparison keeps minor equal to step.At(i, m) at every
    // step.
    Wide minor = FloorDiv(numerator, step.denominator);
    Wide remainder = numerator - minor * step.denominator;
    for (Wide i = first; i < last; ++i) {
        const Coord major = majorStart + majorSign * static_cast<Coord>(i);
        const Coord other = minorStart + minorSign * static_cast<Coord>(minor);
        const Coord x = xMajor ? major : other;
        const Coord y = xMajor ? other : major;
        // The dash position is phase plus the step index, counting clipped steps too, so a partly
        // hidden line keeps its pattern; off pixels use gap ink only when gap is given.
        if (DashOn(dash, phase + static_cast<Coord>(i)))
            canvas.Plot(x, y, ink);
        else if (gap)
            canvas.Plot(x, y, *gap);
        remainder += 2 * static_cast<Wide>(m);
        if (remainder >= step.denominator) {
            remainder -= step.denominator;
            ++minor;
        }
    }
    // Returns the full step count n, not the number of pixels plotted.
    return n;
}

// Fills the union of a disk of this radius at each end and a rectangle of half width radius along
// the segment; (nx, ny) is the normal scaled to radius. The union is convex, so each row needs
// only its leftmost and rightmost extent.
void RoundLine(Canvas& canvas, Point a, Point b, double radius, const Ink& ink) {
    const double ax = static_cast<double>(a.x), ay = static_cast<double>(a.y);
    const double bx = static_cast<double>(b.x), by = static_cast<double>(b.y);
    const double length = std::hypot(bx - ax, by - ay);
    const double nx = length > 0 ? -(by - ay) / length * radius : 0;
    const double ny = length > 0 ? (bx - ax) / length * radius : 0;
    constexpr double kEdge = 1e-7; // a centre on the border is inside
    // Rows cover the shape's vertical extent clipped to the canvas; kEdge widens every test
    // slightly so pixel centres exactly on the border are filled.
    const double top = std::max(0.0, std::ceil(std::min(ay, by) - radius - kEdge));
    const double bottom = std::min(static_cast<double>(canvas.Height()) - 1,
                                   std::floor(std::max(ay, by) + radius + kEdge));
    for (double y = top; y <= bottom; ++y) {
        double low = HUGE_VAL, high = -HUGE_VAL;
        AddDisk(ax, ay, radius + kEdge, y, low, high);
        AddDisk(bx, by, radius + kEdge, y, low, high);
        if (length > 0) {
            const double corners[4][2] = {
                {ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
            for (int k = 0; k < 4; ++k)
                AddCrossing(corners[k][0], corners[k][1], corners[(k + 1) % 4][0],
                            corners[(k + 1) % 4][1], y, low, high);
        }
        if (low > high)
            continue;
        const double width = canvas.Width();
        // Extents are rounded inward to whole columns and clamped to [-1, width] before
        // conversion, and Span clips the rest.
        const double from = std::clamp(std::ceil(low - kEdge), -1.0, width);
        const double to = std::clamp(std::floor(high + kEdge), -1.0, width);
        canvas.Span(static_cast<Coord>(y), static_cast<Coord>(from), static_cast<Coord>(to) + 1,
                    ink);
    }
}

// Scans rows and keeps the edges that span each row. The crossing columns are sorted, and the runs
// between neighbouring crossings are filled when the even-odd parity, or the winding sum, is
// non-zero.
void FillPolygon(Canvas& canvas, const std::vector<Point>& points, bool winding, const Ink& ink) {
    if (points.size() < 3 || canvas.Width() == 0)
        return;
    // The edges that cross a visible row, top first; an edge covers rows [top, bottom).
    struct Edge {
        Point from; // the upper end
        Point to;
        int direction;
    };
    std::vector<Edge> edges;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Point& p = points[k];
        const Point& q = points[(k + 1) % points.size()];
        // Horizontal edges add no crossings, and edges wholly above row 0 or starting at or past
        // the canvas height never reach a visible row. Each edge is stored upper end first, with
        // direction +1 when it runs down and -1 when it runs up.
        if (p.y == q.y || std::max(p.y, q.y) <= 0 || std::min(p.y, q.y) >= canvas.Height())
            continue;
        edges.push_back(p.y < q.y ? Edge{p, q, 1} : Edge{q, p, -1});
    }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(),
              [](const Edge& l, const Edge& r) { return l.from.y < r.from.y; });
    struct Crossing {
        Wide x; // first pixel at or right of the crossing
        int direction;
    };
    std::vector<Crossing> crossings;
    std::vector<const Edge*> active;
    std::size_t next = 0;
    for (Coord y = std::max<Coord>(edges.front().from.y, 0); y < canvas.Height(); ++y) {
        while (next < edges.size() && edges[next].from.y <= y)
            active.push_back(&edges[next++]);
        // An edge leaves at its lower row, so with half-open row ranges a vertex joining a
        // descending edge to the next is counted once, not twice.
        std::erase_if(active, [y](const Edge* e) { return e->to.y <= y; });
        if (active.empty() && next == edges.size())
            break;
        crossings.clear();
        for (const Edge* e : active) {
            // x = from.x + (y - from.y) (to.x - from.x) / (to.y - from.y), rounded up.
            const Wide numerator = static_cast<Wide>(e->from.x) * (e->to.y - e->from.y) +
                                   static_cast<Wide>(y - e->from.y) * (e->to.x - e->from.x);
            // For an edge from (0, 0) to (3, 4), row 2 gives a numerator of 0 * 4 + 2 * 3 = 6 and
            // CeilDiv(6, 4) = 2, the first pixel at or right of x 1.5.
            crossings.push_back({CeilDiv(numerator, e->to.y - e->from.y), e->direction});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int inside = 0;
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            // Even-odd toggles at each crossing, while winding adds edge directions, so two
            // overlapping loops in the same direction reach 2 and stay filled where even-odd would
            // leave them empty.
            inside = winding ? inside + crossings[k].direction : inside ^ 1;
            if (inside == 0)
                continue;
            // The run is [crossing k, crossing k + 1); clamping to -1 and width keeps the value in
            // range before the cast to Coord.
            const Wide from = std::max<Wide>(crossings[k].x, -1);
            const Wide to = std::min<Wide>(crossings[k + 1].x, canvas.Width());
            if (from < to)
                canvas.Span(y, static_cast<Coord>(from), static_cast<Coord>(to), ink);
        }
    }
}

// The box [left, right) by [top, bottom) gives the centre ((left + right - 1) / 2, (top + bottom -
// 1) / 2) and semi-axes of half the sides, so a box from 0 to 10 has cx 4.5 and a 5. Each row
// splits into pen pixels at both ends and fill pixels between them.
void Ellipse(Canvas& canvas, Coord left, Coord top, Coord right, Coord bottom, const Ink* pen,
             int penWidth, bool insideFrame, const Ink* fill) {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const double cx = (static_cast<double>(left) + static_cast<double>(right) - 1) / 2;
    const double cy = (static_cast<double>(top) + static_cast<double>(bottom) - 1) / 2;
    const double a = (static_cast<double>(right) - static_cast<double>(left)) / 2;
    const double b = (static_cast<double>(bottom) - static_cast<double>(top)) / 2;
    // The outline band lies between the outer and the inner ellipse.
    double outer = 0, inner = 0;
    // A pen wider than one pixel draws the band between an outer ellipse grown by outer and an
    // inner one shrunk by inner. Width 3 gives outer 1 and inner 2, a band three pixels thick;
    // with insideFrame the band stays inside the box, with outer 0 and inner 3.
    if (pen && penWidth > 1) {
        outer = insideFrame ? 0 : (penWidth - 1) / 2.0;
        inner = insideFrame ? penWidth : (penWidth + 1) / 2.0;
    }
    const Coord firstRow = std::max<Coord>(top - static_cast<Coord>(outer) - 1, 0);
    const Coord endRow = std::min<Coord>(bottom + static_cast<Coord>(outer) + 1, canvas.Height());
    for (Coord y = firstRow; y < endRow; ++y) {
        Coord outFirst, outLast;
        if (!EllipseRow(cx, cy, a + outer, b + outer, y, outFirst, outLast))
            continue;
        // Inside pixels: those of the inner ellipse, or (one-pixel outline) the ones whose four
        // neighbours are all in the ellipse.
        Coord inFirst = 0, inLast = -1;
        if (pen && penWidth > 1) {
            if (!EllipseRow(cx, cy, a - inner, b - inner, y, inFirst, inLast))
                inLast = inFirst - 1;
        } else if (pen) {
            // For a one-pixel pen a pixel counts as inside only when both the row above and the
            // row below contain it and both of its horizontal neighbours lie in this row, so the
            // outline closes without gaps.
            Coord f1, l1, f2, l2;
            if (EllipseRow(cx, cy, a, b, y - 1, f1, l1) &&
                EllipseRow(cx, cy, a, b, y + 1, f2, l2)) {
                inFirst = std::max({outFirst + 1, f1, f2});
                inLast = std::min({outLast - 1, l1, l2});
            }
        } else {
            inFirst = outFirst;
            inLast = outLast;
        }
        // When no inside pixel is left, as near the top and bottom, the whole row belongs to the
        // pen.
        if (inFirst > inLast) {
            if (pen)
                canvas.Span(y, outFirst, outLast + 1, *pen);
            continue;
        }
        // Fill is drawn before the pen, and without a pen it covers the whole ellipse row.
        if (fill)
            canvas.Span(y, inFirst, inLast + 1, *fill);
        if (pen) {
            canvas.Span(y, outFirst, inFirst, *pen);
            canvas.Span(y, inLast + 1, outLast + 1, *pen);
        }
    }
}

} // namespace platform::raster
