// The layer methods: layers of points, lines or polygons over the image, each holding groups
// of points, with an active layer and an active group that the point methods append to.
#include "control/object/QuorvantelViewerCtrl.h"

#include "control/resources/Resources.h"

#include <algorithm>

using QVTDrawing::DrawingLayer;
using QVTDrawing::LayerGroup;

namespace {

constexpr COLORREF DefaultLayerColour = 0x0000FF;

// Every new layer starts as a line layer with its fill colour equal to its line colour and both
// styles 0; only the id, visibility, first group id, colour and width differ between callers.
DrawingLayer NewLayer(int id, bool visible, int nextGroupId, COLORREF colour, int lineWidth) {
    DrawingLayer layer;
    layer.visible = visible ? DrawingLayer::Visible : 0;
    layer.layerId = id;
    layer.nextGroupId = nextGroupId;
    layer.layerType = QVTDrawing::LayerLine;
    layer.layerColour = colour;
    layer.fillColour = colour;
    layer.lineWidth = lineWidth;
    layer.lineStyle = 0;
    layer.fillStyle = 0;
    return layer;
}

int AppendGroup(DrawingLayer& layer) {
    LayerGroup group;
    group.groupId = layer.nextGroupId;
    layer.groups.push_back(group);
    // The increment goes through unsigned so that INT_MAX wraps to INT_MIN instead of overflowing
    // a signed int.
    layer.nextGroupId = static_cast<int>(static_cast<unsigned>(layer.nextGroupId) + 1u);
    return group.groupId;
}

void ForgetProjections(DrawingLayer& layer) {
    for (LayerGroup& group : layer.groups) {
        // Swapping with empty vectors frees the capacity as well as the elements, which a clear
        // would keep.
        std::vector<XYPair<double>>().swap(group.projectedPoints);
        std::vector<int>().swap(group.newPartIndices);
    }
}

int Wrapped(long long value) {
    // Keeps the low 32 bits: INT_MAX + 1 becomes INT_MIN, and -1 + 1 becomes 0.
    return static_cast<int>(static_cast<unsigned>(value));
}

} // namespace

// Ids run 1, 2, ...; -1 is never handed out.
int CQuorvantelViewerCtrl::NextLayerId() {
    layerIdCounter = Wrapped(static_cast<long long>(layerIdCounter) + 1);
    // -1 is what AddLayer and CreateLayerPoints answer on failure, so a counter reaching -1 (from
    // -2) skips to 0.
    if (layerIdCounter == -1)
        layerIdCounter = 0;
    return layerIdCounter;
}

bool CQuorvantelViewerCtrl::IsLayerIdValid(int layerId) const {
    return std::any_of(layers.begin(), layers.end(),
                       [&](const DrawingLayer& layer) { return layer.layerId == layerId; });
}

bool CQuorvantelViewerCtrl::IsGroupIdValid(const DrawingLayer& layer, int groupId) const {
    return std::any_of(layer.groups.begin(), layer.groups.end(),
                       [&](const LayerGroup& group) { return group.groupId == groupId; });
}

DrawingLayer& CQuorvantelViewerCtrl::FindLayer(int layerId) {
    for (DrawingLayer& layer : layers)
        if (layer.layerId == layerId)
            return layer;
    // An unknown id yields one static empty layer shared by all such calls; every caller in this
    // file checks the id first.
    static DrawingLayer none;
    return none;
}

LayerGroup& CQuorvantelViewerCtrl::FindLayerGroup(DrawingLayer& layer, int groupId) {
    for (LayerGroup& group : layer.groups)
        if (group.groupId == groupId)
            return group;
    static LayerGroup none;
    return none;
}

void CQuorvantelViewerCtrl::ClearLayerProjections() {
    for (DrawingLayer& layer : layers)
        ForgetProjections(layer);
}

