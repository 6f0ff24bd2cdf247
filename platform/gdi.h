// GDI: device-independent bitmap headers, GDI objects and device contexts.
//
// A GDI bitmap holds 32-bit pixels (blue, green, red, unused), top row first; GetDIBits hands
// them out as 24- or 32-bit DIB rows. A memory device context draws into the bitmap selected
// into it with GDI's pixel rules: cosmetic lines leave out their last point, dashes of 18/6,
// 3/3, 9/6/3/6 and 9/3/3/3/3/3 pixels, geometric pens with round caps and joins, polygon
// interiors by the fill mode with the top-left rule, hatch patterns of 8 x 8 pixels aligned to
// the device origin, unantialiased text. Colours are COLORREF 0x00BBGGRR; the top byte is
// ignored. Handles live in the kernel object table, so a stale or foreign handle is simply not
// found: the call fails, sets the last error and draws nothing.
#pragma once

#include "platform/types.h"

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: bottom-up rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPINFO) == 44);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;

// What GetObjectW tells about a GDI bitmap.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits; // a DIB section's pixels (top row first), else null
};

using COLORREF = DWORD;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF colour) {
    return static_cast<BYTE>(colour);
}
constexpr BYTE GetGValue(COLORREF colour) {
    return static_cast<BYTE>(colour >> 8);
}
constexpr BYTE GetBValue(COLORREF colour) {
    return static_cast<BYTE>(colour >> 16);
}

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; // x holds the width
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    UINT_PTR lbHatch;
};

inline constexpr int LF_FACESIZE = 32;
struct LOGFONTW {
    LONG lfHeight; // < 0: character (em) height, > 0: cell height, 0: a 16-pixel cell
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    wchar_t lfFaceName[LF_FACESIZE];
};

struct HWND__;
struct HDC__;
struct HBITMAP__;
struct HPEN__;
struct HBRUSH__;
struct HFONT__;
struct HRGN__;
using HWND = HWND__*;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HRGN = HRGN__*;
using HGDIOBJ = void*;

// Object types (GetObjectType).
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_FONT = 6;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_REGION = 8;
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr UINT DIB_RGB_COLORS = 0;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;       // 18 on, 6 off
inline constexpr int PS_DOT = 2;        // 3 on, 3 off
inline constexpr int PS_DASHDOT = 3;    // 9, 6, 3, 6
inline constexpr int PS_DASHDOTDOT = 4; // 9, 3, 3, 3, 3, 3
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Brush styles and hatch kinds.
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_HATCHED = 2;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;

// Font weights, pitch and family, character set and precisions the callers name.
inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr BYTE CLIP_TT_ALWAYS = 0x20;
inline constexpr BYTE DEFAULT_QUALITY = 0;

// Device context modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int MM_TEXT = 1;
inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

// GetDeviceCaps indices.
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Device contexts. The screen's has no pixels of its own: 32 bits per pixel, 1 plane, 96 dots
// per inch; drawing on it succeeds and changes nothing. A memory device context starts with a
// 1 x 1 bitmap of its own selected. A window's draws into the window's client pixels
// (window.h); each GetDC answers a new one with the default state.
HDC GetDC(HWND window); // null window: the screen's
int ReleaseDC(HWND window, HDC dc);
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int GetDeviceCaps(HDC dc, int index);

// Objects.
// bitCount must be 32; bits, when given, hold the rows top first, 4 bytes per pixel.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A bitmap whose pixels the caller reaches through bits: 32-bit BI_RGB, top-down (negative
// height) only, DIB_RGB_COLORS, no section; the pixels start black.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HFONT CreateFontIndirectW(const LOGFONTW* font);
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
HGDIOBJ GetStockObject(int which);
// A rectangular region (normalised; deleted with DeleteObject).
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// Answers the object of that kind that was selected, or null (the DC unchanged) on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Stock objects are never deleted (answers TRUE); a selected pen, brush or font goes when it
// is deselected; a selected bitmap is refused.
BOOL DeleteObject(HGDIOBJ object);
// The object of the type (OBJ_BITMAP, OBJ_PEN, OBJ_BRUSH, OBJ_FONT) selected in the device
// context; null for none (a window's or the screen's has no bitmap handle).
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
// OBJ_BITMAP, OBJ_MEMDC, ...; 0 for a handle that is not a GDI object.
DWORD GetObjectType(HGDIOBJ object);
// Fills a BITMAP, LOGPEN, LOGBRUSH or LOGFONTW; answers the bytes written (the bytes needed
// when buffer is null), 0 on failure.
int GetObjectW(HANDLE object, int size, LPVOID buffer);

// Device context state; each setter answers the previous value (0 on failure).
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF colour);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int SetStretchBltMode(HDC dc, int mode);
int SetMapMode(HDC dc, int mode); // MM_TEXT only
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);

// Drawing, in logical coordinates (device = logical + viewport origin).
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
// Only the whole-ellipse form, whose two radials are the same point.
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xRadial1, int yRadial1,
           int xRadial2, int yRadial2);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL DrawFocusRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC dc, int x, int y);

// Text, top-left aligned.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* dx);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);

// Pixel transfers (SRCCOPY only).
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int xSource, int ySource,
            DWORD rop);
// Nearest-pixel stretch of a 24- or 32-bit BI_RGB DIB (positive height: bottom-up, ySource
// counted from the bottom row). Answers the source lines, also when the target clips them all;
// 0 on failure.
int StretchDIBits(HDC dc, int xTarget, int yTarget, int targetWidth, int targetHeight, int xSource,
                  int ySource, int sourceWidth, int sourceHeight, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);
// Copies rows of the bitmap into DIB rows of the header's format (24 or 32 bits, BI_RGB, the
// bitmap's width; positive height bottom-up). Answers the rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info,
              UINT usage);
