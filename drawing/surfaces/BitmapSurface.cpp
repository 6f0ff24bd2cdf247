/*
 * Keeps the surface's own bitmap and resizes it by making a new one in the old one's pixel format,
 * filling it with the background colour and copying the old pixels in at an anchor offset. A
 * reference device context supplies that format and compatibility: the attached one, or else the
 * screen's. Drawing goes through one shared memory device context. Fill uses that context when it
 * is open and otherwise selects the bitmap into a temporary one for the call. Resize refuses while
 * that context is open, since the bitmap it holds would be deleted under it.
 */
#include "drawing/surfaces/BitmapSurface.h"

namespace QVTDrawing {
namespace {

// The position of the old content inside the new bitmap for an anchor; growth is the new
// size minus the old, per axis.
XYPair<int> AnchorOffset(int anchor, const XYPair<int>& growth) {
    // The halves truncate toward zero, so a shrink (negative growth) gives a negative offset that
    // crops the old content; e.g. growth -5 gives -2.
    const int halfX = growth.x / 2;
    const int halfY = growth.y / 2;
    switch (anchor) {
    case AnchorCentre:
        return XYPair<int>(halfX, halfY);
    case AnchorTopCentre:
        return XYPair<int>(halfX, 0);
    case AnchorTopRight:
        return XYPair<int>(growth.x, 0);
    case AnchorLeftCentre:
        return XYPair<int>(0, halfY);
    case AnchorRightCentre:
        return XYPair<int>(growth.x, halfY);
    case AnchorBottomRight:
        return XYPair<int>(growth.x, growth.y);
    case AnchorBottomCentre:
        return XYPair<int>(halfX, growth.y);
    case AnchorBottomLeft:
        return XYPair<int>(0, growth.y);
    default:
        return XYPair<int>(0, 0);
    }
}

// The attached device context, or the screen's (taken here, released by the destructor).
class ReferenceDC {
public:
    // Remembers whether it took the screen's context, so that only that one is released.
    explicit ReferenceDC(HDC attached)
        : dc(attached != nullptr ? attached : GetDC(nullptr)), screen(attached == nullptr) {}
    ~ReferenceDC() {
        if (screen && dc != nullptr)
            ReleaseDC(nullptr, dc);
    }
    ReferenceDC(const ReferenceDC&) = delete;
    ReferenceDC& operator=(const ReferenceDC&) = delete;
    HDC Get() const { return dc; }

private:
    HDC dc;
    bool screen;
};

// A memory device context compatible with a reference one, with a bitmap selected for the
// scope.
class SelectedBitmap {
public:
    // Members are initialised in declaration order, so the memory context exists before the bitmap
    // is selected into it, and the object it replaces is kept to put back before the context is
    // deleted.
    SelectedBitmap(HDC reference, HBITMAP bitmap)
        : dc(CreateCompatibleDC(reference)), previous(SelectObject(dc, bitmap)) {}
    ~SelectedBitmap() {
        if (previous != nullptr && GetObjectType(previous) == OBJ_BITMAP)
            SelectObject(dc, previous);
        if (dc != nullptr)
            DeleteDC(dc);
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    HDC Get() const { return dc; }

private:
    HDC dc;
    HGDIOBJ previous;
};

// A 32-bit bitmap is made as a DIB section, so that blending reaches its pixels directly.
HBITMAP MakeBitmap(HDC reference, int width, int height, UINT planes, UINT bitsPerPixel) {
    // Any other format gets a device-dependent bitmap with that many planes and bits per pixel.
    if (planes != 1 || bitsPerPixel != 32)
        return CreateBitmap(width, height, planes, bitsPerPixel, nullptr);
    return MakeTopDownDIBSection(reference, width, height);
}

} // namespace

BitmapSurface::BitmapSurface() = default;

BitmapSurface::BitmapSurface(int width, int height) : DrawingSurface(width, height) {}

BitmapSurface::~BitmapSurface() {
    memoryDC.Release();
    if (bitmap != nullptr)
        DeleteObject(bitmap);
}

bool BitmapSurface::SetSize(int width, int height) {
    return Resize(width, height, AnchorTopLeft);
}

bool BitmapSurface::Fill(COLORREF colour) {
    if (bitmap == nullptr)
        return true;
    const int width = static_cast<int>(size.x);
    const int height = static_cast<int>(size.y);
    // A bitmap can be selected into only one device context at a time, so while drawing is open
    // the fill must go through that context.
    if (memoryDC.Get() != nullptr) {
        SolidFill fill(memoryDC.Get(), colour);
        // Rectangle leaves out its right and bottom edges, so the extra one covers the last column
        // and row.
        Rectangle(memoryDC.Get(), 0, 0, width + 1, height + 1);
        return true;
    }
    ReferenceDC reference(dc);
    SelectedBitmap target(reference.Get(), bitmap);
    SolidFill fill(target.Get(), colour);
    Rectangle(target.Get(), 0, 0, width + 1, height + 1);
    return true;
}

HDC BitmapSurface::BeginDraw() {
    if (bitmap == nullptr) {
        const XYPair<int> current(static_cast<int>(size.x), static_cast<int>(size.y));
        // A zero size leaves the surface without a bitmap: nothing to draw into.
        if (!ResizeTo(current, AnchorTopLeft) || bitmap == nullptr)
            return nullptr;
    }
    // A nested call reuses the open context; the reference is needed only to make a new one.
    if (memoryDC.Get() != nullptr)
        return memoryDC.Begin(bitmap, nullptr);
    ReferenceDC reference(dc);
    return memoryDC.Begin(bitmap, reference.Get());
}

void BitmapSurface::EndDraw() {
    memoryDC.End();
}

bool BitmapSurface::ResizeTo(const XYPair<int>& newSize, int anchor) {
    return Resize(newSize.x, newSize.y, anchor);
}

bool BitmapSurface::Resize(int width, int height, int anchor) {
    if (memoryDC.Get() != nullptr || width < 0 || height < 0)
        return false;
    // A zero side answers true but keeps the old size and bitmap.
    if (width == 0 || height == 0)
        return true;
    const XYPair<int> oldSize(static_cast<int>(size.x), static_cast<int>(size.y));
    if (bitmap != nullptr && oldSize == XYPair<int>(width, height))
        return true;
    // Size and box change before the bitmap is made, so a failed make leaves the new size with no
    // bitmap; the box keeps its min corner.
    size = XYPair<unsigned>(static_cast<unsigned>(width), static_cast<unsigned>(height));
    box.max = XYPair<int>(box.min.x + width, box.min.y + height);

    ReferenceDC reference(dc);
    HBITMAP resized = nullptr;
    if (reference.Get() != nullptr)
        resized = MakeResizedBitmap(reference.Get(), width, height, oldSize, anchor);
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    bitmap = resized;
    return bitmap != nullptr;
}

void BitmapSurface::PixelFormatOf(HBITMAP old, HDC reference, UINT& planes, UINT& bitsPerPixel) {
    BITMAP description{};
    if (old != nullptr && GetObjectW(old, sizeof(description), &description) != 0 &&
        description.bmPlanes != 0) {
        planes = description.bmPlanes;
        bitsPerPixel = description.bmBitsPixel;
        return;
    }
    planes = static_cast<UINT>(GetDeviceCaps(reference, PLANES));
    bitsPerPixel = static_cast<UINT>(GetDeviceCaps(reference, BITSPIXEL));
}

HBITMAP BitmapSurface::MakeResizedBitmap(HDC reference, int width, int height,
                                         const XYPair<int>& oldSize, int anchor) {
    UINT planes = 0;
    UINT bitsPerPixel = 0;
    PixelFormatOf(bitmap, reference, planes, bitsPerPixel);
    HBITMAP resized = MakeBitmap(reference, width, height, planes, bitsPerPixel);
    if (resized == nullptr)
        return nullptr;
    // e.g. 100 x 80 grown to 120 x 100 with AnchorCentre puts the old content at (10, 10).
    const XYPair<int> at = AnchorOffset(anchor, XYPair<int>(width - oldSize.x, height - oldSize.y));
    SelectedBitmap target(reference, resized);
    {
        SolidFill fill(target.Get(), backgroundColour);
        Rectangle(target.Get(), 0, 0, width, height);
    }
    if (bitmap != nullptr) {
        // The whole old content goes in, so that a shrink keeps the part the anchor names.
        SelectedBitmap source(reference, bitmap);
        BitBlt(target.Get(), at.x, at.y, oldSize.x, oldSize.y, source.Get(), 0, 0, SRCCOPY);
    }
    return resized;
}

} // namespace QVTDrawing
