// GDI objects: bitmaps, pens, brushes, fonts, stock objects, selection and deletion.
#include "platform/internal/GdiObjects.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <limits>
#include <mutex>
#include <new>

namespace platform {
namespace {

// Upper bound on width times height; MakeBitmap forms the product in long long so two large int
// sides cannot overflow before the comparison.
constexpr long long kMaxBitmapPixels = 1LL << 28; // the imaging cap
// Size of the stock tables: ids 0 to 19 are tried, and ids with no case in MakeStock keep a null
// object and a null handle.
constexpr int kStockCount = 20;

// Sets the error for GetLastError and returns a null T*; with HBITMAP__ or HPEN__ it converts to
// the matching handle type, and with void it serves as a null HGDIOBJ.
template <class T> T* Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

// Builds the object for one stock id, or null for ids this switch does not cover; StockTable marks
// each result as stock, so DeleteObject leaves it registered.
std::shared_ptr<GdiObject> MakeStock(int which) {
    auto pen = [](COLORREF colour) {
        auto object = std::make_shared<GdiPen>();
        object->colour = colour;
        return object;
    };
    auto brush = [](COLORREF colour) {
        auto object = std::make_shared<GdiBrush>();
        object->colour = colour;
        return object;
    };
    // The LOGFONTW starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face
    // name stays terminated even for a long face string.
    auto font = [](const wchar_t* face, LONG height, LONG weight) {
        LOGFONTW description{};
        description.lfHeight = height;
        description.lfWeight = weight;
        std::wcsncpy(description.lfFaceName, face, LF_FACESIZE - 1);
        return std::make_shared<GdiFont>(description);
    };
    switch (which) {
    case WHITE_BRUSH:
        return brush(0xFFFFFF);
    case LTGRAY_BRUSH:
        return brush(0xC0C0C0);
    case WHITE_PEN:
        return pen(0xFFFFFF);
    case BLACK_PEN:
        return pen(0x000000);
    case ANSI_VAR_FONT:
        return font(L"MS Sans Serif", 12, FW_NORMAL);
    case SYSTEM_FONT:
        return font(L"System", 16, FW_BOLD);
    default:
        return nullptr;
    }
}

// Holds one registered object and handle per stock id, built once, so GetStockObject returns the
// same handle on every call for a given id.
struct StockTable {
    std::array<std::shared_ptr<GdiObject>, kStockCount> objects;
    std::array<HGDIOBJ, kStockCount> handles{};
    StockTable() {
        for (int which = 0; which < kStockCount; ++which) {
            objects[which] = MakeStock(which);
            if (!objects[which])
                continue;
            objects[which]->stock = true;
            handles[which] = RegisterObject(objects[which]);
        }
    }
};

// A function-local static is constructed on first use and, under C++ rules, only once even when
// several threads call this concurrently.
StockTable& Stock() {
    static StockTable table;
    return table;
}

// Zero or negative sides and products above kMaxBitmapPixels fail with ERROR_INVALID_PARAMETER,
// and an allocation failure fails with ERROR_NOT_ENOUGH_MEMORY; nothing is registered in either
// case.
HBITMAP MakeBitmap(int width, int height, const void* bits) {
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxBitmapPixels)
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    auto bitmap = std::make_shared<GdiBitmap>(width, height);
    const std::size_t count = static_cast<std::size_t>(width) * height;
    try {
        bitmap->pixels.resize(count); // zero: a fresh block from the zeroing allocator
    } catch (const std::bad_alloc&) {
        return Fail<HBITMAP__>(ERROR_NOT_ENOUGH_MEMORY);
    }
    // When given, bits must hold count * 4 bytes: a 100 by 50 bitmap is 5000 pixels and 20000
    // bytes, copied row after row with no padding.
    if (bits)
        std::memcpy(bitmap->pixels.data(), bits, count * 4);
    return static_cast<HBITMAP>(RegisterObject(bitmap));
}

// Installs the handle and object in a DC slot and returns the handle that was there before, which
// SelectObject passes back to its caller.
template <class T> HGDIOBJ Swap(Selected<T>& slot, HGDIOBJ handle, std::shared_ptr<T> object) {
    HGDIOBJ previous = slot.handle;
    slot.handle = handle;
    slot.object = std::move(object);
    return previous;
}

// Only memory DCs take bitmaps. Reselecting the bitmap already held returns its handle unchanged;
// otherwise the atomic flag lets only one DC claim a bitmap at a time, and the outgoing bitmap's
// flag is cleared so it can be selected elsewhere or deleted.
HGDIOBJ SelectBitmap(DeviceContext& dc, HGDIOBJ handle, std::shared_ptr<GdiBitmap> bitmap) {
    if (dc.objectType != OBJ_MEMDC)
        return Fail<void>(ERROR_INVALID_PARAMETER);
    if (bitmap == dc.bitmap.object)
        return handle;
    bool expected = false;
    if (!bitmap->selected.compare_exchange_strong(expected, true)) // held by another DC
        return Fail<void>(ERROR_INVALID_PARAMETER);
    if (dc.bitmap.object)
        dc.bitmap.object->selected = false;
    return Swap(dc.bitmap, handle, std::move(bitmap));
}

} // namespace

