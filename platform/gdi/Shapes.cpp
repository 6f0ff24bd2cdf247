// Lines, rectangles, polygons, the whole-ellipse chord, focus rectangles and single pixels.
#include "platform/internal/GdiDrawing.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

using raster::Coord;
using raster::Point;

// Records the error for GetLastError and yields FALSE, so a caller can fail in one return
// statement.
BOOL Invalid(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Strokes the path through the points (closed: back to the first) with the selected pen;
// a cosmetic pen carries its dash pattern from segment to segment.
Coord StrokePath(DeviceContext& dc, raster::Canvas& canvas, const std::vector<Point>& points,
                 bool closed, Coord phase) {
    const GdiPen& pen = *dc.pen.object;
    // A null pen or an empty point list draws nothing and hands the phase back unchanged, so a
    // following LineTo continues the dash where it stood.
    if (pen.style == PS_NULL || points.empty())
        return phase;
    const raster::Ink ink = PenInk(dc);
    // A closed path of n points has n segments (the last one back to the first); an open path has
    // n-1. For example, a rectangle's four corners make 4 segments and LineTo's two points make 1.
    const std::size_t segments = closed ? points.size() : points.size() - 1;
    // Geometric pens draw each segment as a round-capped line of radius width/2 (width 5 gives
    // 2.5). max(segments, 1) lets a single point still draw a dot from itself to itself, since (0
    // + 1) % 1 is 0. The phase is not advanced on this path.
    if (!pen.Cosmetic()) {
        const double radius = pen.width / 2.0;
        for (std::size_t k = 0; k < std::max<std::size_t>(segments, 1); ++k)
            raster::RoundLine(canvas, points[k], points[(k + 1) % points.size()], radius, ink);
        return phase;
    }
    const raster::Dash dash = raster::DashOfStyle(pen.style);
    const raster::Ink gap = GapInk(dc);
    // Only an OPAQUE background paints the dash gaps; otherwise no gap ink is passed and the gaps
    // keep what was underneath.
    const raster::Ink* gapInk = dc.backgroundMode == OPAQUE ? &gap : nullptr;
    for (std::size_t k = 0; k < segments; ++k) {
        const Coord steps = raster::CosmeticLine(canvas, points[k], points[(k + 1) % points.size()],
                                                 dash, phase, ink, gapInk);
        // The phase advances by the steps drawn, wrapped to the dash length. With a total of 8,
        // phase 6 and 5 steps, the next segment starts at 3. A total of 0 keeps the phase at 0.
        phase = dash.total > 0 ? (phase + steps) % dash.total : 0;
    }
    return phase;
}

// Fills the box with the selected brush combined through the context's current ROP2 mode.
void FillWithBrush(DeviceContext& dc, raster::Canvas& canvas, Coord left, Coord top, Coord right,
                   Coord bottom) {
    const raster::Ink ink = BrushInk(dc, *dc.brush.object, dc.rop2);
    canvas.FillBox(left, top, right, bottom, ink);
}

// Orders a pair so that low <= high, which lets callers accept rectangles given from either
// corner.
void Normalise(Coord& low, Coord& high) {
    if (low > high)
        std::swap(low, high);
}

// Whether the two radials of a chord point the same way from the centre of the box, which
// makes the chord the whole ellipse.
bool SameRadial(Coord left, Coord top, Coord right, Coord bottom, Coord x1, Coord y1, Coord x2,
                Coord y2) {
    // Identical radial points trivially point the same way; this also avoids the zero vectors
    // below.
    if (x1 == x2 && y1 == y2)
        return true;
    // Twice the coordinates relative to the centre, to stay in integers.
    const __int128 ax = 2 * x1 - (left + right), ay = 2 * y1 - (top + bottom);
    const __int128 bx = 2 * x2 - (left + right), by = 2 * y2 - (top + bottom);
    // A zero cross product means the two vectors are collinear, and a positive dot product rules
    // out opposite directions. For the box (0,0)-(10,10), the doubled centre is (10,10); radial
    // (10,5) gives (10,0) and radial (20,5) gives (30,0). The cross product is 0 and the dot
    // product is 300, so the result is the whole ellipse. __int128 keeps the products from
    // overflowing.
    return ax * by - ay * bx == 0 && ax * bx + ay * by > 0;
}

} // namespace
} // namespace platform

