/*
 * Builds the default font used by Attributes: GDI is asked for Arial and its logical font read
 * back, with the stock variable-width font as a fallback when Arial cannot be created.
 */
#include "drawing/annotations/Attributes.h"

namespace QuorvantelInternalUseOnlyTypes {
namespace {

constexpr LONG DefaultFontHeight = 16;

bool ReadArial(LOGFONTW& font) {
    HFONT arial =
        CreateFontW(-DefaultFontHeight, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET,
                    OUT_TT_PRECIS, CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, L"Arial");
    if (!arial)
        return false;
    // Only the LOGFONTW description is kept, so the font object is deleted right after it is read.
    GetObjectW(arial, sizeof(LOGFONTW), &font);
    DeleteObject(arial);
    return true;
}

bool ReadStockFont(LOGFONTW& font) {
    HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    if (!dc)
        return false;
    bool read = false;
    HGDIOBJ previous = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    // The stock font is read only when selecting it into the display context replaced a font; that
    // previous font is put back before the context is deleted.
    if (previous && GetObjectType(previous) == OBJ_FONT) {
        read = GetObjectW(GetStockObject(ANSI_VAR_FONT), sizeof(LOGFONTW), &font) != 0;
        SelectObject(dc, previous);
    }
    DeleteDC(dc);
    return read;
}

} // namespace

bool GetDefaultFont(LOGFONTW& font) {
    const bool read = ReadArial(font) || ReadStockFont(font);
    // Set after either read, and even when neither succeeded, as a positive value, whereas Arial
    // was requested with -16.
    font.lfHeight = DefaultFontHeight;
    return read;
}

Attributes::Attributes() {
    GetDefaultFont(font);
}

} // namespace QuorvantelInternalUseOnlyTypes
