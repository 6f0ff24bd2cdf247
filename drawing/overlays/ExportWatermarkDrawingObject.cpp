/*
 * Draws a built-in watermark logo chosen for the view's size, either once at the view's
 * bottom-left corner or repeated across the whole view. Draw gets the logo from
 * SelectWatermarkLogo and rejects one under 24 bits per pixel or without a positive size. It then
 * builds the blend table from blendLevel and wraps all blending between the surface's BeginDraw
 * and EndDraw. Tiling takes its offsets from the prepared cache, so drawing the same logo again at
 * the same level does not rebuild them.
 */
#include "drawing/overlays/ExportWatermarkDrawingObject.h"

#include "drawing/canvas/Canvas.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/overlays/BuiltinLogos.h"
#include "drawing/overlays/OverlayBlend.h"
#include "drawing/overlays/OverlayBox.h"
#include "drawing/surfaces/DrawingSurface.h"
#include "foundation/numeric/SaturatingCast.h"

#include <algorithm>
#include <cstdint>

namespace QVTDrawing {
namespace {

ReturnStatusPoolPtr BlendTiles(HDC dc, const QVTImaging::ImageBitmap& logo, const BlendTable& table,
                               const OverlayOffsets& prepared, const ViewRectangle& view,
                               std::int64_t width, std::int64_t height) {
    // Each tile cell is the logo's size, cut to the view when the view is smaller, and ceiling
    // division gives the tile counts. Example: a width of 1000 and a 300-wide logo give cellWidth
    // 300 and (1000 + 299) / 300 = 4 columns at 0, 300, 600 and 900. The last reaches 1200 and is
    // clipped to the view inside the blend.
    const std::int64_t cellWidth = std::min<std::int64_t>(width, logo.Width());
    const std::int64_t cellHeight = std::min<std::int64_t>(height, logo.Height());
    const std::int64_t columns =
        std::max<std::int64_t>(1, (width + logo.Width() - 1) / logo.Width());
    const std::int64_t rows =
        std::max<std::int64_t>(1, (height + logo.Height() - 1) / logo.Height());
    ReturnStatusPoolPtr result = SuccessStatus();
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c) {
            const int left = SaturatingCast<int>(view.min.x + c * cellWidth);
            const int top = SaturatingCast<int>(view.min.y + r * cellHeight);
            result = BlendOverlayBitmap(dc, logo, table, left, top,
                                        SaturatingCast<int>(left + cellWidth),
                                        SaturatingCast<int>(top + cellHeight), view, prepared);
            if (!result.IsSuccess())
                break;
        }
    return result;
}

} // namespace

ReturnStatusPoolPtr ExportWatermarkDrawingObject::Draw(Canvas* canvas, const ViewRectangle& view) {
    if (!canvas || !canvas->GetSurface())
        return SuccessStatus();
    // The sizes count max as inclusive, so a view from 0 to 99 is 100 wide. 64-bit arithmetic
    // keeps the +1 from overflowing int.
    const std::int64_t width = std::int64_t{view.max.x} - view.min.x + 1;
    const std::int64_t height = std::int64_t{view.max.y} - view.min.y + 1;
    QVTImaging::ImageBitmap logo;
    ReturnStatusPoolPtr selected = SelectWatermarkLogo(SaturatingCast<unsigned>(width),
                                                       SaturatingCast<unsigned>(height), logo);
    if (!selected.IsSuccess())
        return Failure(RequestNotCompleted, selected);
    if (logo.BitCount() < 24 || logo.Width() <= 0 || logo.Height() <= 0)
        return Failure(RetrieveFailed);
    const BlendTable table = MakeBlendTable(blendLevel);
    DrawingSurface& surface = *canvas->GetSurface();
    HDC dc = surface.BeginDraw();
    ReturnStatusPoolPtr result = SuccessStatus();
    if (tile) {
        result =
            BlendTiles(dc, logo, table, prepared.For(logo, blendLevel, table), view, width, height);
    } else {
        // Without tiling, the logo's box has its left edge on view.min.x and its bottom edge on
        // view.max.y, which puts it at the bottom-left corner.
        result = BlendOverlayBitmap(dc, logo, table, view.min.x,
                                    SaturatingCast<int>(std::int64_t{view.max.y} - logo.Height()),
                                    SaturatingCast<int>(std::int64_t{view.min.x} + logo.Width()),
                                    view.max.y, view);
    }
    surface.EndDraw();
    return result;
}

} // namespace QVTDrawing
