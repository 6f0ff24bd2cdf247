// LayerArrayDrawingObject: draws the owner's visible vector layers. Each group's points are
// projected into image points once and cached in the group; a group is projected again when
// its point count no longer matches the cache. Points behind an oblique camera are left out;
// lines and polygons are cut at the image's horizon instead.
#pragma once

#include "drawing/canvas/Canvas.h"
#include "drawing/layers/DrawingLayer.h"

#include <vector>

namespace QVTDrawing {

class LayerArrayDrawingObject : public DrawingObject {
public:
    // The vector stays the owner's and must outlive the object.
    explicit LayerArrayDrawingObject(std::vector<DrawingLayer>* layers) : layers(layers) {}

    // Every layer in order; always success.
    ReturnStatusPoolPtr Draw(Canvas* canvas, const ViewRectangle& view) override;
    // One layer; an index outside the vector does nothing.
    void DrawLayer(Canvas* canvas, const ViewRectangle& view, int index);

    static bool ProjectPoints(Canvas& canvas, LayerGroup& group);
    static bool ProjectPath(Canvas& canvas, LayerGroup& group, bool isLine);

    static void DrawPoints(Canvas& canvas, const ViewRectangle& view, const DrawingLayer& layer,
                           const LayerGroup& group);
    static void DrawPolyline(Canvas& canvas, const ViewRectangle& view, const DrawingLayer& layer,
                             const LayerGroup& group);
    static void DrawPolygon(Canvas& canvas, const ViewRectangle& view, const DrawingLayer& layer,
                            const LayerGroup& group);

private:
    std::vector<DrawingLayer>* layers;
};

} // namespace QVTDrawing
