/*
 * Tests how the platform GDI layer creates, describes, selects and deletes its objects: the
 * default state of a new memory device context, screen contexts, what GetObjectW reports for each
 * kind, DIB sections, deletion of stock and selected objects, refused selections and sizes, and
 * failure on null or stale handles. Each test creates its objects, checks them only through the
 * public calls, and cleans up at the end. Order matters in several places: an object that is still
 * selected is only destroyed once it is deselected or its context is deleted. The Surface and Use
 * helpers supply a white memory context with its own bitmap and a scoped selection.
 */
#include "GdiTestSurface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using gditest::kBlack;
using gditest::kRed;
using gditest::kWhite;
using gditest::Surface;
using gditest::Use;

TEST(GdiObjects, NewDeviceContextHasTheDefaultState) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), OBJ_MEMDC);
    EXPECT_EQ(GetBkColor(dc), 0xFFFFFFu);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    // SetTextColor returns the previous colour, so 0 shows that a new context starts with black
    // text.
    EXPECT_EQ(SetTextColor(dc, kRed), 0u);
    // SetPolyFillMode also returns the previous mode, so the default is pinned as ALTERNATE.
    EXPECT_EQ(SetPolyFillMode(dc, WINDING), ALTERNATE);
    // Only success is checked here; the default stretch mode value is not pinned down.
    EXPECT_NE(SetStretchBltMode(dc, COLORONCOLOR), 0);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HFONT font = CreateFontW(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    // Each SelectObject returns what it replaced, so these three calls read the default pen, brush
    // and font, and the fourth shows that the pen just selected comes back.
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_PEN)), pen);
    // The 1 x 1 bitmap it starts with.
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    // The first bitmap selected replaces the one the context was created with, and that original
    // handle is what comes back and is described below.
    HGDIOBJ own = SelectObject(dc, bitmap);
    ASSERT_NE(own, nullptr);
    BITMAP description{};
    ASSERT_EQ(GetObjectW(own, sizeof(description), &description), int(sizeof(description)));
    EXPECT_EQ(description.bmWidth, 1);
    EXPECT_EQ(description.bmHeight, 1);
    // Putting the original back returns the 2 x 2 bitmap, so it is no longer selected when it is
    // deleted at the end.
    EXPECT_EQ(SelectObject(dc, own), bitmap);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(GetObjectType(own), 0u); // went with its device context
    // The brush and font were still selected when the context went; deleting the context releases
    // them, so each DeleteObject here must succeed.
    for (HGDIOBJ object : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font), HGDIOBJ(bitmap)})
        EXPECT_TRUE(DeleteObject(object));
}

// GetDC(nullptr) and CreateDCW("DISPLAY") must both give a screen context reporting 32 bits per
// pixel, one plane and 96 dots per inch vertically.
TEST(GdiObjects, ScreenDeviceContextHasThirtyTwoBitsOnePlaneAndNinetySixDots) {
    HDC screen = GetDC(nullptr);
    HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    for (HDC dc : {screen, display}) {
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetObjectType(dc), OBJ_DC);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
        EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
        // Drawing on it changes nothing and reads nothing.
        EXPECT_TRUE(LineTo(dc, 10, 10));
        // A screen context has no pixels to read, so GetPixel answers CLR_INVALID.
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        // A bitmap made compatible with a screen context still gets 32 bits per pixel.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 2);
        BITMAP description{};
        ASSERT_NE(GetObjectW(bitmap, sizeof(description), &description), 0);
        EXPECT_EQ(description.bmBitsPixel, 32);
        EXPECT_EQ(SelectObject(dc, bitmap), nullptr); // only memory device contexts hold one
        EXPECT_TRUE(DeleteObject(bitmap));
    }
    // A context from GetDC is refused by DeleteDC and must be given back with ReleaseDC, which
    // returns 1; ReleaseDC returns 0 for a CreateDCW context, which goes with DeleteDC instead.
    EXPECT_FALSE(DeleteDC(screen));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, display), 0);
    EXPECT_TRUE(DeleteDC(display));
    // Only the display driver name is accepted, and the next line shows the name is matched
    // without regard to case.
    EXPECT_EQ(CreateDCW(L"PRINTER", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateDCW(L"display", nullptr, nullptr, nullptr) != nullptr, true);
}