// Ensures that a layer and a group exist and are active, then appends the points to that group.
// The layer made here is visible and starts its groups at 0, while AddLayer's layers are hidden
// and start at 1.
int CQuorvantelViewerCtrl::AddLayerPoints(int count, std::span<const double> latitudes,
                                          std::span<const double> longitudes) {
    int result = 0;
    try {
        if (layers.empty()) {
            layers.push_back(NewLayer(NextLayerId(), true, 0, DefaultLayerColour, 1));
            activeLayerId = layers.back().layerId;
            RedrawControl();
        } else if (!IsLayerIdValid(activeLayerId)) {
            // An active layer that was removed falls back to the last layer; the group falls back
            // to the last group of that layer the same way.
            activeLayerId = layers.back().layerId;
        }
        DrawingLayer& layer = FindLayer(activeLayerId);
        if (layer.groups.empty())
            activeGroupId = AppendGroup(layer);
        else if (!IsGroupIdValid(layer, activeGroupId))
            activeGroupId = layer.groups.back().groupId;
        LayerGroup& group = FindLayerGroup(layer, activeGroupId);

        // Past the shorter array nothing more can be read: those elements are reported once.
        const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        // With count 5, 3 latitudes and 4 longitudes, 3 points are appended and
        // InvalidInputParameter is answered; a count of 0 or below appends nothing and reports
        // nothing.
        const std::size_t readable = std::min({wanted, latitudes.size(), longitudes.size()});
        for (std::size_t i = 0; i < readable; ++i)
            group.points.emplace_back(longitudes[i], latitudes[i]);
        if (wanted > readable) {
            SetStatusText(ControlResources::IDS_ERROR_INVALID_PARAMETER);
            result = InvalidInputParameter;
        }
        // The points read before a shortfall are kept and drawn.
        DrawLayerAtOnce(layer);
    } catch (...) {
        // Points appended before an exception stay in the group.
        return E_FAIL;
    }
    return result;
}

// Over the last rendering, which shows the image; while a redraw is pending, the next paint
// draws the layer with everything else.
void CQuorvantelViewerCtrl::DrawLayerAtOnce(const DrawingLayer& layer) {
    if (!layerDrawing || layer.visible != DrawingLayer::Visible || !IsShowingImage() ||
        !painter.HoldsRendering())
        return;
    CatchUpBackBuffer();
    // DrawLayer takes the layer's index, so the layer is found by its address; a layer not in the
    // list is not drawn.
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const DrawingLayer& each) { return &each == &layer; });
    if (found == layers.end())
        return;
    const RECT client = ClientRectangle();
    const QVTDrawing::ViewRectangle box(XYPair<int>(client.left, client.top),
                                        XYPair<int>(client.right, client.bottom));
    layerDrawing->DrawLayer(&canvas, box, static_cast<int>(found - layers.begin()));
    PresentToWindow(true);
}

int CQuorvantelViewerCtrl::AddLayerPoint(double latitude, double longitude) {
    return AddLayerPoints(1, std::span<const double>(&latitude, 1),
                          std::span<const double>(&longitude, 1));
}

int CQuorvantelViewerCtrl::AddLayerLine(double latitude1, double longitude1, double latitude2,
                                        double longitude2) {
    // Both points go to the active group, not to a new one; a negative answer for the first point
    // stops before the second.
    const int first = AddLayerPoint(latitude1, longitude1);
    if (first < 0)
        return first;
    return AddLayerPoint(latitude2, longitude2);
}

int CQuorvantelViewerCtrl::AddLayer(int colour, short lineWidth) {
    try {
        // The new layer is hidden and not made active, so nothing needs redrawing.
        layers.push_back(NewLayer(NextLayerId(), false, 1, static_cast<COLORREF>(colour),
                                  static_cast<int>(lineWidth)));
        return layers.back().layerId;
    } catch (...) {
        return -1;
    }
}

int CQuorvantelViewerCtrl::AddGroup(int layerId) {
    if (!IsLayerIdValid(layerId))
        return -1;
    // The new group is not made active.
    return AppendGroup(FindLayer(layerId));
}

int CQuorvantelViewerCtrl::SelectLayer(int layerId) {
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    activeLayerId = layerId;
    return 0;
}

int CQuorvantelViewerCtrl::SelectGroup(int groupId) {
    if (!IsLayerIdValid(activeLayerId) || !IsGroupIdValid(FindLayer(activeLayerId), groupId))
        return E_FAIL;
    activeGroupId = groupId;
    return 0;
}

