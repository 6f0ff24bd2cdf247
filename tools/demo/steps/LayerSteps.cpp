/*
 * Drives the control's layer members from the oblique sample: it lays a three-point line through
 * grid crossings and a four-corner polygon, styles and shows the polygon, then adds a two-point
 * path in a new group. Points become two VT_R8 arrays, with latitudes taken from y and longitudes
 * from x. Window pixels of the line's first point are read back before and after a zoom change,
 * with "?" when a read fails.
 */
#include "tools/demo/DemoSteps.h"

namespace demo {

namespace {

// Dispatch ids of the members this file calls; they are only passed on to session calls.
enum LayerMember : DISPID {
    GetImageOrientId = 19,
    GetScreenLocationId = 32,
    AddLayerPointsId = 34,
    CreateLayerPointsId = 45,
    SetLayerVisibleId = 51,
    SetLayerTypeId = 52,
    SetLayerFillStyleId = 55,
    SelectLayerId = 39,
    AddGroupId = 38,
    SelectLayerGroupId = 41,
};

// Builds a zero-based one-dimensional VT_R8 array with one element per value, written straight
// into its data, and hands it to the variant; an empty vector gives a zero-length array.
ScopedVariant Doubles(const std::vector<double>& values) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        static_cast<double*>(array->pvData)[i] = values[i];
    return ScopedVariant::Array(array);
}

// Latitude is the point's y, so a point with x 10 and y 50 adds 50 here.
ScopedVariant Latitudes(const std::vector<Location>& points) {
    std::vector<double> values;
    for (const Location& point : points)
        values.push_back(point.y);
    return Doubles(values);
}

// Longitude is the point's x, in the same order as Latitudes, so the two arrays pair up index by
// index.
ScopedVariant Longitudes(const std::vector<Location>& points) {
    std::vector<double> values;
    for (const Location& point : points)
        values.push_back(point.x);
    return Doubles(values);
}

// Any failing call or non-string result gives "?"; each wide character is cut to a char, so only
// ASCII text reads back unchanged.
std::string Text(DemoSession& session, DISPID id, std::vector<ScopedVariant> arguments) {
    ScopedVariant result;
    if (session.CallFor(id, std::move(arguments), result) != S_OK || result.vt != VT_BSTR)
        return "?";
    const std::wstring text = BstrToString(result.bstrVal);
    return std::string(text.begin(), text.end());
}

} // namespace

// Lays a red line along grid crossings and a hatched polygon on the oblique sample, then a
// path running behind the camera, which is cut at the horizon.
void LayerSteps(DemoSession& session, const DemoSamples& samples) {
    const sampleimages::GroundScene& scene = *samples.oblique.scene;
    // Clears the tool left by the step before this one (the area tool from MeasureSteps) before
    // the image is replaced.
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::None));
    session.Call(UnloadId);
    // The step passes only when Load answers 0.
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.oblique.imagePath)}) == 0);
    session.Put(ZoomfactorId, ScopedVariant::R8(1.0));

    // The line's three points follow the scene's grid crossings, so its corners land on drawn
    // features.
    const std::vector<Location> line = {scene.GridCrossing(-2, -1), scene.GridCrossing(0, 1),
                                        scene.GridCrossing(3, 1)};
    // The first argument is the point count and must match the length of both arrays, here 3.
    const LONG added =
        session.Call(AddLayerPointsId, {ScopedVariant::I4(3), Latitudes(line), Longitudes(line)});
    session.Step(added == 0);
    // A 20 by 16 scene-unit rectangle from (-15, 12) to (5, 28), with its corners listed in order
    // around it.
    const std::vector<Location> square = {scene.ToGround({-15, 12}), scene.ToGround({5, 12}),
                                          scene.ToGround({5, 28}), scene.ToGround({-15, 28})};
    // The call answers the new layer's number, which the step expects to be 2 and which the three
    // calls below use to pick the layer.
    const LONG polygon = session.Call(
        CreateLayerPointsId, {ScopedVariant::I4(0xFF0000), ScopedVariant::I2(2),
                              ScopedVariant::I4(4), Latitudes(square), Longitudes(square)});
    session.Step(polygon == 2);
    session.Call(SetLayerTypeId, {ScopedVariant::I4(polygon), ScopedVariant::I2(2)});
    session.Call(SetLayerFillStyleId,
                 {ScopedVariant::I4(polygon), ScopedVariant::I4(5), ScopedVariant::Bool(false)});
    session.Call(SetLayerVisibleId, {ScopedVariant::I4(polygon), ScopedVariant::Bool(true)});
    session.Snapshot("20-layer-laid");
    // The same first point is measured at zoom 1 and at zoom 2, so the two reports can be
    // compared.
    const Location first = line.front();
    session.Report(
        "layer line and polygon laid",
        "line starts at window pixel " +
            Text(session, GetScreenLocationId,
                 {ScopedVariant::R8(first.y), ScopedVariant::R8(first.x), ScopedVariant::I2(0)}) +
            " on the image seen from " + Text(session, GetImageOrientId, {}));

    // From the middle of the view to 3 km behind the camera: drawn down to the window's edge.
    const Location camera = samples.oblique.camera->GetCameraLocation();
    const Location behind = scene.GetCoordSys().MoveByOffsets(
        camera, LengthMeasure(LengthMetre, 40.0), LengthMeasure(LengthMetre, -3000.0));
    // Runs from scene point (8, 2) in view to the point behind the camera.
    const std::vector<Location> path = {scene.ToGround({8, 2}), behind};
    // The group number returned here is selected before the path is added and is shown in the
    // report.
    const LONG group = session.Call(AddGroupId, {ScopedVariant::I4(1)});
    session.Call(SelectLayerGroupId, {ScopedVariant::I4(1), ScopedVariant::I4(group)});
    session.Step(session.Call(AddLayerPointsId,
                              {ScopedVariant::I4(2), Latitudes(path), Longitudes(path)}) == 0);
    session.Snapshot("21-layer-cut-at-horizon");
    session.Report("layer path behind the camera",
                   "drawn up to the horizon, in group " + std::to_string(group));
    session.Put(ZoomfactorId, ScopedVariant::R8(2.0));
    session.Snapshot("22-layer-zoomed");
    session.Report(
        "layers at zoom 2",
        "line starts at window pixel " +
            Text(session, GetScreenLocationId,
                 {ScopedVariant::R8(first.y), ScopedVariant::R8(first.x), ScopedVariant::I2(0)}));
}

} // namespace demo
