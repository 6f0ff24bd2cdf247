/*
 * Takes the container's basic path: load the oblique sample, scroll with the bars, zoom in and
 * out, centre the crosshair on a grid crossing, unload, then load the ortho sample and zoom out.
 * Each step leaves a snapshot and a report line. The event count is taken before each load, so
 * that load's check sees only events fired after it.
 */
#include "tools/demo/DemoSteps.h"

#include "platform/window.h"

namespace demo {

namespace {

// What a load did: the image shown, and whether ImageLoaded came since the first event counted.
std::string Loaded(DemoSession& session, std::size_t firstEvent) {
    // Counting from firstEvent keeps an ImageLoaded event from an earlier load from passing this
    // check.
    const bool fired = !session.EventsSince(firstEvent, "ImageLoaded").empty();
    session.Step(fired);
    const std::string path = session.CallText(GetFileNameId);
    // With no '/', find_last_of gives npos and npos + 1 wraps to 0, so the whole name is kept;
    // "/out/samples/oblique.tif" gives "oblique.tif".
    return path.substr(path.find_last_of('/') + 1) +
           (fired ? " shown, ImageLoaded fired" : " shown, no ImageLoaded event");
}

} // namespace

void MainRoadSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    // Event count before the load, handed to Loaded below.
    std::size_t first = session.Events().size();
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.oblique.imagePath)}) == 0);
    session.Snapshot("01-oblique-loaded");
    session.Report("load the oblique sample", Loaded(session, first));
    // A fixed ground point whose window pixel, taken before and after, measures how far the scroll
    // moved the image.
    const Location centre = samples.oblique.scene->ToGround({5.0, 5.0});
    const POINT before = session.WindowPointOf(centre);
    host.DragThumb(SB_HORZ, {250, 300, 350});
    host.ScrollAction(SB_VERT, SB_PAGEDOWN);
    session.Snapshot("02-scrolled-with-the-bars");
    session.Report("thumb dragged, page down",
                   "image moved " + Moved(before, session.WindowPointOf(centre)));
    session.Step(session.Call(ZoomInId) == 0);
    session.Snapshot("03-zoomed-in");
    session.Report("zoom in", "zoom " + Measured(session.LastEvent("Zoom"), 2, "x"));
    // Two zoom-outs; only the second is checked, and the report shows the zoom of the last Zoom
    // event.
    session.Call(ZoomOutId);
    session.Step(session.Call(ZoomOutId) == 0);
    session.Snapshot("04-zoomed-out");
    session.Report("zoom out twice", "zoom " + Measured(session.LastEvent("Zoom"), 2, "x"));
    const Location cross = samples.oblique.scene->GridCrossing(1, 1);
    // Zoom 1 before viewing the crosshair, so the crossing's pixel can be compared with the
    // window's middle.
    session.Put(ZoomfactorId, ScopedVariant::R8(1.0));
    session.Call(DoSetCrosshairLocationId,
                 {ScopedVariant::R8(cross.y), ScopedVariant::R8(cross.x)});
    session.Step(session.Call(ViewCrosshairId) == 0);
    session.Snapshot("05-crosshair-viewed");
    RECT client{};
    GetClientRect(host.Child(), &client);
    const POINT crosshair = session.WindowPointOf(cross);
    session.Report("crosshair on a grid crossing, viewed",
                   "crossing drawn at window pixel " + std::to_string(crosshair.x) + ", " +
                       std::to_string(crosshair.y) + ", the window's middle is " +
                       std::to_string(client.right / 2) + ", " + std::to_string(client.bottom / 2));
    session.Step(session.Call(UnloadId) == 0);
    session.Snapshot("06-unloaded");
    const std::string shown = session.CallText(GetFileNameId);
    // An empty file name counts as nothing shown.
    session.Report("unload", shown.empty() ? "no image shown" : shown + " still shown");
    // Taken again so the ortho load is judged only by events fired after this point.
    first = session.Events().size();
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.ortho.imagePath)}) == 0);
    session.Snapshot("07-ortho-loaded");
    session.Report("load the ortho sample", Loaded(session, first));
    session.Step(session.Call(ZoomOutId) == 0);
    session.Snapshot("08-ortho-zoomed-out");
    session.Report("zoom out", "zoom " + Measured(session.LastEvent("Zoom"), 2, "x"));
}

} // namespace demo