int CQuorvantelViewerCtrl::SelectLayerGroup(int layerId, int groupId) {
    // When the layer is found but the group is not, the new layer stays selected and E_FAIL is
    // answered.
    const int selected = SelectLayer(layerId);
    if (selected < 0)
        return selected;
    return SelectGroup(groupId);
}

int CQuorvantelViewerCtrl::RemoveLayer(int layerId) {
    auto found = std::find_if(layers.begin(), layers.end(),
                              [&](const DrawingLayer& layer) { return layer.layerId == layerId; });
    if (found == layers.end())
        return E_FAIL;
    layers.erase(found);
    RedrawControl();
    return 0;
}

int CQuorvantelViewerCtrl::RemoveGroup(int groupId) {
    if (!IsLayerIdValid(activeLayerId))
        return E_FAIL;
    DrawingLayer& layer = FindLayer(activeLayerId);
    auto found = std::find_if(layer.groups.begin(), layer.groups.end(),
                              [&](const LayerGroup& group) { return group.groupId == groupId; });
    if (found == layer.groups.end())
        return E_FAIL;
    layer.groups.erase(found);
    RedrawControl();
    return 0;
}

int CQuorvantelViewerCtrl::RemoveLayerGroup(int layerId, int groupId) {
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    const int remembered = activeLayerId;
    // RemoveGroup works on the active layer, so the active layer is switched for the call and then
    // restored; the control is redrawn even when the group was not found.
    activeLayerId = layerId;
    const int result = RemoveGroup(groupId);
    activeLayerId = remembered;
    RedrawControl();
    return result;
}

int CQuorvantelViewerCtrl::CreateLayerPoints(int colour, short lineWidth, int count,
                                             std::span<const double> latitudes,
                                             std::span<const double> longitudes) {
    // The new layer is hidden, so AddLayerPoints appends but does not draw; its failures are not
    // passed on and the id is answered.
    const int id = AddLayer(colour, lineWidth);
    if (id == -1)
        return -1;
    const int rememberedLayer = activeLayerId;
    // Cannot fail: the id was just added.
    SelectLayer(id);
    AddLayerPoints(count, latitudes, longitudes);
    // Only the layer is restored: the active group stays at the group AddLayerPoints made (id 1).
    activeLayerId = rememberedLayer;
    return id;
}

int CQuorvantelViewerCtrl::CreateGroupPoints(int layerId, int count,
                                             std::span<const double> latitudes,
                                             std::span<const double> longitudes) {
    if (!IsLayerIdValid(layerId))
        return -1;
    const int groupId = AddGroup(layerId);
    if (groupId == -1)
        return -1;
    const int rememberedLayer = activeLayerId;
    const int rememberedGroup = activeGroupId;
    activeLayerId = layerId;
    // The new group is made active so that AddLayerPoints appends to it rather than to whatever
    // group was active before; both selections are restored afterwards.
    activeGroupId = groupId;
    AddLayerPoints(count, latitudes, longitudes);
    activeLayerId = rememberedLayer;
    activeGroupId = rememberedGroup;
    return groupId;
}

int CQuorvantelViewerCtrl::CreateGroupLine(int layerId, double latitude1, double longitude1,
                                           double latitude2, double longitude2) {
    const int groupId = CreateGroupPoints(layerId, 1, std::span<const double>(&latitude1, 1),
                                          std::span<const double>(&longitude1, 1));
    if (groupId == -1)
        return -1;
    const int rememberedLayer = activeLayerId;
    const int rememberedGroup = activeGroupId;
    activeLayerId = layerId;
    activeGroupId = groupId;
    // The group from CreateGroupPoints is selected again, because CreateGroupPoints restored the
    // earlier selection.
    AddLayerPoint(latitude2, longitude2);
    activeLayerId = rememberedLayer;
    activeGroupId = rememberedGroup;
    return groupId;
}

