// The layer methods: layers of points, lines or polygons over the image, each holding groups
// of points, with an active layer and an active group that the point methods append to.
#include "control/layers/LayerSet.h"

#include <algorithm>
#include <cstdint>

using QVTDrawing::DrawingLayer;
using QVTDrawing::LayerGroup;

namespace ViewerLayers {

namespace {

// As a COLORREF, laid out 0x00BBGGRR, this is pure red; only the layer that AddLayerPoints makes
// for an empty list gets it.
constexpr COLORREF DefaultLayerColour = 0x0000FF;

// Builds a line layer with no groups whose outline and fill share one colour and whose line and
// fill styles are 0. The caller picks where group ids start: AddLayerPoints passes 0 and AddLayer
// passes 1, so the first group is 0 in one case and 1 in the other.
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

// The new group takes the layer's next id. The counter is stepped through unsigned arithmetic, so
// INT_MAX is followed by INT_MIN instead of a signed overflow. The id comes from the local copy,
// because push_back may have moved the stored groups.
int AppendGroup(DrawingLayer& layer) {
    LayerGroup group;
    group.groupId = layer.nextGroupId;
    layer.groups.push_back(group);
    layer.nextGroupId = static_cast<int>(static_cast<unsigned>(layer.nextGroupId) + 1u);
    return group.groupId;
}

// Swapping with a fresh vector frees the storage as well, where clear() would keep the capacity
// for the next projection.
void ForgetProjections(DrawingLayer& layer) {
    for (LayerGroup& group : layer.groups) {
        std::vector<XYPair<double>>().swap(group.projectedPoints);
        std::vector<int>().swap(group.newPartIndices);
    }
}

// The cast to unsigned keeps the low 32 bits, and with C++20 the cast back to int is modular. For
// example, 2147483648 becomes -2147483648.
int Wrapped(long long value) {
    return static_cast<int>(static_cast<unsigned>(value));
}

} // namespace

// The drawing object gets the address of layers, so it always reads the live list and never needs
// telling about changes.
LayerSet::LayerSet() : drawing(std::make_shared<QVTDrawing::LayerArrayDrawingObject>(&layers)) {}

// The counter starts at 0, so the first id is 1. After the wrap it climbs through the negative
// numbers, and when it reaches -1 it is bumped to 0. For example, a counter of -2 yields 0, not
// -1, because -1 is the failure answer of AddLayer and the create methods.
int LayerSet::NextLayerId() {
    layerIdCounter = Wrapped(static_cast<long long>(layerIdCounter) + 1);
    if (layerIdCounter == -1)
        layerIdCounter = 0;
    return layerIdCounter;
}

// A linear scan; an id counts as valid only while a layer in the list carries it.
bool LayerSet::IsLayerIdValid(int layerId) const {
    return std::any_of(layers.begin(), layers.end(),
                       [&](const DrawingLayer& layer) { return layer.layerId == layerId; });
}

bool LayerSet::IsGroupIdValid(const DrawingLayer& layer, int groupId) {
    return std::any_of(layer.groups.begin(), layer.groups.end(),
                       [&](const LayerGroup& group) { return group.groupId == groupId; });
}

// The reference points into layers, so a later push_back or erase invalidates it. Each caller here
// finishes with it before the list changes, and checks the id first or makes it valid first.
DrawingLayer& LayerSet::FindLayer(int layerId) {
    for (DrawingLayer& layer : layers)
        if (layer.layerId == layerId)
            return layer;
    static DrawingLayer none;
    return none;
}

// AddLayerPoints makes activeGroupId name a group of this layer before asking, so the fallback is
// not reached there.
LayerGroup& LayerSet::FindLayerGroup(DrawingLayer& layer, int groupId) {
    for (LayerGroup& group : layer.groups)
        if (group.groupId == groupId)
            return group;
    static LayerGroup none;
    return none;
}

// Each group's storage is released, not only emptied.
void LayerSet::ClearProjections() {
    for (DrawingLayer& layer : layers)
        ForgetProjections(layer);
}

// Lets the create methods reuse AddLayerPoints, which appends wherever the active ids point, and
// then leaves the caller's selection as it was.
template <class Call> void LayerSet::WithActive(int layerId, int groupId, Call call) {
    const int rememberedLayer = activeLayerId;
    const int rememberedGroup = activeGroupId;
    activeLayerId = layerId;
    activeGroupId = groupId;
    call();
    activeLayerId = rememberedLayer;
    activeGroupId = rememberedGroup;
}

// An exception answers E_FAIL: the result is the container's report.
int LayerSet::AddLayerPoints(LayerHost& host, int count, std::span<const double> latitudes,
                             std::span<const double> longitudes) {
    // Stays 0 (S_OK) unless the host reports unreadable arguments.
    int result = 0;
    try {
        if (layers.empty()) {
            // An empty list gets a visible red layer of width 1 whose groups number from 0. It
            // becomes active, and a redraw is asked for because something visible appeared.
            layers.push_back(NewLayer(NextLayerId(), true, 0, DefaultLayerColour, 1));
            activeLayerId = layers.back().layerId;
            host.Redraw();
        } else if (!IsLayerIdValid(activeLayerId)) {
            // The active layer may have been removed since it was selected; the last layer in the
            // list takes its place.
            activeLayerId = layers.back().layerId;
        }
        DrawingLayer& layer = FindLayer(activeLayerId);
        // A layer without groups gets one, and it becomes active. A stale group id falls back to
        // the layer's last group. A group id that happens to exist in this layer is kept, even if
        // it was chosen for another layer.
        if (layer.groups.empty())
            activeGroupId = AppendGroup(layer);
        else if (!IsGroupIdValid(layer, activeGroupId))
            activeGroupId = layer.groups.back().groupId;
        LayerGroup& group = FindLayerGroup(layer, activeGroupId);

        // Past the shorter array nothing more can be read: those elements are reported once.
        const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
        // For example, count 5 with 3 latitudes and 4 longitudes reads 3 pairs, and since 5 > 3
        // the host is told. A negative count reads nothing and reports nothing.
        const std::size_t readable = std::min({wanted, latitudes.size(), longitudes.size()});
        for (std::size_t i = 0; i < readable; ++i)
            group.points.emplace_back(longitudes[i], latitudes[i]);
        if (wanted > readable)
            result = host.RejectUnreadableArguments();
        // Runs even when no point was read, so the layer is presented as it now stands.
        DrawAtOnce(host, layer);
    } catch (...) {
        // Points appended before the throw stay in the group.
        return E_FAIL;
    }
    return result;
}

// Over the last rendering, which shows the image; while a redraw is pending, the next paint
// draws the layer with everything else.
void LayerSet::DrawAtOnce(LayerHost& host, const DrawingLayer& layer) const {
    // Only the exact Visible value counts; any other nonzero flag value is not drawn here.
    if (layer.visible != DrawingLayer::Visible)
        return;
    // The host addresses layers by position, so the index is found by address. A layer outside the
    // list, such as the shared fallback of FindLayer, is not drawn.
    const auto found = std::find_if(layers.begin(), layers.end(),
                                    [&](const DrawingLayer& each) { return &each == &layer; });
    if (found != layers.end())
        host.DrawLayerAtOnce(static_cast<int>(found - layers.begin()));
}

int LayerSet::AddLayerPoint(LayerHost& host, double latitude, double longitude) {
    // The spans of one element cover the parameters themselves, which live until the call returns.
    return AddLayerPoints(host, 1, std::span<const double>(&latitude, 1),
                          std::span<const double>(&longitude, 1));
}

int LayerSet::AddLayerLine(LayerHost& host, double latitude1, double longitude1, double latitude2,
                           double longitude2) {
    // A negative answer is a failure HRESULT such as E_FAIL. The second point is tried only after
    // the first succeeds, and both land in the same active group.
    const int first = AddLayerPoint(host, latitude1, longitude1);
    if (first < 0)
        return first;
    return AddLayerPoint(host, latitude2, longitude2);
}

// A layer that cannot be appended answers -1: the result is the container's report.
int LayerSet::AddLayer(int colour, short lineWidth) {
    // The new layer starts hidden with group ids from 1 and no group. It is not selected and no
    // redraw is asked for, since nothing visible changed.
    try {
        layers.push_back(NewLayer(NextLayerId(), false, 1, static_cast<COLORREF>(colour),
                                  static_cast<int>(lineWidth)));
        return layers.back().layerId;
    } catch (...) {
        return -1;
    }
}

// The group goes to the named layer and is not selected.
int LayerSet::AddGroup(int layerId) {
    if (!IsLayerIdValid(layerId))
        return -1;
    return AppendGroup(FindLayer(layerId));
}

// activeGroupId is left as it is. The next AddLayerPoints keeps it only if this layer has a group
// with that id, and otherwise falls back to the last group.
int LayerSet::SelectLayer(int layerId) {
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    activeLayerId = layerId;
    return 0;
}

// The group must belong to the active layer; a stale active layer fails too.
int LayerSet::SelectGroup(int groupId) {
    if (!IsLayerIdValid(activeLayerId) || !IsGroupIdValid(FindLayer(activeLayerId), groupId))
        return E_FAIL;
    activeGroupId = groupId;
    return 0;
}

int LayerSet::SelectLayerGroup(int layerId, int groupId) {
    // When the group is not found, the layer stays selected and E_FAIL is returned.
    const int selected = SelectLayer(layerId);
    if (selected < 0)
        return selected;
    return SelectGroup(groupId);
}

int LayerSet::RemoveLayer(LayerHost& host, int layerId) {
    // Only the first layer with the id is removed. If it was the active one, AddLayerPoints later
    // falls back to the last layer.
    auto found = std::find_if(layers.begin(), layers.end(),
                              [&](const DrawingLayer& layer) { return layer.layerId == layerId; });
    if (found == layers.end())
        return E_FAIL;
    layers.erase(found);
    host.Redraw();
    return 0;
}

// Looks only in the active layer, so a group id from another layer fails.
int LayerSet::RemoveGroup(LayerHost& host, int groupId) {
    if (!IsLayerIdValid(activeLayerId))
        return E_FAIL;
    DrawingLayer& layer = FindLayer(activeLayerId);
    auto found = std::find_if(layer.groups.begin(), layer.groups.end(),
                              [&](const LayerGroup& group) { return group.groupId == groupId; });
    if (found == layer.groups.end())
        return E_FAIL;
    layer.groups.erase(found);
    host.Redraw();
    return 0;
}

int LayerSet::RemoveLayerGroup(LayerHost& host, int layerId, int groupId) {
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    // The layer is made active just for the RemoveGroup call, then the previous one is restored.
    const int remembered = activeLayerId;
    activeLayerId = layerId;
    const int result = RemoveGroup(host, groupId);
    activeLayerId = remembered;
    // Runs whether or not the group was found; on success RemoveGroup has already asked once.
    host.Redraw();
    return result;
}

// The points go to a new group of the new layer, whose result is not the answer; the group
// stays the active one.
int LayerSet::CreateLayerPoints(LayerHost& host, int colour, short lineWidth, int count,
                                std::span<const double> latitudes,
                                std::span<const double> longitudes) {
    // AddLayer leaves the layer hidden and the list non-empty, so the AddLayerPoints below neither
    // redraws nor draws at once. The points stay unseen until the layer is made visible.
    const int id = AddLayer(colour, lineWidth);
    if (id == -1)
        return -1;
    const int rememberedLayer = activeLayerId;
    activeLayerId = id;
    (void)AddLayerPoints(host, count, latitudes, longitudes); // the answer is the layer's id
    // Only the layer id is restored. activeGroupId still names group 1 of the new layer, which the
    // previous layer keeps using only if it also has a group 1.
    activeLayerId = rememberedLayer;
    return id;
}

int LayerSet::CreateGroupPoints(LayerHost& host, int layerId, int count,
                                std::span<const double> latitudes,
                                std::span<const double> longitudes) {
    if (!IsLayerIdValid(layerId))
        return -1;
    // The new group exists but holds no points yet; the points come next under WithActive.
    const int groupId = AddGroup(layerId);
    if (groupId == -1)
        return -1;
    // With the new layer and group active the points land there, and the caller's selection
    // returns afterwards.
    WithActive(layerId, groupId, [&] {
        (void)AddLayerPoints(host, count, latitudes, longitudes); // the answer is the group's id
    });
    return groupId;
}

int LayerSet::CreateGroupLine(LayerHost& host, int layerId, double latitude1, double longitude1,
                              double latitude2, double longitude2) {
    // The first point makes and fills the group; the second point is appended to the same group
    // below.
    const int groupId = CreateGroupPoints(host, layerId, 1, std::span<const double>(&latitude1, 1),
                                          std::span<const double>(&longitude1, 1));
    if (groupId == -1)
        return -1;
    WithActive(layerId, groupId, [&] {
        (void)AddLayerPoint(host, latitude2, longitude2); // the answer is the group's id
    });
    return groupId;
}

// An exception answers E_FAIL: the result is the container's report.
template <class Change>
int LayerSet::ChangeLayer(LayerHost& host, int layerId, bool redraw, Change change) {
    try {
        // An unknown layer answers 0 and changes nothing.
        if (!IsLayerIdValid(layerId))
            return 0;
        change(FindLayer(layerId));
        // The change is kept even when no redraw is asked for, and shows at the next paint.
        if (redraw)
            host.Redraw();
        return 0;
    } catch (...) {
        return E_FAIL;
    }
}

int LayerSet::SetLayerColor(LayerHost& host, int layerId, int colour, bool redraw) {
    return ChangeLayer(host, layerId, redraw, [&](DrawingLayer& layer) {
        // The int's bits are taken as they are as a COLORREF.
        layer.layerColour = static_cast<COLORREF>(colour);
    });
}

int LayerSet::SetFillColor(LayerHost& host, int layerId, int colour, bool redraw) {
    return ChangeLayer(host, layerId, redraw, [&](DrawingLayer& layer) {
        layer.fillColour = static_cast<COLORREF>(colour);
    });
}

int LayerSet::SetLayerLineWidth(LayerHost& host, int layerId, short lineWidth, bool redraw) {
    return ChangeLayer(host, layerId, redraw,
                       [&](DrawingLayer& layer) { layer.lineWidth = lineWidth; });
}

// Redraws only when the stored value changes.
int LayerSet::SetLayerVisible(LayerHost& host, int layerId, bool visible) {
    const std::uint8_t wanted = visible ? DrawingLayer::Visible : 0;
    // Worked out before the change, so the comparison sees the old value. For example, a layer
    // that is already visible with visible true gives no redraw, and an unknown layer gives false.
    const bool changes = IsLayerIdValid(layerId) && FindLayer(layerId).visible != wanted;
    return ChangeLayer(host, layerId, changes,
                       [&](DrawingLayer& layer) { layer.visible = wanted; });
}

int LayerSet::SetLayerType(LayerHost& host, int layerId, short type) {
    // Unlike the other setters, an unknown layer answers E_FAIL here.
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    // Any type other than points or polygon is stored as a line; for example, 7 becomes LayerLine.
    const int stored = type == QVTDrawing::LayerPoints    ? QVTDrawing::LayerPoints
                       : type == QVTDrawing::LayerPolygon ? QVTDrawing::LayerPolygon
                                                          : QVTDrawing::LayerLine;
    // The cached image points were made for the old type: points alone, or a path cut at the
    // horizon.
    return ChangeLayer(host, layerId, false, [&](DrawingLayer& layer) {
        // The projections are dropped only when the type really changes. The false passed above
        // means no redraw is asked for.
        if (layer.layerType != stored)
            ForgetProjections(layer);
        layer.layerType = stored;
    });
}

int LayerSet::SetLayerLineStyle(LayerHost& host, int layerId, int lineStyle, bool redraw) {
    return ChangeLayer(host, layerId, redraw,
                       [&](DrawingLayer& layer) { layer.lineStyle = lineStyle; });
}

int LayerSet::ClearLayerLineStyle(LayerHost& host, int layerId, bool redraw) {
    // Back to 0, the value NewLayer starts with.
    return ChangeLayer(host, layerId, redraw, [](DrawingLayer& layer) { layer.lineStyle = 0; });
}

// Stored as the hatch style + 1; 0 is the solid brush.
int LayerSet::SetLayerFillStyle(LayerHost& host, int layerId, int fillStyle, bool redraw) {
    return ChangeLayer(host, layerId, redraw, [&](DrawingLayer& layer) {
        // For example, -1 is stored as 0, the solid brush, and INT_MAX wraps to INT_MIN.
        layer.fillStyle = Wrapped(static_cast<long long>(fillStyle) + 1);
    });
}

int LayerSet::ClearLayerFillStyle(LayerHost& host, int layerId, bool redraw) {
    return ChangeLayer(host, layerId, redraw, [](DrawingLayer& layer) { layer.fillStyle = 0; });
}

int LayerSet::ClearLayer(LayerHost& host, int layerId) {
    if (!IsLayerIdValid(layerId))
        return E_FAIL;
    // The layer keeps its id and its nextGroupId, so later groups continue the numbering.
    FindLayer(layerId).groups.clear();
    host.Redraw();
    return 0;
}

void LayerSet::ClearAllLayers(LayerHost& host) {
    // A redraw is asked for only if some layer actually lost groups.
    bool hadGroups = false;
    for (DrawingLayer& layer : layers) {
        hadGroups = hadGroups || !layer.groups.empty();
        layer.groups.clear();
    }
    if (hadGroups)
        host.Redraw();
}

int LayerSet::RemoveAllLayers(LayerHost& host) {
    // layerIdCounter is not reset, so new ids continue after the old ones. The active ids go
    // stale, and the next AddLayerPoints makes a fresh layer.
    layers.clear();
    host.Redraw();
    return 0;
}

} // namespace ViewerLayers
