// The control's layer methods: forwards to its layer set, which asks the control through a
// LayerHost to redraw, to draw a layer at once and to note unreadable arguments.
#include "control/object/QuorvantelViewerCtrl.h"

#include "control/resources/Resources.h"

class CQuorvantelViewerCtrl::LayerHost final : public ViewerLayers::LayerHost {
public:
    explicit LayerHost(CQuorvantelViewerCtrl& control) : control(control) {}

    void Redraw() override { control.RedrawControl(); }
    void DrawLayerAtOnce(int index) override { control.DrawLayerAtOnce(index); }
    HRESULT RejectUnreadableArguments() override {
        control.SetStatusText(ControlResources::IDS_ERROR_INVALID_PARAMETER);
        return InvalidInputParameter;
    }

private:
    CQuorvantelViewerCtrl& control;
};

// Over the last rendering, which shows the image; while a redraw is pending, the next paint
// draws the layer with everything else.
void CQuorvantelViewerCtrl::DrawLayerAtOnce(int index) {
    if (!IsShowingImage() || redrawFlag || backBuffer->GetBitmap() == nullptr)
        return;
    CatchUpBackBuffer();
    const RECT client = ClientRectangle();
    const QVTDrawing::ViewRectangle box(XYPair<int>(client.left, client.top),
                                        XYPair<int>(client.right, client.bottom));
    layerSet.Drawing()->DrawLayer(&canvas, box, index);
    PresentToWindow(true);
}

int CQuorvantelViewerCtrl::AddLayerPoints(int count, std::span<const double> latitudes,
                                          std::span<const double> longitudes) {
    LayerHost host(*this);
    return layerSet.AddLayerPoints(host, count, latitudes, longitudes);
}

int CQuorvantelViewerCtrl::AddLayerPoint(double latitude, double longitude) {
    LayerHost host(*this);
    return layerSet.AddLayerPoint(host, latitude, longitude);
}

int CQuorvantelViewerCtrl::AddLayerLine(double latitude1, double longitude1, double latitude2,
                                        double longitude2) {
    LayerHost host(*this);
    return layerSet.AddLayerLine(host, latitude1, longitude1, latitude2, longitude2);
}

int CQuorvantelViewerCtrl::AddLayer(int colour, short lineWidth) {
    return layerSet.AddLayer(colour, lineWidth);
}

int CQuorvantelViewerCtrl::AddGroup(int layerId) {
    return layerSet.AddGroup(layerId);
}

int CQuorvantelViewerCtrl::SelectLayer(int layerId) {
    return layerSet.SelectLayer(layerId);
}

int CQuorvantelViewerCtrl::SelectGroup(int groupId) {
    return layerSet.SelectGroup(groupId);
}

int CQuorvantelViewerCtrl::SelectLayerGroup(int layerId, int groupId) {
    return layerSet.SelectLayerGroup(layerId, groupId);
}

int CQuorvantelViewerCtrl::RemoveLayer(int layerId) {
    LayerHost host(*this);
    return layerSet.RemoveLayer(host, layerId);
}

int CQuorvantelViewerCtrl::RemoveGroup(int groupId) {
    LayerHost host(*this);
    return layerSet.RemoveGroup(host, groupId);
}

int CQuorvantelViewerCtrl::RemoveLayerGroup(int layerId, int groupId) {
    LayerHost host(*this);
    return layerSet.RemoveLayerGroup(host, layerId, groupId);
}

int CQuorvantelViewerCtrl::CreateLayerPoints(int colour, short lineWidth, int count,
                                             std::span<const double> latitudes,
                                             std::span<const double> longitudes) {
    LayerHost host(*this);
    return layerSet.CreateLayerPoints(host, colour, lineWidth, count, latitudes, longitudes);
}

int CQuorvantelViewerCtrl::CreateGroupPoints(int layerId, int count,
                                             std::span<const double> latitudes,
                                             std::span<const double> longitudes) {
    LayerHost host(*this);
    return layerSet.CreateGroupPoints(host, layerId, count, latitudes, longitudes);
}

int CQuorvantelViewerCtrl::CreateGroupLine(int layerId, double latitude1, double longitude1,
                                           double latitude2, double longitude2) {
    LayerHost host(*this);
    return layerSet.CreateGroupLine(host, layerId, latitude1, longitude1, latitude2, longitude2);
}

int CQuorvantelViewerCtrl::SetLayerColor(int layerId, int colour, bool redraw) {
    LayerHost host(*this);
    return layerSet.SetLayerColor(host, layerId, colour, redraw);
}

int CQuorvantelViewerCtrl::SetFillColor(int layerId, int colour, bool redraw) {
    LayerHost host(*this);
    return layerSet.SetFillColor(host, layerId, colour, redraw);
}

int CQuorvantelViewerCtrl::SetLayerLineWidth(int layerId, short lineWidth, bool redraw) {
    LayerHost host(*this);
    return layerSet.SetLayerLineWidth(host, layerId, lineWidth, redraw);
}

int CQuorvantelViewerCtrl::SetLayerVisible(int layerId, bool visible) {
    LayerHost host(*this);
    return layerSet.SetLayerVisible(host, layerId, visible);
}

int CQuorvantelViewerCtrl::SetLayerType(int layerId, short type) {
    LayerHost host(*this);
    return layerSet.SetLayerType(host, layerId, type);
}

int CQuorvantelViewerCtrl::SetLayerLineStyle(int layerId, int lineStyle, bool redraw) {
    LayerHost host(*this);
    return layerSet.SetLayerLineStyle(host, layerId, lineStyle, redraw);
}

int CQuorvantelViewerCtrl::ClearLayerLineStyle(int layerId, bool redraw) {
    LayerHost host(*this);
    return layerSet.ClearLayerLineStyle(host, layerId, redraw);
}

int CQuorvantelViewerCtrl::SetLayerFillStyle(int layerId, int fillStyle, bool redraw) {
    LayerHost host(*this);
    return layerSet.SetLayerFillStyle(host, layerId, fillStyle, redraw);
}

int CQuorvantelViewerCtrl::ClearLayerFillStyle(int layerId, bool redraw) {
    LayerHost host(*this);
    return layerSet.ClearLayerFillStyle(host, layerId, redraw);
}

int CQuorvantelViewerCtrl::ClearLayer(int layerId) {
    LayerHost host(*this);
    return layerSet.ClearLayer(host, layerId);
}

void CQuorvantelViewerCtrl::ClearAllLayers() {
    LayerHost host(*this);
    layerSet.ClearAllLayers(host);
}

int CQuorvantelViewerCtrl::RemoveAllLayers() {
    LayerHost host(*this);
    return layerSet.RemoveAllLayers(host);
}
