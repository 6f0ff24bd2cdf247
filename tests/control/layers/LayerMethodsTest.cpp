// The layer methods through automation: arrays of points in, layers and groups out.
#include "tests/support/ViewerControl.h"

#include <gtest/gtest.h>

#include <functional>

using namespace test_support;

namespace {

// The control answers this code as the method's I4 result: the invoke itself still succeeds, as
// CallI4 checks.
constexpr HRESULT InvalidInput = CQuorvantelViewerCtrl::InvalidInputParameter;

ScopedVariant Doubles(std::initializer_list<double> values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    std::copy(values.begin(), values.end(), static_cast<double*>(array->pvData));
    return ScopedVariant::Array(array);
}

// The call is expected to succeed and to answer a VT_I4. If it fails, the EXPECTs only record the
// failure, and lVal is returned anyway so the test goes on.
LONG CallI4(IDispatch* control, DISPID id, std::vector<ScopedVariant> arguments) {
    ScopedVariant result;
    EXPECT_EQ(Call(control, id, std::move(arguments), &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    return result.lVal;
}

// This returns a copy, so later calls on the control cannot change the points a test holds.
std::vector<Location> PointsOf(const QVTDrawing::LayerGroup& group) {
    return group.points;
}

} // namespace

// The first call makes layer 1 with group 0 and adds two points. The second call appends to the
// same group, so there are 3 points and the single new point sits at index 2.
TEST(LayerPoints, AFirstCallMakesTheDefaultLayerAndGroup) {
    ViewerControl viewer;
    IDispatch* d = viewer.Dispatch();
    EXPECT_EQ(CallI4(d, 34, {ScopedVariant::I4(2), Doubles({0.1, 0.2}), Doubles({1.1, 1.2})}), 0);
    EXPECT_EQ(CallI4(d, 34, {ScopedVariant::I4(1), Doubles({0.3}), Doubles({1.3})}), 0);
    const auto& layers = viewer.Control().GetLayers();
    ASSERT_EQ(layers.size(), 1u);
    const QVTDrawing::DrawingLayer& layer = layers[0];
    EXPECT_EQ(layer.layerId, 1);
    EXPECT_EQ(layer.visible, 1);
    EXPECT_EQ(layer.layerColour, 0x0000FFu);
    EXPECT_EQ(layer.fillColour, 0x0000FFu);
    EXPECT_EQ(layer.layerType, QVTDrawing::LayerLine);
    EXPECT_EQ(layer.lineWidth, 1);
    ASSERT_EQ(layer.groups.size(), 1u);
    EXPECT_EQ(layer.groups[0].groupId, 0);
    const auto points = PointsOf(layer.groups[0]);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2].x, 1.3); // longitude
    EXPECT_EQ(points[2].y, 0.3); // latitude
}

// The arrays come as references to variants holding arrays. With lengths 3 and 2, the readable
// prefix is 2 points. The count of 0x7FFFFFFF asks for far more, so the call adds 2 and answers
// InvalidInput.
TEST(LayerPoints, ShortArraysAddTheReadablePrefixAndReportTheRest) {
    ViewerControl viewer;
    IDispatch* d = viewer.Dispatch();
    ScopedVariant lats = Doubles({0.1, 0.2, 0.3});
    ScopedVariant lons = Doubles({1.1, 1.2});
    EXPECT_EQ(CallI4(d, 34,
                     {ScopedVariant::I4(0x7FFFFFFF), ScopedVariant::Ref(VT_VARIANT, &lats),
                      ScopedVariant::Ref(VT_VARIANT, &lons)}),
              InvalidInput);
    EXPECT_EQ(viewer.Control().GetStatusText(), L"ERROR: Invalid input parameter.");
    // The status text carries the error while the last error string stays empty.
    EXPECT_EQ(viewer.Control().GetLastErrorString(), L"");
    ASSERT_EQ(viewer.Control().GetLayers()[0].groups[0].points.size(), 2u);

    // No array at all: nothing readable, the default layer and group exist all the same.
    ViewerControl empty;
    ScopedVariant none;
    // Even with nothing readable and a count of 3, the call still makes the default layer and
    // group before answering InvalidInput.
    EXPECT_EQ(CallI4(empty.Dispatch(), 34, {ScopedVariant::I4(3), none, none}), InvalidInput);
    ASSERT_EQ(empty.Control().GetLayers().size(), 1u);
    EXPECT_TRUE(empty.Control().GetLayers()[0].groups[0].points.empty());

    // A single double by reference is an array of one.
    double lat = 0.5, lon = 1.5;
    // Each double taken by reference counts as one point. A count of 2 therefore adds 1 point (2
    // to 3) and answers InvalidInput.
    EXPECT_EQ(CallI4(d, 34,
                     {ScopedVariant::I4(2), ScopedVariant::Ref(VT_R8, &lat),
                      ScopedVariant::Ref(VT_R8, &lon)}),
              InvalidInput);
    EXPECT_EQ(viewer.Control().GetLayers()[0].groups[0].points.size(), 3u);

    ScopedVariant result;
    // Bytes are not read as doubles. Here the invoke itself fails with DISP_E_TYPEMISMATCH, so
    // Call is used directly, since CallI4 would expect S_OK.
    ScopedVariant bytes = ScopedVariant::Array(SafeArrayCreateVector(VT_UI1, 0, 8));
    EXPECT_EQ(Call(d, 34, {ScopedVariant::I4(1), bytes, bytes}, &result), DISP_E_TYPEMISMATCH);
}