// Each object kind must report its own structure from GetObjectW, and GetObjectType must name its
// kind.
TEST(GdiObjects, GetObjectDescribesEachKind) {
    HPEN pen = CreatePen(PS_DASHDOT, 1, 0x11223344);
    LOGPEN logPen{};
    // With no buffer, GetObjectW answers the size a full description needs.
    EXPECT_EQ(GetObjectW(pen, 0, nullptr), int(sizeof(LOGPEN)));
    ASSERT_EQ(GetObjectW(pen, sizeof(logPen), &logPen), int(sizeof(LOGPEN)));
    EXPECT_EQ(logPen.lopnStyle, UINT(PS_DASHDOT));
    EXPECT_EQ(logPen.lopnWidth.x, 1);
    // The top byte 0x11 of the requested colour is dropped; only 0x223344 is kept.
    EXPECT_EQ(logPen.lopnColor, 0x223344u);

    HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
    LOGBRUSH logBrush{};
    ASSERT_EQ(GetObjectW(hatch, sizeof(logBrush), &logBrush), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(logBrush.lbStyle, BS_HATCHED);
    EXPECT_EQ(logBrush.lbHatch, UINT_PTR(HS_CROSS));
    EXPECT_EQ(logBrush.lbColor, kRed);

    HFONT font = CreateFontW(-16, 0, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_TT_ALWAYS, DEFAULT_QUALITY, 0, L"Arial");
    LOGFONTW logFont{};
    ASSERT_EQ(GetObjectW(font, sizeof(logFont), &logFont), int(sizeof(LOGFONTW)));
    EXPECT_EQ(logFont.lfHeight, -16);
    EXPECT_EQ(logFont.lfOutPrecision, OUT_TT_PRECIS);
    EXPECT_EQ(std::wstring(logFont.lfFaceName), L"Arial");
    // A buffer one byte short of a LOGFONTW gets 0 rather than a partial description.
    EXPECT_EQ(GetObjectW(font, sizeof(logFont) - 1, &logFont), 0);

    LOGFONTW stock{};
    // Stock fonts must be describable as LOGFONTW too.
    EXPECT_NE(GetObjectW(GetStockObject(ANSI_VAR_FONT), sizeof(stock), &stock), 0);
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    EXPECT_EQ(GetObjectType(hatch), OBJ_BRUSH);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    for (HGDIOBJ object : {HGDIOBJ(pen), HGDIOBJ(hatch), HGDIOBJ(font)})
        DeleteObject(object);
}

// Builds a BITMAPINFO with only size, width, height, one plane and the bit count set, so
// compression stays BI_RGB and there is no colour table; a negative height asks for top-down rows.
BITMAPINFO DibHeader(int width, int height, WORD bitCount) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitCount;
    return info;
}

