// RestoreDrawingObject: a save-under record. Save copies the pixels under a rectangle of the
// canvas's surface (max corner excluded); Restore puts them back where they were taken.
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"

namespace QVTDrawing {

class RestoreDrawingObject {
public:
    RestoreDrawingObject() = default;
    RestoreDrawingObject(const RestoreDrawingObject&) = delete;
    RestoreDrawingObject& operator=(const RestoreDrawingObject&) = delete;
    virtual ~RestoreDrawingObject() = default;

    // Keeps the pixels under the rectangle (32 bits per pixel on a 32-bit device, else 24);
    // success, doing nothing, without a surface. 26005 with the system error, keeping nothing,
    // when the surface has no device context or the copy fails.
    virtual ReturnStatusPoolPtr Save(Canvas* canvas, const ViewRectangle& rectangle);
    // Puts the saved pixels back when the rectangle meets them; success, doing nothing, without
    // a surface or saved pixels. 26005 with the system error when the transfer fails.
    virtual ReturnStatusPoolPtr Restore(Canvas* canvas, const ViewRectangle& rectangle);

    // Drops the saved pixels, so that a later Restore puts nothing back.
    void Discard();
    // True while saved pixels are held.
    bool HasSaved() const;

    const QVTImaging::ImageBitmap& GetSaved() const { return saved; }
    const XYPair<int>& GetPosition() const { return position; }

private:
    QVTImaging::ImageBitmap saved;
    XYPair<int> position;
};

// An overlay that keeps the pixels under it before each drawing and puts them back on Erase.
template <class Overlay> class RestoringOverlay : public Overlay {
public:
    ReturnStatusPoolPtr Erase(Canvas* canvas, const ViewRectangle& view) override {
        return restore.Restore(canvas, view);
    }
    void BeforeDraw(Canvas* canvas, const ViewRectangle& view) override {
        (void)restore.Save(canvas, view); // without it, Erase puts nothing back
    }
    const RestoreDrawingObject& GetRestore() const { return restore; }
    bool HasSavedBackground() const { return restore.HasSaved(); }
    void DiscardSavedBackground() { restore.Discard(); }

private:
    RestoreDrawingObject restore;
};

} // namespace QVTDrawing
