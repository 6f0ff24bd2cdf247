/*
 * Saves and restores a rectangle of a canvas surface's pixels. Save normalises the rectangle and
 * makes a bitmap of its size at the device's depth. It then copies the device pixels into that
 * bitmap through a memory context. Restore writes the kept bitmap back at the saved corner with
 * StretchDIBits, but only when the requested rectangle meets it. saved and position are the state
 * Save, Restore and Discard share.
 */
#include "drawing/overlays/RestoreDrawingObject.h"

#include "drawing/canvas/Canvas.h"
#include "drawing/canvas/DrawingMessages.h"
#include "drawing/surfaces/DrawingSurface.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cstdint>

namespace QVTDrawing {
namespace {

ViewRectangle Normalised(const ViewRectangle& rectangle) {
    return ViewRectangle(XYPair<int>(std::min(rectangle.min.x, rectangle.max.x),
                                     std::min(rectangle.min.y, rectangle.max.y)),
                         XYPair<int>(std::max(rectangle.min.x, rectangle.max.x),
                                     std::max(rectangle.min.y, rectangle.max.y)));
}

// The comparisons are inclusive, so rectangles that only share an edge count as meeting, for
// example x 10..20 and 20..30.
bool Meets(const ViewRectangle& a, const ViewRectangle& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// Callers clear the thread's last error first, so a zero argument means the failing call set no
// error.
ReturnStatusPoolPtr SystemFailure() {
    return Failure(DrawingFailed, StatusArgument(static_cast<std::int32_t>(GetLastError())));
}

// Copies the pixels of the device context from the corner into the bitmap, at its size.
bool CopyPixels(HDC dc, const XYPair<int>& corner, QVTImaging::ImageBitmap& bitmap) {
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr)
        return false;
    bool copied = false;
    HBITMAP pixels = CreateCompatibleBitmap(dc, width, height);
    if (pixels != nullptr) {
        HGDIOBJ previous = SelectObject(memory, pixels);
        if (previous != nullptr) {
            copied = BitBlt(memory, 0, 0, width, height, dc, corner.x, corner.y, SRCCOPY) != FALSE;
            // Putting the previous object back deselects the bitmap, which GetDIBits needs before
            // it reads the bitmap. copied stays false when the selection or the BitBlt fails.
            SelectObject(memory, previous);
        }
        // A local BITMAPINFO is used because GetDIBits takes a writable one. The copy counts only
        // when all height lines arrive.
        BITMAPINFO info = bitmap.Info();
        copied = copied && GetDIBits(memory, pixels, 0, static_cast<UINT>(height), bitmap.Bits(),
                                     &info, DIB_RGB_COLORS) == height;
        DeleteObject(pixels);
    }
    DeleteDC(memory);
    return copied;
}

} // namespace

ReturnStatusPoolPtr RestoreDrawingObject::Save(Canvas* canvas, const ViewRectangle& rectangle) {
    if (!canvas || !canvas->GetSurface())
        return SuccessStatus();
    DrawingSurface& surface = *canvas->GetSurface();
    SetLastError(0);
    HDC dc = surface.BeginDraw();
    if (dc == nullptr) {
        ReturnStatusPoolPtr failure = SystemFailure();
        surface.EndDraw();
        saved = QVTImaging::ImageBitmap();
        return failure;
    }
    const ViewRectangle box = Normalised(rectangle);
    // max is excluded, so 10..20 gives a width of 10. The INT32_MAX checks below keep the casts,
    // and CopyPixels' int sizes, in range.
    const std::int64_t width = std::int64_t{box.max.x} - box.min.x;
    const std::int64_t height = std::int64_t{box.max.y} - box.min.y;
    const bool fourthByte = GetDeviceCaps(dc, BITSPIXEL) == 32;
    QVTImaging::ImageBitmap made;
    ReturnStatusPoolPtr result = SuccessStatus();
    // An empty rectangle, or a bitmap that cannot be made, returns success and leaves the earlier
    // saved pixels and position in place. Only a failed copy clears them.
    if (width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
        made.Create(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    fourthByte ? 0 : 1) == true) {
        if (CopyPixels(dc, box.min, made)) {
            saved = made;
            position = box.min;
        } else {
            result = SystemFailure();
            saved = QVTImaging::ImageBitmap();
        }
    }
    surface.EndDraw();
    return result;
}

void RestoreDrawingObject::Discard() {
    saved = QVTImaging::ImageBitmap();
    position = XYPair<int>(0, 0);
}

bool RestoreDrawingObject::HasSaved() const {
    return saved.Bits() && saved.Width() > 0 && saved.Height() > 0;
}

ReturnStatusPoolPtr RestoreDrawingObject::Restore(Canvas* canvas, const ViewRectangle& rectangle) {
    if (!canvas || !canvas->GetSurface() || !HasSaved())
        return SuccessStatus();
    DrawingSurface& surface = *canvas->GetSurface();
    HDC dc = surface.BeginDraw();
    const ViewRectangle savedBox(
        position, XYPair<int>(position.x + saved.Width(), position.y + saved.Height()));
    ReturnStatusPoolPtr result = SuccessStatus();
    if (Meets(Normalised(rectangle), savedBox)) {
        SetLastError(0);
        const int lines = StretchDIBits(dc, position.x, position.y, saved.Width(), saved.Height(),
                                        0, 0, saved.Width(), saved.Height(), saved.Bits(),
                                        &saved.Info(), DIB_RGB_COLORS, SRCCOPY);
        const DWORD error = GetLastError();
        // A return of 0 with no error set is taken as success. Only -1, or 0 with an error set,
        // fails.
        if (lines == -1 || (lines == 0 && error != 0))
            result = Failure(DrawingFailed, StatusArgument(static_cast<std::int32_t>(error)));
    }
    surface.EndDraw();
    return result;
}

} // namespace QVTDrawing
