#include "drawing/surfaces/BandSurface.h"

#include <algorithm>
#include <cstdint>

namespace QVTDrawing {
namespace {

int AlignedRows(int rows, int height) {
    const std::int64_t limit = std::max(height, 1);
    const std::int64_t wanted = std::clamp<std::int64_t>(rows, 1, limit);
    const std::int64_t alignment = BandSurface::RowAlignment;
    return static_cast<int>((wanted + alignment - 1) / alignment * alignment);
}

HBITMAP MakeBandBitmap(int width, int rows) {
    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP made = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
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
    drawCount = 0;
    ReleaseMemoryDC();
    if (bitmap != nullptr)
        DeleteObject(bitmap);
}

bool BandSurface::SetBand(int top) {
    if (top < 0 || top >= static_cast<int>(size.y) || top % bandRows != 0)
        return false;
    bandTop = top;
    if (memoryDC != nullptr)
        SetViewportOrgEx(memoryDC, 0, -bandTop, nullptr);
    return true;
}

int BandSurface::GetRowsOnPicture() const {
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
    if (memoryDC == nullptr) {
        memoryDC = CreateCompatibleDC(nullptr);
        if (memoryDC == nullptr)
            return nullptr;
        previousBitmap = SelectObject(memoryDC, bitmap);
        SetViewportOrgEx(memoryDC, 0, -bandTop, nullptr);
    }
    ++drawCount;
    return memoryDC;
}

void BandSurface::EndDraw() {
    if (drawCount > 0)
        --drawCount;
    if (drawCount == 0)
        ReleaseMemoryDC();
}

void BandSurface::ReleaseMemoryDC() {
    if (memoryDC == nullptr)
        return;
    if (previousBitmap != nullptr && GetObjectType(previousBitmap) == OBJ_BITMAP)
        SelectObject(memoryDC, previousBitmap);
    DeleteDC(memoryDC);
    memoryDC = nullptr;
    previousBitmap = nullptr;
}

} // namespace QVTDrawing
