/*
 * Scoped helpers for GDI drawing. ScopedSelection swaps an object into a device context and undoes
 * the swap on exit, and ScopedSurfaceDraw pairs the surface's BeginDraw with EndDraw. Two free
 * functions make pens and dots.
 */
#include "drawing/canvas/GdiMarks.h"

namespace QVTDrawing {

ScopedSelection::ScopedSelection(HDC dc, HGDIOBJ object, bool owned)
    : dc(dc), object(object), owned(owned) {
    if (object)
        previous = SelectObject(dc, object);
}

ScopedSelection::~ScopedSelection() {
    // previous stays null when nothing was selected, so nothing is selected back.
    if (previous && GetObjectType(previous) == GetObjectType(object))
        SelectObject(dc, previous);
    if (owned && object)
        DeleteObject(object);
}

ScopedSurfaceDraw::ScopedSurfaceDraw(Canvas& canvas) : surface(canvas.GetSurface()) {
    if (surface)
        dc = surface->BeginDraw();
}

// EndDraw runs whenever a surface was held, even when BeginDraw gave no context.
ScopedSurfaceDraw::~ScopedSurfaceDraw() {
    if (surface)
        surface->EndDraw();
}

HPEN CreatePenOrSolid(int style, int width, COLORREF colour) {
    if (HPEN pen = CreatePen(style, width, colour))
        return pen;
    return CreatePen(PS_SOLID, width, colour);
}

void DrawDot(HDC dc, const XYPair<int>& point, int penStyle, int penWidth, COLORREF colour) {
    if (penStyle == PS_NULL)
        return;
    if (penWidth <= 1) {
        SetPixel(dc, point.x, point.y, colour);
        MoveToEx(dc, point.x, point.y, nullptr);
        return;
    }
    MoveToEx(dc, point.x, point.y, nullptr);
    LineTo(dc, point.x, point.y);
}

} // namespace QVTDrawing
