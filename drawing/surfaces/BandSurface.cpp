/*
 * Draws a tall picture through one bitmap that is a band high and as wide as the picture, moving
 * the viewport origin so that picture coordinates land on the current band. BeginDraw sets that
 * origin only when it opens the shared memory device context, and SetBand moves it on a context
 * that is already open.
 */
#include "drawing/surfaces/BandSurface.h"

#include <algorithm>
#include <cstdint>

namespace QVTDrawing {
namespace {

// Clamps the wanted rows to 1 up to the height (at least 1), then rounds up to the alignment; e.g.
// rows 20 with height 100 gives 24, and rows 500 with height 100 gives 104.
int AlignedRows(int rows, int height) {
    const std::int64_t limit = std::max(height, 1);
    const std::int64_t wanted = std::clamp<std::int64_t>(rows, 1, limit);
    const std::int64_t alignment = BandSurface::RowAlignment;
    return static_cast<int>((wanted + alignment - 1) / alignment * alignment);
}

HBITMAP MakeBandBitmap(int width, int rows) {
    HDC screen = GetDC(nullptr);
    HBITMAP made = MakeTopDownDIBSection(screen, width, rows);
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return made;
}

} // namespace

BandSurface::BandSurface(int width, int height, int rows)
    : DrawingSurface(std::max(width, 0), std::max(height, 0)), bandRows(AlignedRows(rows, height)) {
    if (width > 0 && height > 0)
        bitmap = MakeBandBitmap(width, bandRows);
}

BandSurface::~BandSurface() {
    memoryDC.Release();
    if (bitmap != nullptr)
        DeleteObject(bitmap);
}

bool BandSurface::SetBand(int top) {
    // Only a row inside the picture that lies on the band grid is taken; e.g. with 24-row bands,
    // 48 passes and 50 does not.
    if (top < 0 || top >= static_cast<int>(size.y) || top % bandRows != 0)
        return false;
    bandTop = top;
    if (memoryDC.Get() != nullptr)
        SetViewportOrgEx(memoryDC.Get(), 0, -bandTop, nullptr);
    return true;
}

int BandSurface::GetRowsOnPicture() const {
    // The last band can hang past the picture; e.g. height 100 with 24-row bands at top 96 gives
    // 4.
    return std::min(bandRows, static_cast<int>(size.y) - bandTop);
}

bool BandSurface::Fill(COLORREF colour) {
    HDC band = BeginDraw();
    if (band == nullptr)
        return true;
    {
        SolidFill fill(band, colour);
        Rectangle(band, 0, bandTop, static_cast<int>(size.x) + 1, bandTop + bandRows + 1);
    }
    EndDraw();
    return true;
}

HDC BandSurface::BeginDraw() {
    if (bitmap == nullptr)
        return nullptr;
    const bool opening = memoryDC.Get() == nullptr;
    HDC band = memoryDC.Begin(bitmap, nullptr);
    if (band != nullptr && opening)
        SetViewportOrgEx(band, 0, -bandTop, nullptr);
    return band;
}

void BandSurface::EndDraw() {
    memoryDC.End();
}

} // namespace QVTDrawing