// A 3 x 2 top-down section must expose its pixels as 32-bit words in row order, the same pixels
// the context reads and writes once the section is selected.
TEST(GdiObjects, DibSectionBitsAreTheBitmapsPixelsTopRowFirst) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Height -2 means row 0 is first in memory, so pixel (x, y) is word y * 3 + x.
    const BITMAPINFO info = DibHeader(3, -2, 32);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Word 5 is the last pixel, column 2 of row 1, of the six-word buffer.
    EXPECT_EQ(pixels[5], 0u); // starts black
    HGDIOBJ previous = SelectObject(dc, section);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), HGDIOBJ(section));
    // Index 4 is 1 * 3 + 1; the word's low byte is blue, so the bytes in memory are 0x33, 0x22,
    // 0x11.
    pixels[4] = 0x00112233; // column 1 of the bottom row, blue 0x33
    // GetPixel answers a COLORREF with red in the low byte, so the word 0x00112233 reads back as
    // RGB(0x11, 0x22, 0x33), that is 0x332211.
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0x11, 0x22, 0x33));
    // A viewport origin of (2, 1) is added to logical coordinates, so logical (-2, -1) lands on
    // device pixel (0, 0).
    SetViewportOrgEx(dc, 2, 1, nullptr);
    POINT origin{};
    ASSERT_TRUE(GetViewportOrgEx(dc, &origin));
    EXPECT_EQ(origin.x, 2);
    EXPECT_EQ(origin.y, 1);
    SetPixel(dc, -2, -1, kRed);
    // kRed is the COLORREF 0x0000FF, stored in the section as the word 0x00FF0000 with red in the
    // third byte.
    EXPECT_EQ(pixels[0], 0x00FF0000u);

    BITMAP description{};
    ASSERT_NE(GetObjectW(section, sizeof(description), &description), 0);
    // The description points at the same memory CreateDIBSection returned and reports the height
    // as a positive 2 although it was created as -2.
    EXPECT_EQ(description.bmBits, bits);
    EXPECT_EQ(description.bmWidth, 3);
    EXPECT_EQ(description.bmHeight, 2);
    HBITMAP plain = CreateBitmap(3, 2, 1, 32, nullptr);
    ASSERT_NE(GetObjectW(plain, sizeof(description), &description), 0);
    // A bitmap from CreateBitmap exposes no pixel pointer.
    EXPECT_EQ(description.bmBits, nullptr);

    SelectObject(dc, previous);
    // After the original bitmap is restored the section is no longer current, the untouched pen is
    // still the stock black pen, and OBJ_MEMDC is not a selectable kind, so it answers null.
    EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), HGDIOBJ(section));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_MEMDC), nullptr);
    DeleteObject(plain);
    DeleteObject(section);
    DeleteDC(dc);
}

