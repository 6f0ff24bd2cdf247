// The objects behind GDI handles: bitmaps, pens, brushes, fonts and device contexts.
#pragma once

#include "platform/gdi.h"
#include "platform/internal/KernelObject.h"
#include "platform/kernel.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

class GdiObject : public KernelObject {
public:
    explicit GdiObject(DWORD type) : objectType(type) {}
    DWORD objectType;
    bool stock = false; // never deleted
};

// Memory that comes zeroed (calloc: large blocks straight from the system, without a clearing
// pass) and elements that a plain resize leaves as they are, so that a new bitmap's pixels are
// zero without being written first.
template <class T> struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(std::size_t count) {
        void* memory = std::calloc(count, sizeof(T));
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) { std::free(memory); }
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const ZeroedAllocator<U>&) const { return true; }
};

using PixelVector = std::vector<std::uint32_t, ZeroedAllocator<std::uint32_t>>;

class GdiBitmap : public GdiObject {
public:
    GdiBitmap(int w, int h) : GdiObject(OBJ_BITMAP), width(w), height(h) {}
    int width;
    int height;
    PixelVector pixels;                // B, G, R, x in memory; top row first
    std::atomic<bool> selected{false}; // held by a memory device context
    bool dibSection = false;           // its pixels are handed out to the caller
};

// A pen: cosmetic when width <= 1 (one pixel, dashes), geometric otherwise (drawn solid
// whatever its style, with round caps and joins).
class GdiPen : public GdiObject {
public:
    GdiPen() : GdiObject(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 0;
    COLORREF colour = 0;
    bool Cosmetic() const { return width <= 1; }
};

class GdiBrush : public GdiObject {
public:
    GdiBrush() : GdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    int hatch = 0;
    COLORREF colour = 0;
};

class GdiFont : public GdiObject {
public:
    explicit GdiFont(const LOGFONTW& description) : GdiObject(OBJ_FONT), font(description) {}
    LOGFONTW font;
};

// A rectangle region, right and bottom exclusive.
class GdiRegion : public GdiObject {
public:
    explicit GdiRegion(const RECT& box) : GdiObject(OBJ_REGION), rect(box) {}
    RECT rect;
};

// A handle with the object it stood for when it was selected: the object stays alive while
// selected even when its handle is deleted meanwhile.
template <class T> struct Selected {
    HGDIOBJ handle = nullptr;
    std::shared_ptr<T> object;
};

class DeviceContext : public GdiObject {
public:
    explicit DeviceContext(DWORD type) : GdiObject(type) {}
    bool fromGetDC = false;

    Selected<GdiBitmap> bitmap;  // none on the screen's
    HBITMAP ownBitmap = nullptr; // the 1 x 1 default of a memory device context
    Selected<GdiPen> pen;
    Selected<GdiBrush> brush;
    Selected<GdiFont> font;

    COLORREF backgroundColour = 0xFFFFFF;
    COLORREF textColour = 0;
    int backgroundMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = 1; // BLACKONWHITE
    POINT viewportOrigin{0, 0};
    POINT position{0, 0};
    int dashPhase = 0; // pixels of the dash pattern used since the last MoveToEx
};

// Colours keep their low 24 bits; the top byte of a COLORREF is ignored.
inline COLORREF ColourOf(COLORREF colour) {
    return colour & 0xFFFFFF;
}
// A COLORREF (R in the low byte) as a pixel (B in the low byte), and back.
inline std::uint32_t PixelOf(COLORREF colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
inline COLORREF ColourOfPixel(std::uint32_t pixel) {
    return PixelOf(pixel & 0xFFFFFF);
}

// The device context of a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<DeviceContext> FindDC(HDC dc);
// A device context with the default pen, brush and font selected.
std::shared_ptr<DeviceContext> NewDC(DWORD type);
// A device context over a window's client pixels, or null with the last error set (window
// stand-in).
HDC WindowDC(HWND window);
// The stock objects, made on first use.
std::shared_ptr<GdiObject> StockObject(int which, HGDIOBJ* handle);

} // namespace platform
