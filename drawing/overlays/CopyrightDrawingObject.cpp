/*
 * Draws a text overlay. Render draws the text into a compatible bitmap on a memory device context
 * with a font sized for the surface, then copies that bitmap into an ImageBitmap. Draw renders
 * again only when needsRender is set or nothing is rendered yet. It then places the bitmap by
 * position and blends it at blendLevel between BeforeDraw and AfterDraw, and always ends the
 * surface's draw.
 */
#include "drawing/overlays/CopyrightDrawingObject.h"

#include "drawing/canvas/Canvas.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/overlays/OverlayBlend.h"
#include "drawing/overlays/OverlayBox.h"
#include "drawing/surfaces/DrawingSurface.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imaging/core/DibConversion.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace QVTDrawing {
namespace {

constexpr wchar_t kDefaultText[] = L"\u00A9 All rights reserved";
constexpr int kIconSize = 16;
constexpr int kIconRoom = 26;

HFONT MakeTextFont(HDC dc, int pointSize) {
    LOGFONTW font{};
    // A negative lfHeight asks GDI for that character height in pixels. Example: 12 points at 96
    // dots per inch gives −16.
    font.lfHeight =
        -static_cast<LONG>(std::int64_t{pointSize} * GetDeviceCaps(dc, LOGPIXELSY) / 72);
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = FF_ROMAN;
    std::wcsncpy(font.lfFaceName, L"TIMES", LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// Owns the GDI objects of one rendering and gives each back on leaving.
class RenderObjects {
public:
    explicit RenderObjects(HDC surfaceDC) : surfaceDC(surfaceDC) {}
    // A bitmap cannot be deleted while selected, so the old bitmap goes back first. The surface's
    // font is restored before the created font is deleted.
    ~RenderObjects() {
        if (previousBitmap)
            SelectObject(memoryDC, previousBitmap);
        if (bitmap)
            DeleteObject(bitmap);
        if (memoryDC)
            DeleteDC(memoryDC);
        if (font) {
            if (previousFont)
                SelectObject(surfaceDC, previousFont);
            DeleteObject(font);
        }
    }
    RenderObjects(const RenderObjects&) = delete;
    RenderObjects& operator=(const RenderObjects&) = delete;

    HDC surfaceDC;
    HDC memoryDC = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previousFont = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
};

void PaintText(HDC dc, HFONT font, const std::wstring& text, int width, int height) {
    {
        SolidFill key(dc, CopyrightDrawingObject::KeyColour);
        Rectangle(dc, 0, 0, width, height);
    }
    // A transparent background keeps the key colour between glyphs.
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
    const COLORREF previousColour = SetTextColor(dc, 0x000000);
    const int count = static_cast<int>(text.size());
    TextOutW(dc, 0, 0, text.c_str(), count);
    SetTextColor(dc, 0xFFFFFF);
    TextOutW(dc, 1, 1, text.c_str(), count);
    SetTextColor(dc, previousColour);
    SetBkMode(dc, previousMode);
    if (previousFont)
        SelectObject(dc, previousFont);
}

} // namespace

XYPair<int> PlaceCopyright(int position, const ViewRectangle& view, int width, int height) {
    // Example: a view from 0 to 99 and a width of 30 give x 69. When centred, the same width gives
    // 0 + (100 − 30) / 2 = 35; a bitmap wider than the view gives a negative half, so its left
    // lies before min.x.
    const int right = SaturatingCast<int>(std::int64_t{view.max.x} - width);
    const int bottom = SaturatingCast<int>(std::int64_t{view.max.y} - height);
    switch (position) {
    case CopyrightTopLeft:
        return view.min;
    case CopyrightTopRight:
        return XYPair<int>(right, view.min.y);
    case CopyrightBottomLeft:
        return XYPair<int>(view.min.x, bottom);
    case CopyrightCentred: {
        const std::int64_t viewWidth = std::int64_t{view.max.x} - view.min.x + 1;
        const std::int64_t viewHeight = std::int64_t{view.max.y} - view.min.y + 1;
        return XYPair<int>(SaturatingCast<int>(view.min.x + (viewWidth - width) / 2),
                           SaturatingCast<int>(view.min.y + (viewHeight - height) / 2));
    }
    default:
        return XYPair<int>(right, bottom);
    }
}

CopyrightDrawingObject::CopyrightDrawingObject() : text(kDefaultText) {}

void CopyrightDrawingObject::SetText(const std::wstring& value) {
    text = value;
    needsRender = true;
}

ReturnStatusPoolPtr CopyrightDrawingObject::Render(HDC surfaceDC) {
    RenderObjects objects(surfaceDC);
    objects.memoryDC = CreateCompatibleDC(surfaceDC);
    if (!objects.memoryDC) {
        // Only this failure sets needsRender again. The later failures leave it as Draw cleared
        // it, so they are retried only while no bitmap was ever rendered.
        needsRender = true;
        return Failure(RetrieveFailed);
    }
    objects.font = MakeTextFont(surfaceDC, pointSize);
    // The font is selected into the surface context so the text is measured in it; without a font
    // the measurement uses the context's current one.
    if (objects.font)
        objects.previousFont = SelectObject(surfaceDC, objects.font);
    SIZE extent{};
    if (!GetTextExtentPoint32W(surfaceDC, text.c_str(), static_cast<int>(text.size()), &extent))
        return Failure(RetrieveFailed);
    const int width = extent.cx + (iconFlag ? kIconRoom : 0);
    const int height = std::max<int>(extent.cy, kIconSize);
    objects.bitmap = CreateCompatibleBitmap(surfaceDC, width + 2, height + 3);
    if (!objects.bitmap)
        return Failure(RetrieveFailed);
    objects.previousBitmap = SelectObject(objects.memoryDC, objects.bitmap);
    PaintText(objects.memoryDC, objects.font, text, width + 2, height + 3);
    // Deselected before the copy so the bitmap is selected into no device context; the null stops
    // the destructor from selecting it back.
    SelectObject(objects.memoryDC, objects.previousBitmap);
    objects.previousBitmap = nullptr;
    QVTImaging::ImageBitmap copy;
    ReturnStatusPoolPtr copied = QVTImaging::BitmapFromHbitmap(surfaceDC, objects.bitmap, copy);
    if (!copied.IsSuccess())
        return Failure(RequestNotCompleted, copied);
    // rendered changes only after a successful copy.
    rendered = copy;
    return SuccessStatus();
}

bool CopyrightDrawingObject::BoxInView(const ViewRectangle& view, ViewRectangle& box) const {
    return !needsRender && rendered.Bits() != nullptr &&
           OverlayBoxInView(PlaceCopyright(position, view, rendered.Width(), rendered.Height()),
                            rendered.Width(), rendered.Height(), view, box);
}

ReturnStatusPoolPtr CopyrightDrawingObject::Draw(Canvas* canvas, const ViewRectangle& view) {
    if (!canvas || !canvas->GetSurface())
        return SuccessStatus();
    DrawingSurface& surface = *canvas->GetSurface();
    HDC dc = surface.BeginDraw();
    ReturnStatusPoolPtr result = SuccessStatus();
    // Cleared before Render, so a failing render is not repeated on every draw while an older
    // bitmap exists.
    if (needsRender || !rendered.Bits()) {
        needsRender = false;
        result = Render(dc);
    }
    ViewRectangle box;
    if (result.IsSuccess() && BoxInView(view, box)) {
        const BlendTable table = MakeBlendTable(blendLevel);
        BeforeDraw(canvas, box);
        ReturnStatusPoolPtr blended =
            BlendOverlayBitmap(dc, rendered, table, box.min.x, box.min.y, box.max.x, box.max.y, box,
                               prepared.For(rendered, blendLevel, table));
        if (!blended.IsSuccess())
            result = Failure(RequestNotCompleted, blended);
        AfterDraw(canvas, box);
    }
    surface.EndDraw();
    return result;
}

} // namespace QVTDrawing
