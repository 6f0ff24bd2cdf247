// The memory device context a surface draws through: made with the surface's bitmap selected
// at the first BeginDraw and shared by nested ones, deselected and deleted when the last
// EndDraw closes it.
#pragma once

#include "platform/gdi.h"

namespace QVTDrawing {

class MemoryDrawContext {
public:
    MemoryDrawContext() = default;
    ~MemoryDrawContext() { Release(); }
    MemoryDrawContext(const MemoryDrawContext&) = delete;
    MemoryDrawContext& operator=(const MemoryDrawContext&) = delete;

    // Opens one more drawing: the context, made compatible with the reference and holding the
    // bitmap when none is open; null when it cannot be made (nothing is counted then).
    HDC Begin(HBITMAP bitmap, HDC reference);
    // Closes one drawing; the last one releases the context.
    void End();
    // Deselects the bitmap and deletes the context, however many drawings are open.
    void Release();

    // The open context, or null.
    HDC Get() const { return context; }
    int Count() const { return count; }

private:
    HDC context = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    int count = 0;
};

// A 32-bit top-down DIB section, so that blending reaches its pixels directly; null when it
// cannot be made.
HBITMAP MakeTopDownDIBSection(HDC reference, int width, int height);

} // namespace QVTDrawing
