/*
 * Implements the base surface, which only records its size, origin, box and background colour and
 * draws on a device context that is attached to it and that it does not own. A scoped helper
 * selects a one-colour brush and pen for a fill. SetSize puts the box back at (0, 0), while
 * SetOriginXY moves the box to the origin; both set the max corner to min plus size.
 */
#include "drawing/surfaces/DrawingSurface.h"

namespace QVTDrawing {

namespace {

// A created object, or the stock one when creating failed.
template <class Handle> HGDIOBJ OrStock(Handle created, int stock) {
    // A failed creation still selects a stock object, so the rectangle is drawn with something.
    return created != nullptr ? static_cast<HGDIOBJ>(created) : GetStockObject(stock);
}

} // namespace

// Members are initialised in declaration order, so the brush and pen exist before they are
// selected and the previous objects come from those selections.
SolidFill::SolidFill(HDC target, COLORREF colour)
    : dc(target), brush(CreateSolidBrush(colour)), pen(CreatePen(PS_SOLID, 1, colour)),
      previousBrush(SelectObject(dc, OrStock(brush, WHITE_BRUSH))),
      previousPen(SelectObject(dc, OrStock(pen, BLACK_PEN))) {}

SolidFill::~SolidFill() {
    // Restoring happens only when the selection answered an object of the right type; the made
    // brush and pen are deleted after they are deselected.
    if (previousBrush != nullptr && GetObjectType(previousBrush) == OBJ_BRUSH)
        SelectObject(dc, previousBrush);
    if (previousPen != nullptr && GetObjectType(previousPen) == OBJ_PEN)
        SelectObject(dc, previousPen);
    if (brush != nullptr)
        DeleteObject(brush);
    if (pen != nullptr)
        DeleteObject(pen);
}

DrawingSurface::DrawingSurface() : size(0, 0), box(XYPair<int>(0, 0), XYPair<int>(0, 0)) {}

DrawingSurface::DrawingSurface(int width, int height)
    : size(static_cast<unsigned>(width), static_cast<unsigned>(height)),
      box(XYPair<int>(0, 0), XYPair<int>(width, height)) {}

DrawingSurface::~DrawingSurface() = default;

bool DrawingSurface::SetSize(const XYPair<int>& newSize) {
    return SetSize(newSize.x, newSize.y);
}

bool DrawingSurface::SetSize(int width, int height) {
    // The casts to unsigned turn a negative width or height into a very large size.
    size = XYPair<unsigned>(static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The box returns to (0, 0) even when an origin was set; the origin itself is kept.
    box = XYBox<XYPair<int>>(XYPair<int>(0, 0), XYPair<int>(width, height));
    return true;
}

void DrawingSurface::GetSizeXY(int* width, int* height) {
    if (width != nullptr)
        *width = static_cast<int>(size.x);
    if (height != nullptr)
        *height = static_cast<int>(size.y);
}

const XYPair<unsigned>& DrawingSurface::GetSize() {
    return size;
}

COLORREF DrawingSurface::SetBackgroundColor(COLORREF colour) {
    const COLORREF previous = backgroundColour;
    backgroundColour = colour;
    return previous;
}

COLORREF DrawingSurface::GetBackgroundColor() {
    return backgroundColour;
}

bool DrawingSurface::Fill(COLORREF colour) {
    if (dc == nullptr)
        return false;
    SolidFill fill(dc, colour);
    // This fill spans the origin to the origin plus the size, with no extra row or column.
    Rectangle(dc, origin.x, origin.y, origin.x + static_cast<int>(size.x),
              origin.y + static_cast<int>(size.y));
    return true;
}

bool DrawingSurface::FillBackground() {
    return Fill(backgroundColour);
}

XYPair<int> DrawingSurface::SetOriginXY(int x, int y) {
    origin = XYPair<int>(x, y);
    // e.g. origin (10, 20) with size 100 x 50 gives box (10, 20)-(110, 70), and (110, 70) is
    // answered.
    box = XYBox<XYPair<int>>(
        origin, XYPair<int>(x + static_cast<int>(size.x), y + static_cast<int>(size.y)));
    return box.max;
}

void DrawingSurface::SetOrigin(const XYPair<int>& point) {
    (void)SetOriginXY(point.x, point.y); // the previous origin is not wanted
}

void DrawingSurface::GetOriginXY(int* x, int* y) {
    if (x != nullptr)
        *x = origin.x;
    if (y != nullptr)
        *y = origin.y;
}

XYPair<int> DrawingSurface::CopyOrigin() {
    return origin;
}

const XYPair<int>& DrawingSurface::GetOrigin() {
    return origin;
}

void DrawingSurface::GetBoxXY(int* minX, int* minY, int* maxX, int* maxY) {
    if (minX != nullptr)
        *minX = box.min.x;
    if (minY != nullptr)
        *minY = box.min.y;
    if (maxX != nullptr)
        *maxX = box.max.x;
    if (maxY != nullptr)
        *maxY = box.max.y;
}

const XYBox<XYPair<int>>& DrawingSurface::GetBox() {
    return box;
}

// Only the handle is copied; the surface neither releases nor deletes it.
void DrawingSurface::SetDC(HDC& value) {
    dc = value;
}

void DrawingSurface::DetachDC() {
    dc = nullptr;
}

HDC DrawingSurface::BeginDraw() {
    return dc;
}

void DrawingSurface::EndDraw() {}

} // namespace QVTDrawing
