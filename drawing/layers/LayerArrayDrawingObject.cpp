/*
 * Draws every layer of the object's layer array, group by group. In a visible layer, a group whose
 * cache length differs from its point count is projected again. ProjectPoints drops points behind
 * the camera. ProjectPath replaces each pass over the horizon with the crossing point and, for a
 * line, notes where a new part starts. The draw functions turn the cached image points into view
 * points held to the drawing limits and draw dots, a polyline broken at part starts, or a hatched,
 * solid or hollow polygon, each holding the surface, pen and brush only for its own call.
 */
#include "drawing/layers/LayerArrayDrawingObject.h"

#include "drawing/canvas/GdiMarks.h"

#include <climits>
#include <cstddef>

namespace QVTDrawing {
namespace {

// The GDI hatch styles run from HS_HORIZONTAL (0) to HS_DIAGCROSS (5), so fill styles 1 to 6 name
// hatch kinds 0 to 5.
constexpr int HatchKinds = HS_DIAGCROSS + 1;
constexpr int NoMorePart = INT_MAX;

// Sets the background mode for the length of a scope when asked to.
class ScopedBackgroundMode {
public:
    ScopedBackgroundMode(HDC dc, bool transparent) : dc(dc) {
        if (transparent)
            previous = SetBkMode(dc, TRANSPARENT);
    }
    ScopedBackgroundMode(const ScopedBackgroundMode&) = delete;
    ScopedBackgroundMode& operator=(const ScopedBackgroundMode&) = delete;
    ~ScopedBackgroundMode() {
        // previous stays 0 when transparency was not asked for or SetBkMode failed, leaving
        // nothing to restore.
        if (previous != 0)
            SetBkMode(dc, previous);
    }

private:
    HDC dc;
    int previous = 0;
};

HGDIOBJ LayerPen(const DrawingLayer& layer) {
    return CreatePenOrSolid(layer.lineStyle, layer.lineWidth, layer.layerColour);
}

bool IsHatched(int fillStyle) {
    return fillStyle > 0 && fillStyle <= HatchKinds;
}

// Any other fill style, such as -1 or 7, is hollow.
bool IsHollow(int fillStyle) {
    return fillStyle != 0 && !IsHatched(fillStyle);
}

HGDIOBJ LayerBrush(const DrawingLayer& layer) {
    if (IsHatched(layer.fillStyle))
        return CreateHatchBrush(layer.fillStyle - 1, layer.fillColour);
    return CreateSolidBrush(layer.fillColour);
}

enum class Shape { Points, Line, Polygon };

// The projected points as view points, held to the view's drawing limits: far-off vertices
// overflow the device's range. Along a line or round a polygon, a vertex beyond the limits (a
// horizon crossing lies far off) is taken where its edge to a neighbour inside them meets the
// limits, so that the edge keeps its direction.
std::vector<POINT> ViewPoints(Canvas& canvas, const LayerGroup& group, Shape shape) {
    const std::vector<XYPair<double>>& pixels = group.projectedPoints;
    const std::size_t count = pixels.size();
    std::vector<POINT> points;
    points.reserve(count);
    auto inside = [&](std::size_t i) { return !canvas.IsOutsideDrawLimits(pixels[i]); };
    for (std::size_t i = 0; i < count; ++i) {
        XYPair<int> point = canvas.ImageToViewClamped(pixels[i]);
        if (shape != Shape::Points && count > 1 && !inside(i)) {
            const bool closed = shape == Shape::Polygon;
            // A line's first point has no previous neighbour and its last has no next one. A
            // polygon wraps, so point 0's previous neighbour is the last point.
            const bool hasPrevious = i > 0 || closed;
            const bool hasNext = i + 1 < count || closed;
            const std::size_t previous = (i + count - 1) % count;
            const std::size_t next = (i + 1) % count;
            // The previous neighbour is tried first. When neither neighbour lies inside, the
            // clamped point stays.
            if (hasPrevious && inside(previous))
                point = canvas.ImageSegmentToView(pixels[i], pixels[previous]);
            else if (hasNext && inside(next))
                point = canvas.ImageSegmentToView(pixels[i], pixels[next]);
        }
        points.push_back(POINT{point.x, point.y});
    }
    return points;
}

void DrawOutline(HDC dc, const std::vector<POINT>& points) {
    // Needs at least one point; DrawPolygon calls it only with three or more. The final LineTo
    // closes the ring.
    MoveToEx(dc, points.front().x, points.front().y, nullptr);
    for (std::size_t i = 1; i < points.size(); ++i)
        LineTo(dc, points[i].x, points[i].y);
    LineTo(dc, points.front().x, points.front().y);
}

// Appends the image point where the segment from the visible to the hidden point meets the
// horizon; false when it does not meet it.
bool AppendHorizonCrossing(Canvas& canvas, const Location& visible, const Location& hidden,
                           LayerGroup& group) {
    Location crossing;
    if (!canvas.ClipAtHorizon(visible, hidden, crossing))
        return false;
    group.projectedPoints.push_back(canvas.GroundToPixel(crossing));
    return true;
}

} // namespace

ReturnStatusPoolPtr LayerArrayDrawingObject::Draw(Canvas* canvas, const ViewRectangle& view) {
    if (!layers)
        return SuccessStatus();
    // DrawLayer answers nothing, so the status is success whatever each layer draws.
    for (std::size_t index = 0; index < layers->size(); ++index)
        DrawLayer(canvas, view, static_cast<int>(index));
    return SuccessStatus();
}

void LayerArrayDrawingObject::DrawLayer(Canvas* canvas, const ViewRectangle& view, int index) {
    if (!canvas || !layers || index < 0 || static_cast<std::size_t>(index) >= layers->size())
        return;
    DrawingLayer& layer = (*layers)[static_cast<std::size_t>(index)];
    // Only the exact value Visible draws; any other non-zero value hides the layer too.
    if (layer.visible != DrawingLayer::Visible)
        return;
    for (LayerGroup& group : layer.groups) {
        // A rebuilt cache can still differ in length from the point count. For example, a points
        // group of 5 with 2 behind the camera caches 3, so it is projected again on the next draw.
        if (group.points.size() != group.projectedPoints.size()) {
            switch (layer.layerType) {
            case LayerPoints:
                ProjectPoints(*canvas, group);
                break;
            case LayerLine:
            case LayerPolygon:
                ProjectPath(*canvas, group, layer.layerType == LayerLine);
                break;
            default:
                break;
            }
        }
        if (group.projectedPoints.empty())
            continue;
        switch (layer.layerType) {
        case LayerPoints:
            DrawPoints(*canvas, view, layer, group);
            break;
        case LayerLine:
            DrawPolyline(*canvas, view, layer, group);
            break;
        case LayerPolygon:
            DrawPolygon(*canvas, view, layer, group);
            break;
        default:
            break;
        }
    }
}

// The cache is rebuilt whole: with hidden points left out, its length says nothing about how
// many points it already holds.
bool LayerArrayDrawingObject::ProjectPoints(Canvas& canvas, LayerGroup& group) {
    if (group.points.size() == group.projectedPoints.size())
        return true;
    group.projectedPoints.clear();
    // Points layers record no parts, so any old part starts are cleared.
    group.newPartIndices.clear();
    for (const Location& point : group.points) {
        bool hidden = false;
        const XYPair<double> pixel = canvas.GroundToPixelChecked(point, &hidden);
        if (!hidden)
            group.projectedPoints.push_back(pixel);
    }
    return true;
}

bool LayerArrayDrawingObject::ProjectPath(Canvas& canvas, LayerGroup& group, bool isLine) {
    if (group.points.size() == group.projectedPoints.size())
        return true;
    group.projectedPoints.clear();
    group.newPartIndices.clear();
    bool previousHidden = false;
    for (std::size_t i = 0; i < group.points.size(); ++i) {
        const Location& point = group.points[i];
        bool hidden = canvas.IsBehindCamera(point);
        if (hidden) {
            // A hidden first point has no earlier edge to cut.
            if (!previousHidden && i > 0)
                AppendHorizonCrossing(canvas, group.points[i - 1], point, group);
            previousHidden = true;
            continue;
        }
        const XYPair<double> pixel = canvas.GroundToPixelChecked(point, &hidden);
        // previousHidden is false at the first point, so group.points[i - 1] exists here. Trace
        // for A visible, B hidden, C visible: A goes to 0 and the A-B crossing to 1. Part start 2
        // is then noted, the C-B crossing goes to 2, and C to 3.
        if (previousHidden && !hidden) {
            if (isLine)
                group.newPartIndices.push_back(static_cast<int>(group.projectedPoints.size()));
            AppendHorizonCrossing(canvas, point, group.points[i - 1], group);
        }
        if (!hidden)
            group.projectedPoints.push_back(pixel);
        // A point that passed IsBehindCamera but is hidden by GroundToPixelChecked is dropped, and
        // counts as hidden for the next step.
        previousHidden = hidden;
    }
    // A polygon's closing edge that passes the horizon is cut there too.
    const std::size_t count = group.points.size();
    if (!isLine && count > 2) {
        const bool firstHidden = canvas.IsBehindCamera(group.points.front());
        // Either crossing of the closing edge goes at the end of the cache, after the last point's
        // entries.
        if (firstHidden && !previousHidden)
            AppendHorizonCrossing(canvas, group.points.back(), group.points.front(), group);
        else if (!firstHidden && previousHidden)
            AppendHorizonCrossing(canvas, group.points.front(), group.points.back(), group);
    }
    return true;
}

void LayerArrayDrawingObject::DrawPoints(Canvas& canvas, const ViewRectangle&,
                                         const DrawingLayer& layer, const LayerGroup& group) {
    ScopedSurfaceDraw draw(canvas);
    if (!draw.dc)
        return;
    // The pen is owned: it is deleted when the scope ends, after the previous pen has been
    // selected back.
    ScopedSelection pen(draw.dc, LayerPen(layer), true);
    for (const POINT& point : ViewPoints(canvas, group, Shape::Points))
        DrawDot(draw.dc, XYPair<int>(point.x, point.y), layer.lineStyle, layer.lineWidth,
                layer.layerColour);
}

void LayerArrayDrawingObject::DrawPolyline(Canvas& canvas, const ViewRectangle& view,
                                           const DrawingLayer& layer, const LayerGroup& group) {
    // A single point is drawn as a dot instead of a line.
    if (group.projectedPoints.size() == 1) {
        DrawPoints(canvas, view, layer, group);
        return;
    }
    ScopedSurfaceDraw draw(canvas);
    if (!draw.dc)
        return;
    ScopedSelection pen(draw.dc, LayerPen(layer), true);
    // In opaque mode, styled pens fill their gaps with the background colour; transparent mode
    // lets the image show through.
    ScopedBackgroundMode mode(draw.dc, layer.lineStyle != PS_SOLID);
    const std::vector<POINT> points = ViewPoints(canvas, group, Shape::Line);
    // A part starting at the first point needs no move of its own.
    std::size_t nextIndex = 0;
    auto nextPart = [&] {
        // Part starts below 1 are skipped, because the first point already gets a move.
        while (nextIndex < group.newPartIndices.size() && group.newPartIndices[nextIndex] < 1)
            ++nextIndex;
        // ProjectPath appends part starts in rising order, so taking them one by one meets each at
        // its point.
        return nextIndex < group.newPartIndices.size() ? group.newPartIndices[nextIndex++]
                                                       : NoMorePart;
    };
    int partStart = nextPart();
    MoveToEx(draw.dc, points.front().x, points.front().y, nullptr);
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Trace with part starts {2} and points A, X1, X2, C: i 1 draws A-X1, i 2 moves to X2, and
        // i 3 draws X2-C, so the hidden stretch stays undrawn.
        if (static_cast<int>(i) == partStart) {
            MoveToEx(draw.dc, points[i].x, points[i].y, nullptr);
            partStart = nextPart();
        } else {
            LineTo(draw.dc, points[i].x, points[i].y);
        }
    }
}