TEST(LayerPoints, ACountOfZeroOrLessAddsNothing) {
    // Each count gets a fresh control, so the layer checks below see only this call.
    for (LONG count : {0, -4}) {
        ViewerControl viewer;
        EXPECT_EQ(
            CallI4(viewer.Dispatch(), 34, {ScopedVariant::I4(count), Doubles({1}), Doubles({2})}),
            0);
        ASSERT_EQ(viewer.Control().GetLayers().size(), 1u);
        ASSERT_EQ(viewer.Control().GetLayers()[0].groups.size(), 1u);
        EXPECT_TRUE(viewer.Control().GetLayers()[0].groups[0].points.empty());
    }
}

TEST(LayerPoints, CreatedLayersAndGroupsTakeArrays) {
    ViewerControl viewer;
    IDispatch* d = viewer.Dispatch();
    // The width is passed as I2 and the count is 4, with arrays of 3 and 4. The shorter array
    // limits the group to 3 points, and the status text reports the shortfall. The answer is still
    // the new layer id, not InvalidInput.
    const LONG layer =
        CallI4(d, 45,
               {ScopedVariant::I4(0x00FF00), ScopedVariant::I2(3), ScopedVariant::I4(4),
                Doubles({0.1, 0.2, 0.3}), Doubles({1.1, 1.2, 1.3, 1.4})});
    EXPECT_EQ(layer, 1);
    const auto& created = viewer.Control().GetLayers()[0];
    // A created layer starts hidden, unlike the default one, and its first group is 1 rather than
    // 0.
    EXPECT_EQ(created.visible, 0);
    EXPECT_EQ(created.lineWidth, 3);
    ASSERT_EQ(created.groups.size(), 1u);
    EXPECT_EQ(created.groups[0].groupId, 1);
    EXPECT_EQ(created.groups[0].points.size(), 3u);
    EXPECT_EQ(viewer.Control().GetStatusText(), L"ERROR: Invalid input parameter.");

    // This adds a group to an existing layer, so numbering goes on to 2. A count of 5 with arrays
    // of 1 and 2 stores the 1 readable point.
    const LONG group = CallI4(
        d, 46,
        {ScopedVariant::I4(layer), ScopedVariant::I4(5), Doubles({0.5}), Doubles({1.5, 1.6})});
    EXPECT_EQ(group, 2);
    EXPECT_EQ(viewer.Control().GetLayers()[0].groups[1].points.size(), 1u);
    // An unknown layer answers -1, not an HRESULT.
    EXPECT_EQ(
        CallI4(d, 46, {ScopedVariant::I4(99), ScopedVariant::I4(1), Doubles({0}), Doubles({0})}),
        -1);
    // The line method takes four R8 scalars and stores them as a new two-point group, group 3.
    EXPECT_EQ(CallI4(d, 47,
                     {ScopedVariant::I4(layer), ScopedVariant::R8(0.1), ScopedVariant::R8(0.2),
                      ScopedVariant::R8(0.3), ScopedVariant::R8(0.4)}),
              3);
    EXPECT_EQ(viewer.Control().GetLayers()[0].groups[2].points.size(), 2u);

    // Passing Bool true stores visible as 1.
    ASSERT_EQ(CallI4(d, 51, {ScopedVariant::I4(layer), ScopedVariant::Bool(true)}), 0);
    EXPECT_EQ(viewer.Control().GetLayers()[0].visible, 1);
}

