// DrawingObject: the interface of everything a canvas draws. An object knows what to draw;
// the canvas hands it the conversions and the surface, and the view rectangle (right and
// bottom inclusive) to draw into.
#pragma once

#include "foundation/geometry/XYBox.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"

namespace QVTDrawing {

class Canvas;

using ViewRectangle = XYBox<XYPair<int>>;

class DrawingObject {
public:
    DrawingObject() = default;
    DrawingObject(const DrawingObject&) = delete;
    DrawingObject& operator=(const DrawingObject&) = delete;
    virtual ~DrawingObject() = default;

    virtual ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) = 0;
    // Success, nothing done.
    virtual ReturnStatusPoolPtr Erase(Canvas*, const ViewRectangle&) { return SuccessStatus(); }
    virtual void BeforeDraw(Canvas*, const ViewRectangle&) {}
    virtual void AfterDraw(Canvas*, const ViewRectangle&) {}

    // Set by the owner: a hidden object is skipped by the canvas's draw.
    bool hidden = false;
};

} // namespace QVTDrawing
