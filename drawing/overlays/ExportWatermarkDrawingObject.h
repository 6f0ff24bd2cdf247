// ExportWatermarkDrawingObject: lays the largest built-in logo that fits the view over it,
// once at the bottom-left corner or repeated over the whole view (an extracted image).
#pragma once

#include "drawing/canvas/DrawingObject.h"
#include "drawing/overlays/OverlayBlend.h"
#include "imaging/core/ImageBitmap.h"

namespace QVTDrawing {

class ExportWatermarkDrawingObject : public DrawingObject {
public:
    ExportWatermarkDrawingObject() = default;

    // Success, drawing nothing, without a surface. 26010 around a failure to select the logo,
    // 26009 for an unusable logo; otherwise the result of the last blend.
    ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) override;

    // Set by the owner.
    int blendLevel = 0;
    bool tile = false;

private:
    // The blend offsets of the logo last tiled (a picture drawn band by band draws the
    // watermark once a band).
    OverlayOffsetsCache prepared;
};

} // namespace QVTDrawing