// Ids outside 0 to 19 return null and leave *handle untouched; ids in range without a stock object
// write a null handle and return null.
std::shared_ptr<GdiObject> StockObject(int which, HGDIOBJ* handle) {
    if (which < 0 || which >= kStockCount)
        return nullptr;
    *handle = Stock().handles[which];
    return Stock().objects[which];
}

// A null result leaves ERROR_INVALID_HANDLE for GetLastError, so callers only need to return.
std::shared_ptr<DeviceContext> FindDC(HDC dc) {
    auto found = LookupObjectAs<DeviceContext>(dc);
    if (!found)
        SetLastError(ERROR_INVALID_HANDLE);
    return found;
}

} // namespace platform

using namespace platform;

// Only one plane at 32 bits per pixel is accepted, checked before any size check.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (planes != 1 || bitCount != 32)
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    return MakeBitmap(width, height, bits);
}

// The DC is only validated. A zero width or height gives a 1 by 1 bitmap, while negative sides
// reach MakeBitmap and fail with ERROR_INVALID_PARAMETER.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!FindDC(dc))
        return nullptr;
    if (width == 0 || height == 0)
        return MakeBitmap(1, 1, nullptr);
    return MakeBitmap(width, height, nullptr);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    // Cleared first so that every failing path below leaves the caller's pointer null.
    if (bits)
        *bits = nullptr;
    if (!FindDC(dc))
        return nullptr;
    if (!info || !bits || usage != DIB_RGB_COLORS || section || offset != 0)
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // Only top-down (negative biHeight) 32-bit uncompressed bitmaps pass; LONG's minimum is
    // refused because negating it would overflow. A biHeight of -480 gives a bitmap 480 rows tall.
    if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biPlanes != 1 ||
        header.biHeight >= 0 || header.biHeight == std::numeric_limits<LONG>::min())
        return Fail<HBITMAP__>(ERROR_INVALID_PARAMETER);
    HBITMAP made = MakeBitmap(header.biWidth, -header.biHeight, nullptr);
    if (!made)
        return nullptr;
    // The dibSection flag makes GetObjectW report the pixel pointer as bmBits, and *bits points
    // into the bitmap's own pixel vector, so writes through it change the bitmap.
    auto bitmap = LookupObjectAs<GdiBitmap>(made);
    bitmap->dibSection = true;
    *bits = bitmap->pixels.data();
    return made;
}

// Returns the handle stored in the DC slot for type; types other than bitmap, pen, brush and font
// fail with ERROR_INVALID_PARAMETER.
HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
    auto dc = FindDC(handle);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_BITMAP:
        return dc->bitmap.handle;
    case OBJ_PEN:
        return dc->pen.handle;
    case OBJ_BRUSH:
        return dc->brush.handle;
    case OBJ_FONT:
        return dc->font.handle;
    default:
        return Fail<void>(ERROR_INVALID_PARAMETER);
    }
}

// Styles outside PS_SOLID to PS_INSIDEFRAME are refused, and a negative width is stored as 0.
HPEN CreatePen(int style, int width, COLORREF colour) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return Fail<HPEN__>(ERROR_INVALID_PARAMETER);
    auto pen = std::make_shared<GdiPen>();
    pen->width = std::max(width, 0);
    pen->style = style;
    pen->colour = ColourOf(colour);
    return static_cast<HPEN>(RegisterObject(pen));
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto brush = std::make_shared<GdiBrush>();
    brush->colour = ColourOf(colour);
    return static_cast<HBRUSH>(RegisterObject(brush));
}

// Only hatch indices from HS_HORIZONTAL to HS_DIAGCROSS pass; the brush keeps the index, which
// GetObjectW reports as lbHatch.
HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return Fail<HBRUSH__>(ERROR_INVALID_PARAMETER);
    auto brush = std::make_shared<GdiBrush>();
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    brush->colour = ColourOf(colour);
    return static_cast<HBRUSH>(RegisterObject(brush));
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font)
        return Fail<HFONT__>(ERROR_INVALID_PARAMETER);
    // The caller's structure is copied and its last face-name character forced to zero, so an
    // unterminated face name is cut to LF_FACESIZE - 1 characters.
    LOGFONTW description = *font;
    description.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(RegisterObject(std::make_shared<GdiFont>(description)));
}

