// The control's layer methods: forwards to its layer set, which asks the control through a
// LayerHost to redraw, to draw a layer at once and to note unreadable arguments.
#include "control/object/QuorvantelViewerCtrl.h"

#include "control/resources/Resources.h"

#include <utility>

using ViewerLayers::LayerSet;

// Adapts the control to the layer set's host interface. It holds only a reference and is built on
// the stack for one forwarded call, so it must not outlive that call.
class CQuorvantelViewerCtrl::LayerHost final : public ViewerLayers::LayerHost {
public:
    explicit LayerHost(CQuorvantelViewerCtrl& control) : control(control) {}

    void Redraw() override { control.RedrawControl(); }
    void DrawLayerAtOnce(int index) override { control.DrawLayerAtOnce(index); }
    // Sets the status text to the invalid-parameter string and gives the layer set
    // InvalidInputParameter as the result to use.
    HRESULT RejectUnreadableArguments() override {
        control.SetStatusText(ControlResources::IDS_ERROR_INVALID_PARAMETER);
        return InvalidInputParameter;
    }

private:
    CQuorvantelViewerCtrl& control;
};

// Calls the layer set's method with the control as its host.
template <class Method, class... Arguments>
auto CQuorvantelViewerCtrl::ForwardToLayerSet(Method method, Arguments&&... arguments) {
    // A new host for each call; it refers only to *this, so nothing carries over between calls.
    LayerHost host(*this);
    // Calls the member pointer on layerSet with the host first and perfect-forwards the rest; the
    // auto return type lets one template serve each LayerSet method whatever it returns.
    return (layerSet.*method)(host, std::forward<Arguments>(arguments)...);
}

// Over the last rendering, which shows the image; while a redraw is pending, the next paint
// draws the layer with everything else.
void CQuorvantelViewerCtrl::DrawLayerAtOnce(int index) {
    if (!IsShowingImage() || !painter.HoldsRendering())
        return;
    // Caught up before the layer is drawn into it, so the layer sits on top of whatever the
    // catch-up puts there.
    CatchUpBackBuffer();
    // The whole client area is the box: a 500x350 client gives the corners (0,0) and (500,350).
    const RECT client = ClientRectangle();
    const QVTDrawing::ViewRectangle box(XYPair<int>(client.left, client.top),
                                        XYPair<int>(client.right, client.bottom));
    // Draws into the control's canvas; index is a place in the layer list, not a layer id.
    layerSet.Drawing()->DrawLayer(&canvas, box, index);
    // true presents the crosshair together with the back buffer.
    PresentToWindow(true);
}

int CQuorvantelViewerCtrl::AddLayerPoints(int count, std::span<const double> latitudes,
                                          std::span<const double> longitudes) {
    return ForwardToLayerSet(&LayerSet::AddLayerPoints, count, latitudes, longitudes);
}

int CQuorvantelViewerCtrl::AddLayerPoint(double latitude, double longitude) {
    return ForwardToLayerSet(&LayerSet::AddLayerPoint, latitude, longitude);
}

int CQuorvantelViewerCtrl::AddLayerLine(double latitude1, double longitude1, double latitude2,
                                        double longitude2) {
    return ForwardToLayerSet(&LayerSet::AddLayerLine, latitude1, longitude1, latitude2, longitude2);
}

// AddLayer, AddGroup and the Select members call the layer set directly without a host, so for
// them the layer set has no LayerHost through which to redraw or set the status text.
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

// Removals go through the host, so the layer set can ask the control to redraw.
int CQuorvantelViewerCtrl::RemoveLayer(int layerId) {
    return ForwardToLayerSet(&LayerSet::RemoveLayer, layerId);
}

int CQuorvantelViewerCtrl::RemoveGroup(int groupId) {
    return ForwardToLayerSet(&LayerSet::RemoveGroup, groupId);
}

int CQuorvantelViewerCtrl::RemoveLayerGroup(int layerId, int groupId) {
    return ForwardToLayerSet(&LayerSet::RemoveLayerGroup, layerId, groupId);
}

int CQuorvantelViewerCtrl::CreateLayerPoints(int colour, short lineWidth, int count,
                                             std::span<const double> latitudes,
                                             std::span<const double> longitudes) {
    return ForwardToLayerSet(&LayerSet::CreateLayerPoints, colour, lineWidth, count, latitudes,
                             longitudes);
}

int CQuorvantelViewerCtrl::CreateGroupPoints(int layerId, int count,
                                             std::span<const double> latitudes,
                                             std::span<const double> longitudes) {
    return ForwardToLayerSet(&LayerSet::CreateGroupPoints, layerId, count, latitudes, longitudes);
}

int CQuorvantelViewerCtrl::CreateGroupLine(int layerId, double latitude1, double longitude1,
                                           double latitude2, double longitude2) {
    return ForwardToLayerSet(&LayerSet::CreateGroupLine, layerId, latitude1, longitude1, latitude2,
                             longitude2);
}

// The redraw flag is handed on unchanged; the layer set gets the host whether or not it is set.
int CQuorvantelViewerCtrl::SetLayerColor(int layerId, int colour, bool redraw) {
    return ForwardToLayerSet(&LayerSet::SetLayerColor, layerId, colour, redraw);
}

int CQuorvantelViewerCtrl::SetFillColor(int layerId, int colour, bool redraw) {
    return ForwardToLayerSet(&LayerSet::SetFillColor, layerId, colour, redraw);
}

int CQuorvantelViewerCtrl::SetLayerLineWidth(int layerId, short lineWidth, bool redraw) {
    return ForwardToLayerSet(&LayerSet::SetLayerLineWidth, layerId, lineWidth, redraw);
}

// Unlike the colour, width and style setters, this one takes no redraw argument.
int CQuorvantelViewerCtrl::SetLayerVisible(int layerId, bool visible) {
    return ForwardToLayerSet(&LayerSet::SetLayerVisible, layerId, visible);
}

int CQuorvantelViewerCtrl::SetLayerType(int layerId, short type) {
    return ForwardToLayerSet(&LayerSet::SetLayerType, layerId, type);
}

int CQuorvantelViewerCtrl::SetLayerLineStyle(int layerId, int lineStyle, bool redraw) {
    return ForwardToLayerSet(&LayerSet::SetLayerLineStyle, layerId, lineStyle, redraw);
}

int CQuorvantelViewerCtrl::ClearLayerLineStyle(int layerId, bool redraw) {
    return ForwardToLayerSet(&LayerSet::ClearLayerLineStyle, layerId, redraw);
}

int CQuorvantelViewerCtrl::SetLayerFillStyle(int layerId, int fillStyle, bool redraw) {
    return ForwardToLayerSet(&LayerSet::SetLayerFillStyle, layerId, fillStyle, redraw);
}

int CQuorvantelViewerCtrl::ClearLayerFillStyle(int layerId, bool redraw) {
    return ForwardToLayerSet(&LayerSet::ClearLayerFillStyle, layerId, redraw);
}

int CQuorvantelViewerCtrl::ClearLayer(int layerId) {
    return ForwardToLayerSet(&LayerSet::ClearLayer, layerId);
}

// Any result of the layer set is dropped; this member answers nothing.
void CQuorvantelViewerCtrl::ClearAllLayers() {
    ForwardToLayerSet(&LayerSet::ClearAllLayers);
}

// Unlike ClearAllLayers, this passes on the layer set's result.
int CQuorvantelViewerCtrl::RemoveAllLayers() {
    return ForwardToLayerSet(&LayerSet::RemoveAllLayers);
}
