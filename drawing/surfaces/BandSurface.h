// BandSurface: a surface for a picture drawn one band of rows at a time, so that a large
// picture needs a bitmap only a band high.
//
// Its size and box are the whole picture's; its bitmap (32 bits per pixel, top-down, as wide as
// the picture) holds the rows of the current band. The device context BeginDraw hands out has
// its viewport origin at minus the band's top, so that an object drawn in the picture's
// coordinates lands on the band's rows exactly where it would on the whole picture, and
// everything outside the band is clipped. A band starts on a multiple of 8 rows, where hatch
// patterns (fixed to the device's 8 x 8 grid) line up with the whole picture's.
#pragma once

#include "drawing/surfaces/DrawingSurface.h"
#include "drawing/surfaces/MemoryDrawContext.h"

namespace QVTDrawing {

class BandSurface : public DrawingSurface {
public:
    static constexpr int RowAlignment = 8;

    // A picture of width x height drawn in bands of bandRows rows (rounded up to a multiple of
    // 8 and at most the height rounded up); the first band starts at row 0. Without a bitmap
    // (a size under one pixel or memory short) BeginDraw answers null.
    BandSurface(int width, int height, int bandRows);
    ~BandSurface() override;

    // Moves to the band starting at the row (a multiple of the band's rows inside the picture;
    // false otherwise), also while drawing is open.
    bool SetBand(int top);
    int GetBandTop() const { return bandTop; }
    // The rows of the bitmap; those of the current band that lie on the picture.
    int GetBandRows() const { return bandRows; }
    int GetRowsOnPicture() const;
    // Fills the current band.
    bool Fill(COLORREF colour) override;
    HDC BeginDraw() override;
    void EndDraw() override;

    // The band's bitmap; null when it could not be made.
    HBITMAP GetBitmap() const { return bitmap; }

private:
    int bandRows = 0;
    int bandTop = 0;
    HBITMAP bitmap = nullptr;
    MemoryDrawContext memoryDC;
};

} // namespace QVTDrawing