// Bottom-up rows, 24 bits, zero width and BI_BITFIELDS compression must each be refused.
TEST(GdiObjects, DibSectionTakesOnlyTopDownThirtyTwoBitRgb) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bitFields = DibHeader(2, -2, 32);
    bitFields.bmiHeader.biCompression = BI_BITFIELDS;
    const BITMAPINFO refused[] = {DibHeader(2, 2, 32), DibHeader(2, -2, 24), DibHeader(0, -2, 32),
                                  bitFields};
    for (const BITMAPINFO& info : refused) {
        // The out pointer starts as a non-null address so the check below shows that a refusal
        // clears it.
        void* bits = &bitFields;
        EXPECT_EQ(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
        EXPECT_EQ(bits, nullptr);
    }
    const BITMAPINFO good = DibHeader(2, -2, 32);
    void* bits = nullptr;
    // A null out pointer, a null context or a null header are refused as well.
    EXPECT_EQ(CreateDIBSection(dc, &good, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(nullptr, &good, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(CreateDIBSection(dc, nullptr, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    DeleteDC(dc);
}

TEST(GdiObjects, StockAndSelectedObjectsSurviveDeletion) {
    Surface surface(4, 1);
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    // Deleting a stock object reports success but leaves it alive, still a brush.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);

    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ previous = SelectObject(surface.dc(), red);
    EXPECT_TRUE(DeleteObject(red)); // goes once deselected; still draws meanwhile
    MoveToEx(surface.dc(), 0, 0, nullptr);
    EXPECT_TRUE(LineTo(surface.dc(), 2, 0));
    // The pen deleted while selected must still draw, so pixel 1 of the line from 0 to 2 is red.
    EXPECT_EQ(GetPixel(surface.dc(), 1, 0), kRed);
    // Deselecting the pending pen hands it back, and only then is it gone, with type 0.
    EXPECT_EQ(SelectObject(surface.dc(), previous), red);
    EXPECT_EQ(GetObjectType(red), 0u);

    // A selected bitmap is refused, and cannot be selected into a second device context.
    EXPECT_FALSE(DeleteObject(surface.bitmap()));
    // A second context is used because the surface's bitmap is already selected into the first
    // one.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(other, surface.bitmap()), nullptr);
    DeleteDC(other);
}

// Each refused selection must return null and keep the red pen selected, so the line from 0 to 4
// on the 4-pixel surface paints all 4 pixels red.
TEST(GdiObjects, SelectingAFailedObjectLeavesTheDeviceContextAsItWas) {
    Surface surface(4, 1);
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HPEN gone = CreatePen(PS_SOLID, 1, kBlack);
    DeleteObject(gone);
    Use pen(surface.dc(), red);
    EXPECT_EQ(SelectObject(surface.dc(), gone), nullptr);
    EXPECT_EQ(SelectObject(surface.dc(), nullptr), nullptr);
    // Style 99 is not a pen style, so this selection must be refused like the deleted pen and
    // null.
    EXPECT_EQ(SelectObject(surface.dc(), CreatePen(99, 1, 0)), nullptr);
    MoveToEx(surface.dc(), 0, 0, nullptr);
    LineTo(surface.dc(), 4, 0);
    EXPECT_EQ(surface.Count(kRed), 4);
}

TEST(GdiObjects, BitmapSizesAreCheckedBeforeAllocating) {
    SetLastError(0);
    // 65536 x 65536 pixels of 4 bytes each is 16 GiB, refused with ERROR_INVALID_PARAMETER before
    // any memory is taken.
    EXPECT_EQ(CreateBitmap(1 << 16, 1 << 16, 1, 32, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateBitmap(-1, 5, 1, 32, nullptr), nullptr);
    // Only 32 bits per pixel is accepted by CreateBitmap.
    EXPECT_EQ(CreateBitmap(5, 5, 1, 24, nullptr), nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // 2147483647 squared overflows int, so this must be refused rather than wrap to a small size.
    EXPECT_EQ(CreateCompatibleBitmap(dc, 2147483647, 2147483647), nullptr);
    // A 0 x 0 request still gives a bitmap, reported as 1 pixel wide.
    HBITMAP tiny = CreateCompatibleBitmap(dc, 0, 0);
    BITMAP description{};
    ASSERT_NE(GetObjectW(tiny, sizeof(description), &description), 0);
    EXPECT_EQ(description.bmWidth, 1);
    DeleteObject(tiny);
    DeleteDC(dc);
}

// Every call with a null or deleted device context fails, sets the last error and draws nothing.
TEST(GdiObjects, EveryCallFailsCleanlyOnANullOrDeletedHandle) {
    // A context that has been deleted, so its handle is stale.
    HDC deleted = CreateCompatibleDC(nullptr);
    DeleteDC(deleted);
    // A deleted bitmap; it is also passed below as a context and as a brush, a stale handle of the
    // wrong kind.
    HBITMAP goneBitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    DeleteObject(goneBitmap);
    const RECT rect{0, 0, 2, 2};
    const POINT points[] = {{0, 0}, {2, 0}, {0, 2}};
    BYTE bits[64] = {};
    BITMAPINFO info{};
    // 2 x 2 at 24 bits needs two rows padded to 8 bytes, 16 bytes, well inside the 64-byte buffer.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    SIZE size{};
    POINT point{};
    HBRUSH brush = CreateSolidBrush(kRed);
    struct Call {
        const char* name;
        // Each call reports failure in its own form: null, 0, FALSE or CLR_INVALID, so the lambda
        // turns that into true.
        std::function<bool(HDC)> fails;
    };
    const std::vector<Call> calls{
        {"SelectObject", [&](HDC dc) { return SelectObject(dc, brush) == nullptr; }},
        {"DeleteDC", [](HDC dc) { return !DeleteDC(dc); }},
        {"GetDeviceCaps", [](HDC dc) { return GetDeviceCaps(dc, BITSPIXEL) == 0; }},
        {"SetBkColor", [](HDC dc) { return SetBkColor(dc, 0) == CLR_INVALID; }},
        {"SetBkMode", [](HDC dc) { return SetBkMode(dc, OPAQUE) == 0; }},
        {"SetTextColor", [](HDC dc) { return SetTextColor(dc, 0) == CLR_INVALID; }},
        {"SetROP2", [](HDC dc) { return SetROP2(dc, R2_NOT) == 0; }},
        {"SetPolyFillMode", [](HDC dc) { return SetPolyFillMode(dc, WINDING) == 0; }},
        {"SetStretchBltMode", [](HDC dc) { return SetStretchBltMode(dc, COLORONCOLOR) == 0; }},
        {"SetMapMode", [](HDC dc) { return SetMapMode(dc, MM_TEXT) == 0; }},
        {"SetViewportOrgEx", [&](HDC dc) { return !SetViewportOrgEx(dc, 1, 1, &point); }},
        {"MoveToEx", [&](HDC dc) { return !MoveToEx(dc, 1, 1, &point); }},
        {"LineTo", [](HDC dc) { return !LineTo(dc, 1, 1); }},
        {"Rectangle", [](HDC dc) { return !Rectangle(dc, 0, 0, 2, 2); }},
        {"Polygon", [&](HDC dc) { return !Polygon(dc, points, 3); }},
        {"Chord", [](HDC dc) { return !Chord(dc, 0, 0, 2, 2, 1, 1, 1, 1); }},
        {"FillRect", [&](HDC dc) { return FillRect(dc, &rect, brush) == 0; }},
        {"DrawFocusRect", [&](HDC dc) { return !DrawFocusRect(dc, &rect); }},
        {"SetPixel", [](HDC dc) { return SetPixel(dc, 0, 0, 0) == CLR_INVALID; }},
        {"GetPixel", [](HDC dc) { return GetPixel(dc, 0, 0) == CLR_INVALID; }},
        {"ExtTextOutW",
         [&](HDC dc) { return !ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, L"a", 1, nullptr); }},
        {"TextOutW", [](HDC dc) { return !TextOutW(dc, 0, 0, L"a", 1); }},
        {"GetTextExtentPoint32W",
         [&](HDC dc) { return !GetTextExtentPoint32W(dc, L"a", 1, &size); }},
        {"BitBlt to", [](HDC dc) { return !BitBlt(dc, 0, 0, 2, 2, dc, 0, 0, SRCCOPY); }},
        {"StretchDIBits",
         [&](HDC dc) {
             // StretchDIBits answers the number of scan lines, 0 on failure.
             return StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS,
                                  SRCCOPY) == 0;
         }},
        {"CreateCompatibleBitmap",
         [](HDC dc) { return CreateCompatibleBitmap(dc, 2, 2) == nullptr; }},
        {"GetObjectType", [](HDC dc) { return GetObjectType(dc) == 0; }},
    };
    // The same calls run on a null handle, a deleted context and a deleted bitmap posing as a
    // context.
    for (HDC dc : {HDC(nullptr), deleted, reinterpret_cast<HDC>(goneBitmap)}) {
        for (const Call& call : calls) {
            // The last error is cleared first so that ERROR_INVALID_HANDLE afterwards can only
            // come from this call.
            SetLastError(0);
            EXPECT_TRUE(call.fails(dc)) << call.name;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << call.name;
        }
    }
    // A stale source, bitmap or object.
    Surface surface(2, 2);
    // A valid destination with a deleted source context must fail.
    EXPECT_FALSE(BitBlt(surface.dc(), 0, 0, 2, 2, deleted, 0, 0, SRCCOPY));
    EXPECT_EQ(SelectObject(surface.dc(), goneBitmap), nullptr);
    EXPECT_EQ(GetDIBits(surface.dc(), goneBitmap, 0, 2, bits, &info, DIB_RGB_COLORS), 0);
    // A deleted bitmap passed as a brush must make FillRect fail.
    EXPECT_EQ(FillRect(surface.dc(), &rect, reinterpret_cast<HBRUSH>(goneBitmap)), 0);
    EXPECT_FALSE(DeleteObject(goneBitmap));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GetObjectW(goneBitmap, 64, bits), 0);
    // -1 is not a stock object index.
    EXPECT_EQ(GetStockObject(-1), nullptr);
    // None of the failed calls drew on the 2 x 2 surface, so all 4 pixels are still white.
    EXPECT_EQ(surface.Count(kWhite), 4);
    DeleteObject(brush);
}

} // namespace