template <class Change>
int CQuorvantelViewerCtrl::ChangeLayer(int layerId, bool redraw, Change change) {
    try {
        if (!IsLayerIdValid(layerId))
            return 0;
        change(FindLayer(layerId));
        if (redraw)
            RedrawControl();
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}

int CQuorvantelViewerCtrl::SetLayerColor(int layerId, int colour, bool redraw) {
    return ChangeLayer(layerId, redraw, [&](DrawingLayer& layer) {
        layer.layerColour = static_cast<COLORREF>(colour);
    });
}

int CQuorvantelViewerCtrl::SetFillColor(int layerId, int colour, bool redraw) {
    return ChangeLayer(layerId, redraw, [&](DrawingLayer& layer) {
        layer.fillColour = static_cast<COLORREF>(colour);
    });
}

int CQuorvantelViewerCtrl::SetLayerLineWidth(int layerId, short lineWidth, bool redraw) {
    return ChangeLayer(layerId, redraw, [&](DrawingLayer& layer) { layer.lineWidth = lineWidth; });
}

// Redraws only when the stored value changes.
int CQuorvantelViewerCtrl::SetLayerVisible(int layerId, bool visible) {
    const std::uint8_t wanted = visible ? DrawingLayer::Visible : 0;
    // Compared against the stored flag, so setting the current visibility again causes no redraw.
    const bool changes = IsLayerIdValid(layerId) && FindLayer(layerId).visible != wanted;
    return ChangeLayer(layerId, changes, [&](DrawingLayer& layer) { layer.visible = wanted; });
}

int CQuorvantelViewerCtrl::SetLayerType(int layerId, short type) {
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    // Any type other than points or polygon is stored as a line layer.
    const int stored = type == QVTDrawing::LayerPoints    ? QVTDrawing::LayerPoints
                       : type == QVTDrawing::LayerPolygon ? QVTDrawing::LayerPolygon
                                                          : QVTDrawing::LayerLine;
    // The cached image points were made for the old type: points alone, or a path cut at the
    // horizon.
    return ChangeLayer(layerId, false, [&](DrawingLayer& layer) {
        // The projections are dropped only on a real change of type; setting the same type keeps
        // them.
        if (layer.layerType != stored)
            ForgetProjections(layer);
        layer.layerType = stored;
    });
}

int CQuorvantelViewerCtrl::SetLayerLineStyle(int layerId, int lineStyle, bool redraw) {
    return ChangeLayer(layerId, redraw, [&](DrawingLayer& layer) { layer.lineStyle = lineStyle; });
}

int CQuorvantelViewerCtrl::ClearLayerLineStyle(int layerId, bool redraw) {
    return ChangeLayer(layerId, redraw, [](DrawingLayer& layer) { layer.lineStyle = 0; });
}

// Stored as the hatch style + 1; 0 is the solid brush.
int CQuorvantelViewerCtrl::SetLayerFillStyle(int layerId, int fillStyle, bool redraw) {
    return ChangeLayer(layerId, redraw, [&](DrawingLayer& layer) {
        // fillStyle 2 is stored as 3, and -1 as 0, the solid brush; INT_MAX wraps to INT_MIN.
        layer.fillStyle = Wrapped(static_cast<long long>(fillStyle) + 1);
    });
}

int CQuorvantelViewerCtrl::ClearLayerFillStyle(int layerId, bool redraw) {
    return ChangeLayer(layerId, redraw, [](DrawingLayer& layer) { layer.fillStyle = 0; });
}

int CQuorvantelViewerCtrl::ClearLayer(int layerId) {
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    // The layer keeps its next group id, so groups added later continue the old numbering.
    FindLayer(layerId).groups.clear();
    RedrawControl();
    return 0;
}

void CQuorvantelViewerCtrl::ClearAllLayers() {
    bool hadGroups = false;
    for (DrawingLayer& layer : layers) {
        // Redraws only when some layer actually held groups.
        hadGroups = hadGroups || !layer.groups.empty();
        layer.groups.clear();
    }
    if (hadGroups)
        RedrawControl();
}

int CQuorvantelViewerCtrl::RemoveAllLayers() {
    // The layer id counter is not reset, so layers made afterwards get new ids.
    layers.clear();
    RedrawControl();
    return 0;
}
