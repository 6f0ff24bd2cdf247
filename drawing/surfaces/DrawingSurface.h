// DrawingSurface: the target of a canvas. It hands out a device context to draw on, knows its
// size and its box in view coordinates (min = origin, max = origin + size) and can fill itself
// with a colour. This base draws on a device context that its owner attaches and never
// releases; BitmapSurface draws into a bitmap of its own. Every drawing operation brackets its
// work with BeginDraw and EndDraw.
#pragma once

#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "platform/gdi.h"

namespace QVTDrawing {

class DrawingSurface {
public:
    static constexpr COLORREF DefaultBackground = 0xFFFFFF;

    DrawingSurface();
    DrawingSurface(int width, int height);
    DrawingSurface(const DrawingSurface&) = delete;
    DrawingSurface& operator=(const DrawingSurface&) = delete;
    virtual ~DrawingSurface();

    virtual bool SetSize(const XYPair<int>& size);
    // Size and box (0, 0)-(width, height).
    virtual bool SetSize(int width, int height);
    virtual void GetSizeXY(int* width, int* height);
    virtual const XYPair<unsigned>& GetSize();
    // Answers the previous colour.
    virtual COLORREF SetBackgroundColor(COLORREF colour);
    virtual COLORREF GetBackgroundColor();
    // A rectangle over the whole surface in the colour; false without a device context.
    virtual bool Fill(COLORREF colour);
    virtual bool FillBackground();
    // Moves the box to the origin; answers its max corner.
    virtual XYPair<int> SetOriginXY(int x, int y);
    virtual void SetOrigin(const XYPair<int>& origin);
    virtual void GetOriginXY(int* x, int* y);
    virtual XYPair<int> CopyOrigin();
    virtual const XYPair<int>& GetOrigin();
    virtual void GetBoxXY(int* minX, int* minY, int* maxX, int* maxY);
    virtual const XYBox<XYPair<int>>& GetBox();
    virtual void SetDC(HDC& dc);
    virtual void DetachDC();
    // The device context to draw on; null when there is none.
    virtual HDC BeginDraw();
    virtual void EndDraw();

protected:
    COLORREF backgroundColour = DefaultBackground;
    HDC dc = nullptr;
    XYPair<unsigned> size;
    XYBox<XYPair<int>> box;
    XYPair<int> origin;
};

// Selects a solid brush and a width-1 solid pen of one colour into a device context for a
// scope, then selects the previous ones back and deletes both.
class SolidFill {
public:
    SolidFill(HDC dc, COLORREF colour);
    ~SolidFill();
    SolidFill(const SolidFill&) = delete;
    SolidFill& operator=(const SolidFill&) = delete;

private:
    HDC dc;
    HBRUSH brush;
    HPEN pen;
    HGDIOBJ previousBrush;
    HGDIOBJ previousPen;
};

} // namespace QVTDrawing
