// Text output and measurement with the selected font, top-left aligned.
#include "platform/internal/FontEngine.h"
#include "platform/internal/GdiDrawing.h"

#include <algorithm>
#include <climits>

using namespace platform;

BOOL ExtTextOutW(HDC handle, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* dx) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    // Text that is null while count is nonzero is refused with ERROR_INVALID_PARAMETER.
    if ((count > 0 && !text) || dx) { // spacing arrays are not drawn
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    raster::Canvas canvas = CanvasOf(*dc);
    // Background ink is always a plain copy of the background colour. It serves both the
    // ETO_OPAQUE rectangle and the OPAQUE-mode box behind the glyphs.
    const raster::Ink background = SolidInk(dc->backgroundColour, R2_COPYPEN);
    // The opaque rectangle is painted even when count is 0, before the early return.
    if ((options & ETO_OPAQUE) && rect) {
        const raster::Point min = ToDevice(*dc, rect->left, rect->top);
        const raster::Point max = ToDevice(*dc, rect->right, rect->bottom);
        canvas.FillBox(min.x, min.y, max.x, max.y, background);
    }
    if (count == 0)
        return TRUE;
    const LOGFONTW& font = dc->font.object->font;
    text::Extent extent;
    // Measuring comes first so the OPAQUE backing box matches the text's extent from its top-left
    // origin; if the font cannot measure the text, nothing more is drawn.
    if (!text::MeasureText(font, text, count, extent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const raster::Point origin = ToDevice(*dc, x, y);
    if (dc->backgroundMode == OPAQUE)
        canvas.FillBox(origin.x, origin.y, origin.x + extent.width, origin.y + extent.height,
                       background);
    // Glyphs are drawn in the text colour with a plain copy over whatever background was laid
    // down.
    return text::DrawText(font, origin.x, origin.y, text, count, canvas,
                          SolidInk(dc->textColour, R2_COPYPEN))
               ? TRUE
               : FALSE;
}

BOOL TextOutW(HDC handle, int x, int y, LPCWSTR text, int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A negative count is refused before the cast to UINT, which would otherwise turn it into a
    // huge length.
    return ExtTextOutW(handle, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC handle, LPCWSTR text, int count, SIZE* size) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    if (!size || count < 0 || (count > 0 && !text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    text::Extent extent;
    if (!text::MeasureText(dc->font.object->font, text, static_cast<std::size_t>(count), extent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The width is clamped to INT_MAX before narrowing to LONG so a very wide measurement does not
    // wrap; the height is stored as measured.
    size->cx = static_cast<LONG>(std::min<long long>(extent.width, INT_MAX));
    size->cy = extent.height;
    return TRUE;
}