// The DWORD flags are cut to their low byte and a null faceName leaves the face name empty;
// registration goes through CreateFontIndirectW.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfItalic = static_cast<BYTE>(italic);
    font.lfUnderline = static_cast<BYTE>(underline);
    font.lfStrikeOut = static_cast<BYTE>(strikeOut);
    font.lfCharSet = static_cast<BYTE>(charSet);
    font.lfOutPrecision = static_cast<BYTE>(outPrecision);
    font.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    font.lfQuality = static_cast<BYTE>(quality);
    font.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName)
        std::wcsncpy(font.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// Corners may arrive in either order and are sorted: (10, 20, 0, 5) gives left 0, top 5, right 10,
// bottom 20.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    RECT box{std::min(left, right), std::min(top, bottom), std::max(left, right),
             std::max(top, bottom)};
    return static_cast<HRGN>(RegisterObject(std::make_shared<GdiRegion>(box)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect)
        return Fail<HRGN__>(ERROR_INVALID_PARAMETER);
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Out-of-range ids and ids without a stock object both fail with ERROR_INVALID_PARAMETER.
HGDIOBJ GetStockObject(int which) {
    HGDIOBJ handle = nullptr;
    if (!StockObject(which, &handle))
        return Fail<void>(ERROR_INVALID_PARAMETER);
    return handle;
}

// The object's type picks the DC slot, tested as pen, brush, font, then bitmap, and the slot's
// previous handle is returned. Unknown handles fail with ERROR_INVALID_HANDLE and other types,
// such as regions, with ERROR_INVALID_PARAMETER.
HGDIOBJ SelectObject(HDC dcHandle, HGDIOBJ handle) {
    auto dc = FindDC(dcHandle);
    if (!dc)
        return nullptr;
    auto object = LookupObjectAs<GdiObject>(handle);
    if (!object)
        return Fail<void>(ERROR_INVALID_HANDLE);
    if (auto pen = std::dynamic_pointer_cast<GdiPen>(object))
        return Swap(dc->pen, handle, std::move(pen));
    if (auto brush = std::dynamic_pointer_cast<GdiBrush>(object))
        return Swap(dc->brush, handle, std::move(brush));
    if (auto font = std::dynamic_pointer_cast<GdiFont>(object))
        return Swap(dc->font, handle, std::move(font));
    if (auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(object))
        return SelectBitmap(*dc, handle, std::move(bitmap));
    return Fail<void>(ERROR_INVALID_PARAMETER);
}

// Device contexts are refused here. Stock objects report success but stay registered, and a bitmap
// whose selected flag is set is refused.
BOOL DeleteObject(HGDIOBJ handle) {
    auto found = LookupObjectAs<GdiObject>(handle);
    if (!found || std::dynamic_pointer_cast<DeviceContext>(found)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (found->stock)
        return TRUE;
    if (auto bitmap = std::dynamic_pointer_cast<GdiBitmap>(found); bitmap && bitmap->selected) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return UnregisterObject(handle) ? TRUE : FALSE;
}

// Returns the object's stored type, or 0 with ERROR_INVALID_HANDLE when the handle is unknown.
DWORD GetObjectType(HGDIOBJ handle) {
    auto found = LookupObjectAs<GdiObject>(handle);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return found->objectType;
}

// Describes the object as a BITMAP, LOGPEN, LOGBRUSH or LOGFONTW. A null buffer asks only for the
// size, a smaller size fails with ERROR_INVALID_PARAMETER, and types without a description fail
// with ERROR_INVALID_HANDLE.
int GetObjectW(HANDLE handle, int size, LPVOID buffer) {
    auto found = LookupObjectAs<GdiObject>(handle);
    if (!found || std::dynamic_pointer_cast<DeviceContext>(found)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    BITMAP bitmap{};
    LOGPEN pen{};
    LOGBRUSH brush{};
    const void* description = nullptr;
    std::size_t length = 0;
    if (auto b = std::dynamic_pointer_cast<GdiBitmap>(found)) {
        bitmap.bmWidth = b->width;
        bitmap.bmHeight = b->height;
        // Rows are packed at 4 bytes per pixel with no padding, so a 100-pixel-wide bitmap reports
        // 400.
        bitmap.bmWidthBytes = b->width * 4;
        bitmap.bmPlanes = 1;
        bitmap.bmBitsPixel = 32;
        // Only DIB sections expose their pixel pointer; other bitmaps report null bits.
        bitmap.bmBits = b->dibSection ? b->pixels.data() : nullptr;
        description = &bitmap;
        length = sizeof(bitmap);
    } else if (auto p = std::dynamic_pointer_cast<GdiPen>(found)) {
        pen = LOGPEN{static_cast<UINT>(p->style), POINT{p->width, 0}, p->colour};
        description = &pen;
        length = sizeof(pen);
    } else if (auto r = std::dynamic_pointer_cast<GdiBrush>(found)) {
        brush = LOGBRUSH{r->style, r->colour, static_cast<UINT_PTR>(r->hatch)};
        description = &brush;
        length = sizeof(brush);
    } else if (auto f = std::dynamic_pointer_cast<GdiFont>(found)) {
        description = &f->font;
        length = sizeof(f->font);
    }
    if (!description) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!buffer)
        return static_cast<int>(length);
    if (size < static_cast<int>(length)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(buffer, description, length);
    return static_cast<int>(length);
}
