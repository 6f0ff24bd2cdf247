// BitmapSurface: a drawing surface that draws into a device-dependent bitmap of its own
// through a memory device context (the control's back buffer, an extraction's target).
//
// The bitmap is made at the first Resize to a non-zero size or the first BeginDraw. BeginDraw
// selects it into a memory device context, which nested BeginDraw calls share and the last
// EndDraw deletes; Resize refuses to run while drawing is open. Resize keeps the old pixels at
// the place the anchor says and gives the new parts the background colour.
#pragma once

#include "drawing/surfaces/DrawingSurface.h"
#include "drawing/surfaces/MemoryDrawContext.h"

namespace QVTDrawing {

// Where Resize puts the old content in a grown or shrunk bitmap; 2 and any value not listed
// act as AnchorTopLeft.
enum ResizeAnchor : int {
    AnchorTopLeft = 0,
    AnchorCentre = 1,
    AnchorTopCentre = 3,
    AnchorTopRight = 4,
    AnchorLeftCentre = 5,
    AnchorRightCentre = 6,
    AnchorBottomRight = 7,
    AnchorBottomCentre = 8,
    AnchorBottomLeft = 9,
};

class BitmapSurface : public DrawingSurface {
public:
    BitmapSurface();
    BitmapSurface(int width, int height);
    ~BitmapSurface() override;

    // Resize(width, height, anchor 0).
    bool SetSize(int width, int height) override;
    using DrawingSurface::SetSize;
    // Fills the bitmap; true, doing nothing, without one.
    bool Fill(COLORREF colour) override;
    // The memory device context with the bitmap selected; null when no bitmap can be made.
    HDC BeginDraw() override;
    void EndDraw() override;
    virtual bool ResizeTo(const XYPair<int>& newSize, int anchor);
    // False while drawing is open, for a negative size, or when no bitmap could be made; a
    // zero width or height, or the current size, changes nothing.
    virtual bool Resize(int width, int height, int anchor);

    // The surface's bitmap; null until it is made.
    HBITMAP GetBitmap() const { return bitmap; }
    int GetDrawCount() const { return memoryDC.Count(); }

private:
    // Planes and bits per pixel of the old bitmap, else of the device context.
    static void PixelFormatOf(HBITMAP old, HDC reference, UINT& planes, UINT& bitsPerPixel);
    // A new bitmap in the background colour with the old one copied in at the anchor.
    HBITMAP MakeResizedBitmap(HDC reference, int width, int height, const XYPair<int>& oldSize,
                              int anchor);

    HBITMAP bitmap = nullptr;
    MemoryDrawContext memoryDC;
};

} // namespace QVTDrawing
