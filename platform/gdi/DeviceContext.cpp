// Device contexts: the screen's and memory ones, their state and capabilities.
#include "platform/internal/GdiObjects.h"

#include <cwctype>
#include <utility>

namespace platform {
namespace {

// GetDeviceCaps answers these values for every device context, memory ones included.
constexpr int kScreenBitsPerPixel = 32;
constexpr int kScreenDotsPerInch = 96;

// Takes the stock object numbered which through StockObject; dynamic_pointer_cast leaves the
// slot's object null if that object is not a T.
template <class T> void SelectStock(Selected<T>& slot, int which) {
    slot.object = std::dynamic_pointer_cast<T>(StockObject(which, &slot.handle));
}

} // namespace

// Every new device context starts with the stock black pen, white brush and system font; no bitmap
// is selected here.
std::shared_ptr<DeviceContext> NewDC(DWORD type) {
    auto dc = std::make_shared<DeviceContext>(type);
    SelectStock(dc->pen, BLACK_PEN);
    SelectStock(dc->brush, WHITE_BRUSH);
    SelectStock(dc->font, SYSTEM_FONT);
    return dc;
}

namespace {

// Compares name to "DISPLAY" without regard to case; it succeeds only when both strings end
// together, so "DISP" and "display1" fail.
bool IsDisplay(LPCWSTR name) {
    const wchar_t* display = L"DISPLAY";
    for (; *name && *display; ++name, ++display)
        if (std::towupper(*name) != static_cast<wint_t>(*display))
            return false;
    return *name == 0 && *display == 0;
}

// Applies a setter to a valid device context; answers the previous value, or failure.
template <class V, class F> V Change(HDC handle, V failure, F change) {
    auto dc = FindDC(handle);
    if (!dc)
        return failure;
    return change(*dc);
}

} // namespace
} // namespace platform

using namespace platform;

HDC GetDC(HWND window) {
    if (window)
        return WindowDC(window);
    auto dc = NewDC(OBJ_DC);
    // The flag lets ReleaseDC free this context and makes DeleteDC refuse it.
    dc->fromGetDC = true;
    return static_cast<HDC>(RegisterObject(dc));
}

// The window argument is not used; only contexts flagged fromGetDC are released, and the call
// answers 1 when unregistering succeeds.
int ReleaseDC(HWND, HDC handle) {
    auto dc = LookupObjectAs<DeviceContext>(handle);
    if (!dc || !dc->fromGetDC)
        return 0;
    return UnregisterObject(handle) ? 1 : 0;
}

HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
    // Only the display driver name is accepted; the device, output and init data are ignored.
    if (!driver || !IsDisplay(driver)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HDC>(RegisterObject(NewDC(OBJ_DC)));
}

HDC CreateCompatibleDC(HDC reference) {
    // A null reference is allowed; a non-null one must be a live device context.
    if (reference && !FindDC(reference))
        return nullptr;
    HBITMAP own = CreateBitmap(1, 1, 1, 32, nullptr);
    auto bitmap = LookupObjectAs<GdiBitmap>(own);
    if (!bitmap)
        return nullptr;
    // Marking the own 1 x 1 bitmap as stock keeps DeleteObject from freeing it, and the selected
    // flag marks it as in use; DeleteDC unregisters it through ownBitmap.
    bitmap->stock = true; // freed with its device context
    bitmap->selected = true;
    auto dc = NewDC(OBJ_MEMDC);
    dc->ownBitmap = own;
    dc->bitmap = Selected<GdiBitmap>{own, bitmap};
    return static_cast<HDC>(RegisterObject(dc));
}

BOOL DeleteDC(HDC handle) {
    auto dc = FindDC(handle);
    if (!dc)
        return FALSE;
    // Contexts from GetDC must be freed through ReleaseDC instead.
    if (dc->fromGetDC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Clears the flag on whichever bitmap is selected, so a caller's bitmap can be deleted with
    // DeleteObject once its context is gone.
    if (dc->bitmap.object)
        dc->bitmap.object->selected = false;
    if (dc->ownBitmap)
        UnregisterObject(dc->ownBitmap);
    return UnregisterObject(handle) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC handle, int index) {
    // The answer depends only on index; the context is looked up just to check that it is valid.
    return Change(handle, 0, [index](DeviceContext&) {
        switch (index) {
        case BITSPIXEL:
            return kScreenBitsPerPixel;
        case PLANES:
            return 1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return kScreenDotsPerInch;
        default:
            return 0;
        }
    });
}

COLORREF SetBkColor(HDC handle, COLORREF colour) {
    return Change(handle, CLR_INVALID, [colour](DeviceContext& dc) {
        return std::exchange(dc.backgroundColour, ColourOf(colour));
    });
}

COLORREF GetBkColor(HDC handle) {
    return Change(handle, CLR_INVALID, [](DeviceContext& dc) { return dc.backgroundColour; });
}

int SetBkMode(HDC handle, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Change(handle, 0,
                  [mode](DeviceContext& dc) { return std::exchange(dc.backgroundMode, mode); });
}

int GetBkMode(HDC handle) {
    return Change(handle, 0, [](DeviceContext& dc) { return dc.backgroundMode; });
}

COLORREF SetTextColor(HDC handle, COLORREF colour) {
    return Change(handle, CLR_INVALID, [colour](DeviceContext& dc) {
        return std::exchange(dc.textColour, ColourOf(colour));
    });
}

int SetROP2(HDC handle, int mode) {
    if (mode < 1 || mode > 16) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Change(handle, 0, [mode](DeviceContext& dc) { return std::exchange(dc.rop2, mode); });
}

int GetROP2(HDC handle) {
    return Change(handle, 0, [](DeviceContext& dc) { return dc.rop2; });
}

int SetPolyFillMode(HDC handle, int mode) {
    if (mode != ALTERNATE && mode != WINDING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Change(handle, 0,
                  [mode](DeviceContext& dc) { return std::exchange(dc.polyFillMode, mode); });
}

int SetStretchBltMode(HDC handle, int mode) {
    // Modes 1 to 4 are stored, but StretchDIBits always picks the nearest pixels, whatever mode is
    // stored.
    constexpr int kHalftone = 4;
    if (mode < 1 || mode > kHalftone) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Change(handle, 0,
                  [mode](DeviceContext& dc) { return std::exchange(dc.stretchMode, mode); });
}

int SetMapMode(HDC handle, int mode) {
    if (mode != MM_TEXT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Since no other mode can ever be set, the previous mode is always MM_TEXT.
    return Change(handle, 0, [](DeviceContext&) { return MM_TEXT; });
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT* previous) {
    // Passing previous is optional; the new origin shifts all later drawing, because device equals
    // logical plus origin.
    return Change(handle, FALSE, [&](DeviceContext& dc) {
        if (previous)
            *previous = dc.viewportOrigin;
        dc.viewportOrigin = POINT{x, y};
        return TRUE;
    });
}

BOOL GetViewportOrgEx(HDC handle, POINT* origin) {
    if (!origin) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Change(handle, FALSE, [origin](DeviceContext& dc) {
        *origin = dc.viewportOrigin;
        return TRUE;
    });
}
