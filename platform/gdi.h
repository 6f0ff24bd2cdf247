// GDI: device-independent bitmap headers, and GDI bitmaps and memory device contexts.
//
// A GDI bitmap holds 32-bit pixels (blue, green, red, unused), top row first; GetDIBits hands
// them out as 24- or 32-bit DIB rows. Handles live in the kernel object table, so a stale or
// foreign handle is simply not found.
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
    LPVOID bmBits;
};

struct HDC__;
struct HBITMAP__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

inline constexpr DWORD OBJ_DC = 3;
inline constexpr DWORD OBJ_BITMAP = 7;
inline constexpr DWORD OBJ_MEMDC = 10;
inline constexpr UINT DIB_RGB_COLORS = 0;

// bitCount must be 32; bits, when given, hold the rows top first, 4 bytes per pixel.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
BOOL DeleteObject(HGDIOBJ object);

// OBJ_BITMAP, OBJ_MEMDC, ...; 0 for a handle that is not a GDI object.
DWORD GetObjectType(HGDIOBJ object);
// Fills a BITMAP for a bitmap handle; answers the bytes written, 0 on failure.
int GetObjectW(HANDLE object, int size, LPVOID buffer);
// Copies rows of the bitmap into DIB rows of the header's format (24 or 32 bits, BI_RGB, the
// bitmap's width; positive height bottom-up). Answers the rows copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info,
              UINT usage);