using namespace platform;

// Stores the logical position and returns the old one. dashPhase is reset so a new figure starts
// its dash pattern from the beginning.
BOOL MoveToEx(HDC handle, int x, int y, POINT* previous) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->position;
    dc->position = POINT{x, y};
    dc->dashPhase = 0;
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    raster::Canvas canvas = CanvasOf(*dc);
    // Both ends are converted to device space, but the position is stored in logical units. The
    // dash phase is kept in the context so that consecutive LineTo calls run one continuous
    // pattern.
    const std::vector<Point> points{ToDevice(*dc, dc->position.x, dc->position.y),
                                    ToDevice(*dc, x, y)};
    dc->dashPhase = static_cast<int>(StrokePath(*dc, canvas, points, false, dc->dashPhase));
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL Rectangle(HDC handle, int leftIn, int topIn, int rightIn, int bottomIn) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    raster::Canvas canvas = CanvasOf(*dc);
    Point min = ToDevice(*dc, leftIn, topIn), max = ToDevice(*dc, rightIn, bottomIn);
    Normalise(min.x, max.x);
    Normalise(min.y, max.y);
    const GdiPen& pen = *dc->pen.object;
    if (pen.style == PS_NULL) { // the interior alone is one pixel smaller
        FillWithBrush(*dc, canvas, min.x, min.y, max.x - 1, max.y - 1);
        return TRUE;
    }
    // When the width or height is 2 or less (for example (0,0)-(2,10)), the pen ink covers the
    // whole box and the brush is never used.
    if (max.x - min.x <= 2 || max.y - min.y <= 2) { // all frame, no interior
        canvas.FillBox(min.x, min.y, max.x, max.y, PenInk(*dc));
        return TRUE;
    }
    // The interior is painted before the frame, so the frame is drawn over the edges of the fill.
    FillWithBrush(*dc, canvas, min.x + 1, min.y + 1, max.x - 1, max.y - 1);
    Coord inset = 0;
    // An inside-frame geometric pen pulls the frame in by half its width, capped at half the
    // shorter side. For width 6 in a 20×10 box, the inset is min(3, 5) = 3, which keeps the thick
    // stroke within the box.
    if (pen.style == PS_INSIDEFRAME && !pen.Cosmetic())
        inset = std::min<Coord>(pen.width / 2, std::min(max.x - min.x, max.y - min.y) / 2);
    // The corners sit on max-1, the last pixel inside the right and bottom edges. The frame is
    // stroked closed from phase 0 and leaves dc->dashPhase untouched.
    const std::vector<Point> frame{{min.x + inset, min.y + inset},
                                   {max.x - 1 - inset, min.y + inset},
                                   {max.x - 1 - inset, max.y - 1 - inset},
                                   {min.x + inset, max.y - 1 - inset}};
    StrokePath(*dc, canvas, frame, true, 0);
    return TRUE;
}

BOOL Polygon(HDC handle, const POINT* points, int count) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    // Fewer than two points is rejected with ERROR_INVALID_PARAMETER.
    if (!points || count < 2)
        return Invalid(ERROR_INVALID_PARAMETER);
    raster::Canvas canvas = CanvasOf(*dc);
    std::vector<Point> device;
    device.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        device.push_back(ToDevice(*dc, points[k].x, points[k].y));
    // The fill uses the winding rule or the alternate rule according to polyFillMode. The outline
    // is then stroked closed over it, from phase 0.
    raster::FillPolygon(canvas, device, dc->polyFillMode == WINDING,
                        BrushInk(*dc, *dc->brush.object, dc->rop2));
    StrokePath(*dc, canvas, device, true, 0);
    return TRUE;
}

BOOL Chord(HDC handle, int left, int top, int right, int bottom, int xRadial1, int yRadial1,
           int xRadial2, int yRadial2) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    const Point min = ToDevice(*dc, left, top), max = ToDevice(*dc, right, bottom);
    const Point r1 = ToDevice(*dc, xRadial1, yRadial1), r2 = ToDevice(*dc, xRadial2, yRadial2);
    if (!SameRadial(min.x, min.y, max.x, max.y, r1.x, r1.y, r2.x, r2.y))
        return Invalid(ERROR_INVALID_PARAMETER); // only the whole ellipse is drawn
    raster::Canvas canvas = CanvasOf(*dc);
    const GdiPen& pen = *dc->pen.object;
    const raster::Ink penInk = PenInk(*dc);
    const raster::Ink fill = BrushInk(*dc, *dc->brush.object, dc->rop2);
    // A PS_NULL pen passes no outline ink, so only the fill is painted; PS_INSIDEFRAME asks the
    // ellipse to keep its stroke inside the box.
    raster::Ellipse(canvas, min.x, min.y, max.x, max.y, pen.style == PS_NULL ? nullptr : &penInk,
                    pen.width, pen.style == PS_INSIDEFRAME, &fill);
    return TRUE;
}