void LayerArrayDrawingObject::DrawPolygon(Canvas& canvas, const ViewRectangle& view,
                                          const DrawingLayer& layer, const LayerGroup& group) {
    if (group.projectedPoints.size() < 3) {
        DrawPolyline(canvas, view, layer, group);
        return;
    }
    ScopedSurfaceDraw draw(canvas);
    if (!draw.dc)
        return;
    ScopedSelection pen(draw.dc, LayerPen(layer), true);
    ScopedBackgroundMode mode(draw.dc, layer.fillStyle != 0 || layer.lineStyle != PS_SOLID);
    const std::vector<POINT> points = ViewPoints(canvas, group, Shape::Polygon);
    // A fill style that names no hatch kind leaves the image below the outline showing.
    if (IsHollow(layer.fillStyle)) {
        DrawOutline(draw.dc, points);
        return;
    }
    // Selected after the pen, so the brush is deselected and deleted first.
    ScopedSelection brush(draw.dc, LayerBrush(layer), true);
    // ALTERNATE fills alternate regions of a self-crossing ring. The previous mode is restored
    // only when SetPolyFillMode reported one, since 0 means the call failed.
    const int previousFill = SetPolyFillMode(draw.dc, ALTERNATE);
    Polygon(draw.dc, points.data(), static_cast<int>(points.size()));
    if (previousFill != 0)
        SetPolyFillMode(draw.dc, previousFill);
}

} // namespace QVTDrawing
