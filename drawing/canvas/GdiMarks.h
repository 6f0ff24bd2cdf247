// Small drawing helpers shared by the vector drawing objects: a pen or brush selected into a
// device context for the length of a scope, the surface held for drawing, dots that always show.
#pragma once

#include "drawing/canvas/Canvas.h"
#include "platform/gdi.h"

namespace QVTDrawing {

// Selects an object into a device context; on leaving the scope selects the previous object
// back (when it is of the same kind) and deletes the object when it was created for the scope.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object, bool owned);
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;
    ~ScopedSelection();

private:
    HDC dc;
    HGDIOBJ object;
    HGDIOBJ previous = nullptr;
    bool owned;
};

// The canvas's surface device context for the length of a scope; null without a surface.
class ScopedSurfaceDraw {
public:
    explicit ScopedSurfaceDraw(Canvas& canvas);
    ScopedSurfaceDraw(const ScopedSurfaceDraw&) = delete;
    ScopedSurfaceDraw& operator=(const ScopedSurfaceDraw&) = delete;
    ~ScopedSurfaceDraw();

    HDC dc = nullptr;

private:
    std::shared_ptr<DrawingSurface> surface;
};

// A pen of the style, width and colour; a style the device rejects gives a solid pen of the
// colour. Null only when no pen can be made at all.
HPEN CreatePenOrSolid(int style, int width, COLORREF colour);

// A dot at the point with the selected pen: the pen's round disc for a wide pen, one pixel for
// a one-pixel pen (a line to the same point draws nothing there), nothing for a null pen.
void DrawDot(HDC dc, const XYPair<int>& point, int penStyle, int penWidth, COLORREF colour);

} // namespace QVTDrawing