// Uses the brush given by handle, not the selected one, and always copies it (R2_COPYPEN) whatever
// the context's ROP2. The rectangle is not reordered before FillBox. It returns 1 on success and 0
// on any failure.
int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    auto dc = FindDC(handle);
    if (!dc)
        return 0;
    auto brush = LookupObjectAs<GdiBrush>(brushHandle);
    if (!rect || !brush)
        return Invalid(ERROR_INVALID_PARAMETER);
    raster::Canvas canvas = CanvasOf(*dc);
    const Point min = ToDevice(*dc, rect->left, rect->top);
    const Point max = ToDevice(*dc, rect->right, rect->bottom);
    canvas.FillBox(min.x, min.y, max.x, max.y, BrushInk(*dc, *brush, R2_COPYPEN));
    return 1;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    if (!rect)
        return Invalid(ERROR_INVALID_PARAMETER);
    raster::Canvas canvas = CanvasOf(*dc);
    Point min = ToDevice(*dc, rect->left, rect->top),
          max = ToDevice(*dc, rect->right, rect->bottom);
    Normalise(min.x, max.x);
    Normalise(min.y, max.y);
    // Every other pixel of the one-pixel frame inverted, in a checkerboard fixed to the device.
    auto invert = [&canvas](Coord x, Coord y) {
        // Only pixels with an even x+y are touched. XOR with 0xFFFFFF flips the low 24 bits and
        // keeps the top byte, so drawing the same focus rectangle twice restores the original.
        if (canvas.Contains(x, y) && ((x + y) & 1) == 0)
            canvas.At(x, y) ^= 0xFFFFFFu;
    };
    // Rows are clipped to the surface here, and the columns of the top and bottom rows are clipped
    // further down. The single side columns rely on Contains inside invert.
    const Coord firstRow = std::max<Coord>(min.y, 0);
    const Coord endRow = std::min<Coord>(max.y, canvas.Height());
    for (Coord y = firstRow; y < endRow; ++y) {
        // The top and bottom rows are inverted across the full width. A rectangle one row high
        // hits this branch once, not twice.
        if (y == min.y || y == max.y - 1) {
            const Coord endColumn = std::min<Coord>(max.x, canvas.Width());
            for (Coord x = std::max<Coord>(min.x, 0); x < endColumn; ++x)
                invert(x, y);
            continue;
        }
        invert(min.x, y);
        // In a one-column rectangle both sides are the same pixel, and inverting it twice would
        // cancel out.
        if (max.x - 1 != min.x)
            invert(max.x - 1, y);
    }
    return TRUE;
}

namespace {

// The pixel under logical point (x, y) of a device context; null when the handle names none or
// the point falls outside its surface.
std::uint32_t* PixelAt(HDC handle, int x, int y) {
    auto dc = FindDC(handle);
    if (!dc)
        return nullptr;
    raster::Canvas canvas = CanvasOf(*dc);
    const Point p = ToDevice(*dc, x, y);
    if (!canvas.Contains(p.x, p.y))
        return nullptr;
    return &canvas.At(p.x, p.y);
}

} // namespace

COLORREF SetPixel(HDC handle, int x, int y, COLORREF colour) {
    std::uint32_t* pixel = PixelAt(handle, x, y);
    if (!pixel)
        return CLR_INVALID;
    *pixel = (*pixel & 0xFF000000u) | PixelOf(ColourOf(colour));
    return ColourOf(colour);
}

COLORREF GetPixel(HDC handle, int x, int y) {
    const std::uint32_t* pixel = PixelAt(handle, x, y);
    // CLR_INVALID covers both an unknown handle and a point outside the surface.
    return pixel ? ColourOfPixel(*pixel) : CLR_INVALID;
}
