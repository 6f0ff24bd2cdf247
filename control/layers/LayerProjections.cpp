// The cached image positions of the layers' points, projected again at the next draw.
#include "control/object/QuorvantelViewerCtrl.h"

void CQuorvantelViewerCtrl::ClearLayerProjections() {
    for (QVTDrawing::DrawingLayer& layer : layers)
        for (QVTDrawing::LayerGroup& group : layer.groups) {
            group.projectedPoints.clear();
            group.newPartIndices.clear();
        }
}
