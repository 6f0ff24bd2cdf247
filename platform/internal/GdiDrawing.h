// What drawing on a device context needs: its pixels, its coordinate mapping and the inks of
// its pen, background and brushes.
#pragma once

#include "platform/internal/GdiObjects.h"
#include "platform/internal/Raster.h"

namespace platform {

// The pixels of the selected bitmap; an empty canvas for the screen's device context.
inline raster::Canvas CanvasOf(DeviceContext& dc) {
    GdiBitmap* bitmap = dc.bitmap.object.get();
    if (!bitmap)
        return raster::Canvas(nullptr, 0, 0);
    return raster::Canvas(bitmap->pixels.data(), bitmap->width, bitmap->height);
}

inline raster::Point ToDevice(const DeviceContext& dc, long long x, long long y) {
    return raster::Point{x + dc.viewportOrigin.x, y + dc.viewportOrigin.y};
}

inline raster::Ink SolidInk(COLORREF colour, int rop2) {
    raster::Ink ink;
    ink.colour = PixelOf(ColourOf(colour));
    ink.rop2 = rop2;
    return ink;
}

inline raster::Ink PenInk(const DeviceContext& dc) {
    return SolidInk(dc.pen.object->colour, dc.rop2);
}

// The gaps of a dashed line in opaque mode.
inline raster::Ink GapInk(const DeviceContext& dc) {
    return SolidInk(dc.backgroundColour, dc.rop2);
}

inline raster::Ink BrushInk(const DeviceContext& dc, const GdiBrush& brush, int rop2) {
    raster::Ink ink = SolidInk(brush.colour, rop2);
    if (brush.style == BS_HATCHED) {
        ink.hatch = brush.hatch;
        ink.opaqueBackground = dc.backgroundMode == OPAQUE;
        ink.background = PixelOf(ColourOf(dc.backgroundColour));
    }
    return ink;
}

} // namespace platform
