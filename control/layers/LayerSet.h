// LayerSet: the vector layers over the image (points, lines or polygons, each holding groups of
// points), the active layer and group that the point methods append to, the counter that hands
// out layer ids, and the drawing object that draws the layers on a canvas. It holds the logic
// of the control's layer methods; what they need of the control comes through a LayerHost.
#pragma once

#include "drawing/layers/DrawingLayer.h"
#include "drawing/layers/LayerArrayDrawingObject.h"
#include "platform/com.h"

#include <memory>
#include <span>
#include <vector>

namespace ViewerLayers {

// What the layer methods ask of the control that shows the layers.
class LayerHost {
public:
    // The whole control is drawn again at the next paint.
    virtual void Redraw() = 0;
    // Draws the layer at this place of the list over what the window shows and presents it;
    // nothing while the shown picture cannot take it (no image, a redraw pending).
    virtual void DrawLayerAtOnce(int index) = 0;
    // Notes that some arguments could not be read; answers the call's result code for that.
    virtual HRESULT RejectUnreadableArguments() = 0;

protected:
    ~LayerHost() = default;
};

class LayerSet {
public:
    LayerSet();
    // The drawing object points at this set's list.
    LayerSet(const LayerSet&) = delete;
    LayerSet& operator=(const LayerSet&) = delete;

    // Draws every visible layer in order; shared by the control's canvas and an extract's.
    const std::shared_ptr<QVTDrawing::LayerArrayDrawingObject>& Drawing() const { return drawing; }
    const std::vector<QVTDrawing::DrawingLayer>& Layers() const { return layers; }
    int ActiveLayerId() const { return activeLayerId; }
    int ActiveGroupId() const { return activeGroupId; }

    // The control's layer methods, answering what they answer. Points are latitude and
    // longitude in radians; an element beyond the end of either span cannot be read: it is
    // skipped and reported through the host, and the readable ones are still added.
    int AddLayerPoints(LayerHost& host, int count, std::span<const double> latitudes,
                       std::span<const double> longitudes);
    int AddLayerPoint(LayerHost& host, double latitude, double longitude);
    int AddLayerLine(LayerHost& host, double latitude1, double longitude1, double latitude2,
                     double longitude2);
    int AddLayer(int colour, short lineWidth);
    int AddGroup(int layerId);
    int SelectLayer(int layerId);
    int SelectGroup(int groupId);
    int SelectLayerGroup(int layerId, int groupId);
    int RemoveLayer(LayerHost& host, int layerId);
    int RemoveGroup(LayerHost& host, int groupId);
    int RemoveLayerGroup(LayerHost& host, int layerId, int groupId);
    int CreateLayerPoints(LayerHost& host, int colour, short lineWidth, int count,
                          std::span<const double> latitudes, std::span<const double> longitudes);
    int CreateGroupPoints(LayerHost& host, int layerId, int count,
                          std::span<const double> latitudes, std::span<const double> longitudes);
    int CreateGroupLine(LayerHost& host, int layerId, double latitude1, double longitude1,
                        double latitude2, double longitude2);
    int SetLayerColor(LayerHost& host, int layerId, int colour, bool redraw);
    int SetFillColor(LayerHost& host, int layerId, int colour, bool redraw);
    int SetLayerLineWidth(LayerHost& host, int layerId, short lineWidth, bool redraw);
    int SetLayerVisible(LayerHost& host, int layerId, bool visible);
    int SetLayerType(LayerHost& host, int layerId, short type);
    int SetLayerLineStyle(LayerHost& host, int layerId, int lineStyle, bool redraw);
    int ClearLayerLineStyle(LayerHost& host, int layerId, bool redraw);
    int SetLayerFillStyle(LayerHost& host, int layerId, int fillStyle, bool redraw);
    int ClearLayerFillStyle(LayerHost& host, int layerId, bool redraw);
    int ClearLayer(LayerHost& host, int layerId);
    void ClearAllLayers(LayerHost& host);
    int RemoveAllLayers(LayerHost& host);

    // Drops the cached image positions of every group, so the next drawing projects again.
    void ClearProjections();

private:
    // Ids run 1, 2, ...; -1 is never handed out.
    int NextLayerId();
    bool IsLayerIdValid(int layerId) const;
    static bool IsGroupIdValid(const QVTDrawing::DrawingLayer& layer, int groupId);
    // The first layer with the id; a shared empty layer when none has it.
    QVTDrawing::DrawingLayer& FindLayer(int layerId);
    static QVTDrawing::LayerGroup& FindLayerGroup(QVTDrawing::DrawingLayer& layer, int groupId);
    // Asks the host to draw a visible layer of the list at once.
    void DrawAtOnce(LayerHost& host, const QVTDrawing::DrawingLayer& layer) const;
    // Runs a layer setter on a known layer (0 also for an unknown one) and redraws when asked;
    // E_FAIL when it throws.
    template <class Change>
    int ChangeLayer(LayerHost& host, int layerId, bool redraw, Change change);
    // Runs the call with the layer and group active, then makes the remembered ones active.
    template <class Call> void WithActive(int layerId, int groupId, Call call);

    std::vector<QVTDrawing::DrawingLayer> layers;
    int activeLayerId = 0;
    int activeGroupId = 0;
    int layerIdCounter = 0;
    std::shared_ptr<QVTDrawing::LayerArrayDrawingObject> drawing;
};

} // namespace ViewerLayers
