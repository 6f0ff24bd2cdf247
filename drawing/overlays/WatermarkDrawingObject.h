// WatermarkDrawingObject: a bitmap blended at one of ten places in the view.
// RestoreWatermarkDrawingObject keeps the pixels under it before blending and can put them back
// (the control's compass).
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "drawing/overlays/OverlayBlend.h"
#include "drawing/overlays/RestoreDrawingObject.h"
#include "foundation/geometry/XYPair.h"
#include "imaging/core/ImageBitmap.h"

namespace QVTDrawing {

// Where the overlay goes in the view; 9 uses the explicit position, any other value (0, 0).
enum WatermarkPosition : int {
    WatermarkTopLeft = 0,
    WatermarkLeftCentre = 1,
    WatermarkBottomLeft = 2,
    WatermarkTopCentre = 3,
    WatermarkCentre = 4,
    WatermarkBottomCentre = 5,
    WatermarkTopRight = 6,
    WatermarkRightCentre = 7,
    WatermarkBottomRight = 8,
    WatermarkExplicit = 9,
};

// The top-left corner of an overlay of the size in the view for the position; the centred
// places halve a signed difference, so an overlay larger than the view centres over it.
XYPair<int> PlaceWatermark(int position, const ViewRectangle& view, const XYPair<int>& explicitAt,
                           int width, int height);

class WatermarkDrawingObject : public DrawingObject {
public:
    WatermarkDrawingObject() = default;

    // Success, drawing nothing, without a surface or when the overlay's box does not meet the
    // view; 26010 for an overlay without pixels, 26009 for one under 24 bits per pixel.
    ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) override;

    // Set by the owner.
    int blendLevel = 100;
    XYPair<int> explicitPosition;
    int position = WatermarkTopRight;
    QVTImaging::ImageBitmap overlay;

private:
    OverlayOffsetsCache prepared;
};

class RestoreWatermarkDrawingObject : public RestoringOverlay<WatermarkDrawingObject> {};

} // namespace QVTDrawing