TEST(Layers, TheActiveLayerStaysUntilSelected) {
    ViewerControl viewer;
    CQuorvantelViewerCtrl& c = viewer.Control();
    // The first point makes default layer 1 and makes it active. AddLayer answers 2 but does not
    // switch to it, so the next point still goes to layer 1.
    ASSERT_EQ(c.AddLayerPoint(0.1, 1.1), 0);
    const int added = c.AddLayer(0xFF0000, 2);
    EXPECT_EQ(added, 2);
    ASSERT_EQ(c.AddLayerPoint(0.2, 1.2), 0);
    EXPECT_EQ(c.GetLayers()[0].groups[0].points.size(), 2u);
    EXPECT_TRUE(c.GetLayers()[1].groups.empty());

    // Only after selecting layer 2 does a point land there, and it opens that layer's first group,
    // id 1.
    ASSERT_EQ(c.SelectLayer(added), 0);
    ASSERT_EQ(c.AddLayerPoint(0.3, 1.3), 0);
    EXPECT_EQ(c.GetLayers()[1].groups[0].groupId, 1);

    // A bad group leaves the layer selected.
    ASSERT_EQ(c.SelectLayer(1), 0);
    // Layer 1 was active before this call. Afterwards the active layer is `added`, so the layer
    // part takes effect even though the unknown group makes the call answer E_FAIL.
    EXPECT_EQ(c.SelectLayerGroup(added, 42), E_FAIL);
    EXPECT_EQ(c.GetActiveLayerId(), added);
    EXPECT_EQ(c.SelectLayer(77), E_FAIL);
}

TEST(Layers, SettersStoreTheirFieldsAndIgnoreUnknownIds) {
    ViewerControl viewer;
    CQuorvantelViewerCtrl& c = viewer.Control();
    const int id = c.AddLayer(0x123456, 1);
    // Type 5 matches no shown type and is stored as a line, while 2 is a polygon. An unknown id
    // fails here.
    EXPECT_EQ(c.SetLayerType(id, 5), 0);
    EXPECT_EQ(c.GetLayers()[0].layerType, QVTDrawing::LayerLine);
    EXPECT_EQ(c.SetLayerType(id, 2), 0);
    EXPECT_EQ(c.GetLayers()[0].layerType, QVTDrawing::LayerPolygon);
    EXPECT_EQ(c.SetLayerType(99, 0), E_FAIL);
    // Fill style n is stored as n + 1, so 0 becomes 1 and 0 is left to mean cleared.
    EXPECT_EQ(c.SetLayerFillStyle(id, 0, false), 0);
    EXPECT_EQ(c.GetLayers()[0].fillStyle, 1);
    EXPECT_EQ(c.ClearLayerFillStyle(id, false), 0);
    EXPECT_EQ(c.GetLayers()[0].fillStyle, 0);
    EXPECT_EQ(c.SetLayerLineStyle(id, 2, true), 0);
    EXPECT_EQ(c.GetLayers()[0].lineStyle, 2);
    // Unlike SetLayerType, a colour for unknown layer 99 answers 0 and leaves the colour as it
    // was.
    EXPECT_EQ(c.SetLayerColor(99, 0xFFFFFF, true), 0);
    EXPECT_EQ(c.GetLayers()[0].layerColour, 0x123456u);
    EXPECT_EQ(c.SetFillColor(id, 0x00FF00, false), 0);
    EXPECT_EQ(c.GetLayers()[0].fillColour, 0x00FF00u);
}

TEST(Layers, RemovingAndClearingKeepTheIdCounter) {
    ViewerControl viewer;
    CQuorvantelViewerCtrl& c = viewer.Control();
    const int first = c.AddLayer(0, 1);
    // The first added group of a layer is 1. An unknown layer answers -1.
    const int group = c.AddGroup(first);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(c.AddGroup(99), -1);
    EXPECT_EQ(c.RemoveLayerGroup(first, group), 0);
    EXPECT_TRUE(c.GetLayers()[0].groups.empty());
    EXPECT_EQ(c.RemoveLayerGroup(99, group), E_FAIL);
    EXPECT_EQ(c.ClearLayer(99), E_FAIL);
    // Removing the same layer twice fails the second time.
    EXPECT_EQ(c.RemoveLayer(first), 0);
    EXPECT_EQ(c.RemoveLayer(first), E_FAIL);
    c.AddLayer(0, 1);
    EXPECT_EQ(c.RemoveAllLayers(), 0);
    // Layers 1 and 2 were handed out before RemoveAllLayers. The next id is 3, so removing does
    // not reset the counter.
    EXPECT_EQ(c.AddLayer(0, 1), 3);
}

