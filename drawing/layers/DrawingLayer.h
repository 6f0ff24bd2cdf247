// DrawingLayer: a vector layer over the image, points, a line or polygons in latitude and
// longitude, in groups of points. Each group caches its points' image positions, and for a
// line the indices at which a new part starts (where the line comes back over the horizon).
#pragma once

#include "foundation/geometry/XYPair.h"
#include "platform/gdi.h"

#include <cstdint>
#include <vector>

namespace QVTDrawing {

enum LayerType : int {
    LayerPoints = 0,
    LayerLine = 1,
    LayerPolygon = 2,
};

class LayerGroup {
public:
    virtual ~LayerGroup() = default;

    int groupId = 0;
    std::vector<Location> points; // radians, in the image's coordinate system
    std::vector<XYPair<double>> projectedPoints;
    std::vector<int> newPartIndices; // into the projected points
};

class DrawingLayer {
public:
    static constexpr std::uint8_t Visible = 1;

    virtual ~DrawingLayer() = default;

    std::uint8_t visible = Visible; // any other value: not drawn
    int layerId = 0;
    int nextGroupId = 0;
    int layerType = LayerPoints;
    std::vector<LayerGroup> groups;
    COLORREF layerColour = 0;
    COLORREF fillColour = 0;
    int lineWidth = 1;
    int lineStyle = PS_SOLID;
    int fillStyle = 0; // 0 solid, n > 0 hatch kind n - 1
};

} // namespace QVTDrawing
