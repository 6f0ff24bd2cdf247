// Where an overlay lands in the view: shared by the bitmap overlays.
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/numeric/SaturatingCast.h"

#include <cstdint>

namespace QVTDrawing {

// The box (at)-(at + size) intersected with the view; false when they share no pixel.
inline bool OverlayBoxInView(const XYPair<int>& at, int width, int height,
                             const ViewRectangle& view, ViewRectangle& box) {
    const ViewRectangle whole(at, XYPair<int>(SaturatingCast<int>(std::int64_t{at.x} + width),
                                              SaturatingCast<int>(std::int64_t{at.y} + height)));
    box = whole.Intersection(view);
    return box.min.x < box.max.x && box.min.y < box.max.y;
}

} // namespace QVTDrawing
