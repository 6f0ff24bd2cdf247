/*
 * Draws each annotation in the owner's vector by its runtime class: line annotations as polylines,
 * point annotations as dots. Each draw opens its own surface draw and pen selection through scoped
 * helpers, so they are closed on every return path, early returns included. Ground locations go
 * through the canvas to image pixels, then to view coordinates.
 */
#include "drawing/annotations/AnnotationArrayDrawingObject.h"

#include "drawing/annotations/LineAnnotation.h"
#include "drawing/canvas/GdiMarks.h"

namespace QVTDrawing {
namespace {

using QuorvantelInternalUseOnlyAnnotation::LineAnnotation;
using QuorvantelInternalUseOnlyAnnotation::PointAnnotation;

// Inclusive on all four edges, so a point on the view's max row or column counts as inside.
bool Contains(const ViewRectangle& view, const XYPair<int>& point) {
    return point.x >= view.min.x && point.x <= view.max.x && point.y >= view.min.y &&
           point.y <= view.max.y;
}

} // namespace

ReturnStatusPoolPtr AnnotationArrayDrawingObject::Draw(Canvas* canvas, const ViewRectangle& view) {
    if (!canvas || !annotations)
        return SuccessStatus();
    for (const auto& annotation : *annotations) {
        if (const auto* line = dynamic_cast<const LineAnnotation*>(annotation.get()))
            DrawLine(*canvas, line->points);
        else if (const auto* point = dynamic_cast<const PointAnnotation*>(annotation.get()))
            DrawPoint(*canvas, view, point->location);
    }
    return SuccessStatus();
}

void AnnotationArrayDrawingObject::DrawPoint(Canvas& canvas, const ViewRectangle& view,
                                             const Location& location) {
    ScopedSurfaceDraw draw(canvas);
    if (!draw.dc)
        return;
    HGDIOBJ pen = CreatePen(PS_SOLID, PointWidth, PenColour);
    // When the pen cannot be made, the stock white pen is selected instead and marked as not
    // owned, and the dot is then drawn with width 1 in white (0xFFFFFF) to match it.
    const bool owned = pen != nullptr;
    ScopedSelection selection(draw.dc, owned ? pen : GetStockObject(WHITE_PEN), owned);
    bool hidden = false;
    const XYPair<double> pixel = canvas.GroundToPixelChecked(location, &hidden);
    // A location behind the camera draws no dot.
    if (hidden)
        return;
    const XYPair<int> point = canvas.ImageToView(pixel);
    // Points outside the view rectangle are left undrawn, unlike line vertices, which are clamped.
    if (Contains(view, point))
        DrawDot(draw.dc, point, PS_SOLID, owned ? PointWidth : 1, owned ? PenColour : 0xFFFFFF);
}

void AnnotationArrayDrawingObject::DrawLine(Canvas& canvas, const std::vector<Location>& points) {
    ScopedSurfaceDraw draw(canvas);
    if (!draw.dc)
        return;
    ScopedSelection selection(draw.dc, CreatePen(PS_SOLID, LineWidth, PenColour), true);
    // A hidden point ends the current run, so the next visible point starts a new part with
    // MoveToEx instead of joining across the gap. Example: visible A, hidden B, visible C, visible
    // D draws just one segment, from C to D.
    bool partOpen = false;
    for (const Location& location : points) {
        bool hidden = false;
        const XYPair<double> pixel = canvas.GroundToPixelChecked(location, &hidden);
        if (hidden) {
            partOpen = false;
            continue;
        }
        // Held to the view's drawing limits: far-off vertices overflow the device's range.
        const XYPair<int> point = canvas.ImageToViewClamped(pixel);
        if (partOpen)
            LineTo(draw.dc, point.x, point.y);
        else
            MoveToEx(draw.dc, point.x, point.y, nullptr);
        partOpen = true;
    }
}

} // namespace QVTDrawing
