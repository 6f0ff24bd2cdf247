/*
 * Drives the height, bearing, zoom and pan tools with mouse input through the headless host and
 * reads each result from the last event of its kind. For height, the window points of a box's foot
 * and top come from the camera model, so the drag lands on the box in the image. Press moves the
 * host clock ahead before every new press, so no press joins the one before it. ToolSteps runs the
 * three groups in order; the zoom and pan group loads nothing and uses the ortho image left by the
 * bearing group.
 */
#include "tools/demo/DemoSteps.h"

#include "platform/window.h"

#include <cmath>
#include <string>

namespace demo {

namespace {

// The tallest box of the scene and the middle of its south wall, which the oblique camera
// (looking north) sees.
constexpr std::size_t TallBox = 1;

// A press of its own: no double-click with the press before.
void Press(headless::HeadlessHost& host, POINT point, WPARAM modifiers = 0) {
    // Moves the host clock ahead by 1000 before pressing.
    host.Advance(1000);
    host.MouseDown(point, modifiers);
}

// The window point of a ground point at an elevation, with the view centred on the centre
// point at the zoom.
POINT WindowPoint(HWND window, const sampleimages::SampleResult& sample, const Location& centre,
                  const Location& point, double elevation, double zoom) {
    // Client-area size; its centre stands for the view's centre.
    RECT client{};
    GetClientRect(window, &client);
    // The centre is projected at elevation 0. Each result is the client centre plus the zoomed
    // pixel offset from it: with a 480 by 360 client, centre pixel (600, 450), point pixel (600,
    // 380) and zoom 1, the answer is (240, 110).
    const XYPair<double> middle = sample.camera->GroundToPixelAtElevation(centre, 0.0);
    const XYPair<double> pixel = sample.camera->GroundToPixelAtElevation(point, elevation);
    return POINT{static_cast<LONG>(std::lround(client.right / 2.0 + (pixel.x - middle.x) * zoom)),
                 static_cast<LONG>(std::lround(client.bottom / 2.0 + (pixel.y - middle.y) * zoom))};
}

void HeightSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    session.Call(UnloadId);
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.oblique.imagePath)}) == 0);
    const sampleimages::GroundScene& scene = *samples.oblique.scene;
    // at throws when the scene holds fewer than two boxes.
    const sampleimages::SceneBox& box = scene.GetBoxes().at(TallBox);
    // Foot in the middle of the box's south wall: x halfway between west and east, y on the south
    // edge.
    const Location foot = scene.ToGround({(box.west + box.east) / 2.0, box.south});
    constexpr double Zoom = 1.0;
    session.Put(ZoomfactorId, ScopedVariant::R8(Zoom));
    // Setting the crosshair on the foot and viewing it centres the view on the foot, which
    // WindowPoint takes for granted.
    session.Call(DoSetCrosshairLocationId, {ScopedVariant::R8(foot.y), ScopedVariant::R8(foot.x)});
    session.Call(ViewCrosshairId);
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Height));
    // The same ground point at elevation 0 and at the box's height gives the wall's bottom and top
    // in the window.
    const POINT bottom = WindowPoint(host.Child(), samples.oblique, foot, foot, 0.0, Zoom);
    const POINT top = WindowPoint(host.Child(), samples.oblique, foot, foot, box.height, Zoom);
    Press(host, bottom);
    // A halfway move with integer division, before the move to the top.
    host.MouseMove({(bottom.x + top.x) / 2, (bottom.y + top.y) / 2});
    host.MouseMove(top);
    session.Snapshot("30-height-dragging");
    host.MouseUp(top);
    session.Snapshot("31-height-measured");
    session.Report("height of a " + std::to_string(static_cast<int>(box.height)) + " m box",
                   Measured(session.LastEvent("Height"), 2, "m"));
}

void BearingSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    session.Call(UnloadId);
    // The bearing group loads the ortho sample, which the zoom and pan group goes on using.
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.ortho.imagePath)}) == 0);
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Bearing));
    // Due east, then south-east.
    Press(host, {80, 170});
    host.MouseMove({220, 170});
    host.MouseMove({380, 170});
    session.Snapshot("32-bearing-dragging");
    host.MouseUp({380, 170});
    session.Snapshot("33-bearing-east-measured");
    session.Report("bearing, dragged due east",
                   Measured(session.LastEvent("Bearing"), 2, "degrees"));
    // Equal steps in x and y, 220 each, from (80, 80) to (300, 300).
    Press(host, {80, 80});
    host.MouseMove({300, 300});
    host.MouseUp({300, 300});
    session.Report("bearing, dragged south-east",
                   Measured(session.LastEvent("Bearing"), 2, "degrees"));
    // Ctrl freezes the line east as the reference; the angle to the line north follows.
    Press(host, {220, 250});
    host.MouseMove({380, 250});
    host.MouseMove({380, 250}, MK_CONTROL);
    host.MouseMove({220, 60});
    host.MouseUp({220, 60});
    session.Snapshot("34-bearing-angle-measured");
    session.Report("angle, east line to north line",
                   Measured(session.LastEvent("Bearing"), 2, "degrees"));
}

void ZoomAndPanSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    // Relies on the ortho image that BearingSteps loaded.
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Zoom));
    Press(host, {120, 100});
    host.MouseMove({200, 160});
    host.MouseMove({280, 200});
    session.Snapshot("35-zoom-box-dragging");
    host.MouseUp({280, 200});
    session.Snapshot("36-zoomed-to-the-box");
    session.Report("zoom to a dragged box", "zoom " + Measured(session.LastEvent("Zoom"), 3, "x"));
    // Moves the clock ahead so the click is not joined to the box drag's release.
    host.Advance(1000);
    host.Click({230, 170}, MK_SHIFT);
    session.Snapshot("37-zoom-click-with-shift");
    session.Report("zoom click with Shift",
                   "zoom " + Measured(session.LastEvent("Zoom"), 3, "x") + " (halved)");
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Pan));
    const Location centre = samples.ortho.scene->ToGround({5.0, 5.0});
    const POINT before = session.WindowPointOf(centre);
    Press(host, {300, 250});
    host.MouseMove({200, 180});
    session.Snapshot("38-panning");
    // Released at (150, 150), so the drag from (300, 250) spans 150 pixels left and 100 up.
    host.MouseUp({150, 150});
    session.Snapshot("39-panned");
    const POINT after = session.WindowPointOf(centre);
    session.Report("pan, dragged 150 px left and 100 up", "image moved " + Moved(before, after));
}

} // namespace

void ToolSteps(DemoSession& session, const DemoSamples& samples) {
    HeightSteps(session, samples);
    BearingSteps(session, samples);
    ZoomAndPanSteps(session, samples);
}

} // namespace demo
