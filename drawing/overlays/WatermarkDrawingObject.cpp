/*
 * Places a caller-supplied overlay bitmap in the view and blends it there. PlaceWatermark turns
 * the position code into a top-left corner. Draw intersects the overlay's box at that corner with
 * the view and blends only that part. It calls BeforeDraw and AfterDraw around the blend, so a
 * restoring subclass saves the pixels under the box first. Offsets come from the prepared cache,
 * so redrawing the same overlay at the same blendLevel reuses them.
 */
#include "drawing/overlays/WatermarkDrawingObject.h"

#include "drawing/canvas/Canvas.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/overlays/OverlayBlend.h"
#include "drawing/overlays/OverlayBox.h"
#include "drawing/surfaces/DrawingSurface.h"
#include "foundation/numeric/SaturatingCast.h"

#include <cstdint>

namespace QVTDrawing {
namespace {

int Centred(int min, int max, int size) {
    // Example: a view from 0 to 800 and a size of 200 give 0 + 600 / 2 = 300. A size of 300 with
    // max 100 gives -200 / 2 = -100.
    return SaturatingCast<int>(std::int64_t{min} + (std::int64_t{max} - size) / 2);
}

} // namespace

XYPair<int> PlaceWatermark(int position, const ViewRectangle& view, const XYPair<int>& explicitAt,
                           int width, int height) {
    const int left = view.min.x;
    const int top = view.min.y;
    const int centreX = Centred(view.min.x, view.max.x, width);
    const int centreY = Centred(view.min.y, view.max.y, height);
    // right and bottom put the overlay's far edge on view.max. For example, 800 - 200 = 600 covers
    // 600..800.
    const int right = SaturatingCast<int>(std::int64_t{view.max.x} - width);
    const int bottom = SaturatingCast<int>(std::int64_t{view.max.y} - height);
    switch (position) {
    case WatermarkTopLeft:
        return XYPair<int>(left, top);
    case WatermarkLeftCentre:
        return XYPair<int>(left, centreY);
    case WatermarkBottomLeft:
        return XYPair<int>(left, bottom);
    case WatermarkTopCentre:
        return XYPair<int>(centreX, top);
    case WatermarkCentre:
        return XYPair<int>(centreX, centreY);
    case WatermarkBottomCentre:
        return XYPair<int>(centreX, bottom);
    case WatermarkTopRight:
        return XYPair<int>(right, top);
    case WatermarkRightCentre:
        return XYPair<int>(right, centreY);
    case WatermarkBottomRight:
        return XYPair<int>(right, bottom);
    case WatermarkExplicit:
        return explicitAt;
    default:
        return XYPair<int>(0, 0);
    }
}

ReturnStatusPoolPtr WatermarkDrawingObject::Draw(Canvas* canvas, const ViewRectangle& view) {
    if (!canvas || !canvas->GetSurface())
        return SuccessStatus();
    if (!overlay.Bits() || overlay.Width() <= 0 || overlay.Height() <= 0)
        return Failure(RequestNotCompleted);
    if (overlay.BitCount() < 24)
        return Failure(RetrieveFailed);
    const XYPair<int> at =
        PlaceWatermark(position, view, explicitPosition, overlay.Width(), overlay.Height());
    ViewRectangle box;
    // The blend is limited to the part of the overlay's box inside the view, and that part is
    // passed as both the box and the clip.
    if (!OverlayBoxInView(at, overlay.Width(), overlay.Height(), view, box))
        return SuccessStatus();
    const BlendTable table = MakeBlendTable(blendLevel);
    DrawingSurface& surface = *canvas->GetSurface();
    HDC dc = surface.BeginDraw();
    // BeforeDraw gets the clipped box, so a restoring subclass keeps just the pixels the blend is
    // about to change.
    BeforeDraw(canvas, box);
    ReturnStatusPoolPtr result =
        BlendOverlayBitmap(dc, overlay, table, box.min.x, box.min.y, box.max.x, box.max.y, box,
                           prepared.For(overlay, blendLevel, table));
    AfterDraw(canvas, box);
    surface.EndDraw();
    return result;
}

} // namespace QVTDrawing
