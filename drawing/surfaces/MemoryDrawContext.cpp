/*
 * Counts nested drawings over one memory device context. The first Begin makes the context and
 * selects the bitmap, later calls only count, and a count back at zero deselects the bitmap and
 * deletes the context. Also makes the 32-bit DIB sections that the surfaces draw into.
 */
#include "drawing/surfaces/MemoryDrawContext.h"

namespace QVTDrawing {

HDC MemoryDrawContext::Begin(HBITMAP bitmap, HDC reference) {
    if (context == nullptr) {
        context = CreateCompatibleDC(reference);
        if (context == nullptr)
            return nullptr;
        previousBitmap = SelectObject(context, bitmap);
    }
    ++count;
    return context;
}

void MemoryDrawContext::End() {
    if (count > 0)
        --count;
    if (count == 0)
        Release();
}

void MemoryDrawContext::Release() {
    count = 0;
    if (context == nullptr)
        return;
    if (previousBitmap != nullptr && GetObjectType(previousBitmap) == OBJ_BITMAP)
        SelectObject(context, previousBitmap);
    DeleteDC(context);
    context = nullptr;
    previousBitmap = nullptr;
}

HBITMAP MakeTopDownDIBSection(HDC reference, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 comes first in memory.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

} // namespace QVTDrawing