namespace {

// Each case gets a name for the trace and a body that can use both the dispatch interface and the
// control directly.
struct EdgeCase {
    const char* name;
    std::function<void(IDispatch*, CQuorvantelViewerCtrl&)> run;
};

LONG I4Call(IDispatch* d, DISPID id, std::vector<ScopedVariant> arguments) {
    return CallI4(d, id, std::move(arguments));
}

ScopedVariant I4(LONG value) {
    return ScopedVariant::I4(value);
}

// The layer methods' ids.
enum LayerId : DISPID {
    // These ids must match the control's dispatch ids. 34, 45 and 51 repeat the literals used in
    // the tests above.
    AddLayerPointsId = 34,
    AddLayerPointId = 35,
    AddLayerId = 37,
    SelectLayerId = 39,
    SelectLayerGroupId = 41,
    CreateLayerPointsId = 45,
    SetLayerColorId = 48,
    SetLayerVisibleId = 51,
    SetLayerTypeId = 52,
    SetLayerFillStyleId = 55,
    ClearLayerFillStyleId = 56,
    RemoveAllLayersId = 67,
};

const EdgeCase LayerEdgeCases[] = {
    {"the first points make layer 1, visible, red, a line of width 1, with group 0",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         // AddLayerPoint takes one latitude and one longitude as R8 scalars. The first call makes
         // the default layer, as AddLayerPoints does.
         EXPECT_EQ(I4Call(d, AddLayerPointId, {ScopedVariant::R8(0.1), ScopedVariant::R8(1.1)}), 0);
         EXPECT_EQ(I4Call(d, AddLayerPointId, {ScopedVariant::R8(0.2), ScopedVariant::R8(1.2)}), 0);
         ASSERT_EQ(c.GetLayers().size(), 1u);
         const auto& layer = c.GetLayers()[0];
         EXPECT_EQ(layer.layerId, 1);
         EXPECT_EQ(layer.visible, 1);
         EXPECT_EQ(layer.layerColour, 0x0000FFu);
         EXPECT_EQ(layer.layerType, QVTDrawing::LayerLine);
         EXPECT_EQ(layer.lineWidth, 1);
         ASSERT_EQ(layer.groups.size(), 1u);
         EXPECT_EQ(layer.groups[0].groupId, 0);
         EXPECT_EQ(layer.groups[0].points.size(), 2u);
     }},
    {"a new layer is not active until selected; then its first group is 1",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         I4Call(d, AddLayerPointId, {ScopedVariant::R8(0.1), ScopedVariant::R8(1.1)});
         // Through dispatch, AddLayer takes the colour as I4 and the width as I2, and answers the
         // new layer id.
         const LONG added = I4Call(d, AddLayerId, {I4(0x00FF00), ScopedVariant::I2(2)});
         EXPECT_EQ(added, 2);
         I4Call(d, AddLayerPointId, {ScopedVariant::R8(0.2), ScopedVariant::R8(1.2)});
         EXPECT_EQ(c.GetLayers()[0].groups[0].points.size(), 2u);
         EXPECT_TRUE(c.GetLayers()[1].groups.empty());
         EXPECT_EQ(I4Call(d, SelectLayerId, {I4(added)}), 0);
         I4Call(d, AddLayerPointId, {ScopedVariant::R8(0.3), ScopedVariant::R8(1.3)});
         ASSERT_EQ(c.GetLayers()[1].groups.size(), 1u);
         EXPECT_EQ(c.GetLayers()[1].groups[0].groupId, 1);
     }},
    {"created points stay hidden until the layer is made visible",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         // Here the count and both array lengths agree at 2, so no error is reported, unlike the
         // created layer in the earlier test.
         const LONG id = I4Call(
             d, CreateLayerPointsId,
             {I4(0xFF0000), ScopedVariant::I2(1), I4(2), Doubles({0.1, 0.2}), Doubles({1.1, 1.2})});
         EXPECT_EQ(id, 1);
         EXPECT_EQ(c.GetLayers()[0].visible, 0);
         EXPECT_EQ(c.GetLayers()[0].groups[0].points.size(), 2u);
         EXPECT_EQ(I4Call(d, SetLayerVisibleId, {I4(id), ScopedVariant::Bool(true)}), 0);
         EXPECT_EQ(c.GetLayers()[0].visible, 1);
     }},
    {"a count of 0 or less adds nothing but makes the default layer and group",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         EXPECT_EQ(I4Call(d, AddLayerPointsId, {I4(-1), Doubles({1}), Doubles({2})}), 0);
         ASSERT_EQ(c.GetLayers().size(), 1u);
         ASSERT_EQ(c.GetLayers()[0].groups.size(), 1u);
         EXPECT_TRUE(c.GetLayers()[0].groups[0].points.empty());
     }},
    {"type 5 is a line; fill style n stores n + 1, cleared 0, the largest wraps to an outline",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         const LONG id = I4Call(d, AddLayerId, {I4(0), ScopedVariant::I2(1)});
         EXPECT_EQ(I4Call(d, SetLayerTypeId, {I4(id), ScopedVariant::I2(5)}), 0);
         EXPECT_EQ(c.GetLayers()[0].layerType, QVTDrawing::LayerLine);
         EXPECT_EQ(I4Call(d, SetLayerFillStyleId, {I4(id), I4(0), ScopedVariant::Bool(false)}), 0);
         EXPECT_EQ(c.GetLayers()[0].fillStyle, 1);
         EXPECT_EQ(I4Call(d, ClearLayerFillStyleId, {I4(id), ScopedVariant::Bool(false)}), 0);
         EXPECT_EQ(c.GetLayers()[0].fillStyle, 0);
         // Storing n + 1 wraps INT_MAX past the int range, which leaves a negative value.
         EXPECT_EQ(
             I4Call(d, SetLayerFillStyleId, {I4(id), I4(0x7FFFFFFF), ScopedVariant::Bool(false)}),
             0);
         EXPECT_LT(c.GetLayers()[0].fillStyle, 0);
     }},
    {"a colour for an unknown layer answers 0 and changes nothing",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         I4Call(d, AddLayerId, {I4(0x123456), ScopedVariant::I2(1)});
         // Layer 9 does not exist, yet the call answers 0 and changes nothing.
         EXPECT_EQ(I4Call(d, SetLayerColorId, {I4(9), I4(0xFFFFFF), ScopedVariant::Bool(true)}), 0);
         EXPECT_EQ(c.GetLayers()[0].layerColour, 0x123456u);
     }},
    {"after RemoveAllLayers the ids go on from the last one",
     [](IDispatch* d, CQuorvantelViewerCtrl&) {
         I4Call(d, AddLayerId, {I4(0), ScopedVariant::I2(1)});
         I4Call(d, AddLayerId, {I4(0), ScopedVariant::I2(1)});
         EXPECT_EQ(I4Call(d, RemoveAllLayersId, {}), 0);
         // Ids 1 and 2 were used before the removal, so numbering goes on at 3.
         EXPECT_EQ(I4Call(d, AddLayerId, {I4(0), ScopedVariant::I2(1)}), 3);
     }},
    {"selecting a group that names nothing fails but leaves the layer selected",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         I4Call(d, AddLayerPointId, {ScopedVariant::R8(0.1), ScopedVariant::R8(1.1)});
         const LONG added = I4Call(d, AddLayerId, {I4(0), ScopedVariant::I2(1)});
         // Layer 1 was active from the first point. The failed group selection still makes `added`
         // the active layer.
         EXPECT_EQ(I4Call(d, SelectLayerGroupId, {I4(added), I4(42)}), E_FAIL);
         EXPECT_EQ(c.GetActiveLayerId(), added);
     }},
    {"a count of 5 with arrays of 2 adds the 2 and reports the rest",
     [](IDispatch* d, CQuorvantelViewerCtrl& c) {
         // Both arrays hold 2 while the count is 5. The 2 points are added, the answer is
         // InvalidInput and the status text reports it.
         EXPECT_EQ(I4Call(d, AddLayerPointsId, {I4(5), Doubles({0.1, 0.2}), Doubles({1.1, 1.2})}),
                   InvalidInput);
         ASSERT_EQ(c.GetLayers().size(), 1u);
         EXPECT_EQ(c.GetLayers()[0].groups[0].points.size(), 2u);
         EXPECT_EQ(c.GetStatusText(), L"ERROR: Invalid input parameter.");
         EXPECT_EQ(c.GetLastErrorString(), L"");
     }},
};

} // namespace

TEST(Layers, EdgeCases) {
    for (const EdgeCase& edge : LayerEdgeCases) {
        // The trace labels any failure inside a case with its name. A fresh control per case
        // restarts the layer and group ids.
        SCOPED_TRACE(edge.name);
        ViewerControl viewer;
        edge.run(viewer.Dispatch(), viewer.Control());
    }
}
