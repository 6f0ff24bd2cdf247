#include "tools/demo/DemoSteps.h"

namespace demo {

void MainRoadSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.oblique.imagePath)}) == 0);
    session.Snapshot("01-oblique-loaded");
    session.Report("load oblique", "ImageLoaded " + session.LastEvent("ImageLoaded"));
    host.DragThumb(SB_HORZ, {250, 300, 350});
    host.ScrollAction(SB_VERT, SB_PAGEDOWN);
    session.Snapshot("02-scrolled-with-the-bars");
    session.Step(session.Call(ZoomInId) == 0);
    session.Snapshot("03-zoomed-in");
    session.Report("zoom in", "Zoom " + session.LastEvent("Zoom"));
    session.Call(ZoomOutId);
    session.Step(session.Call(ZoomOutId) == 0);
    session.Snapshot("04-zoomed-out");
    session.Report("zoom out twice", "Zoom " + session.LastEvent("Zoom"));
    const Location cross = samples.oblique.scene->GridCrossing(1, 1);
    session.Put(ZoomfactorId, ScopedVariant::R8(1.0));
    session.Call(DoSetCrosshairLocationId,
                 {ScopedVariant::R8(cross.y), ScopedVariant::R8(cross.x)});
    session.Step(session.Call(ViewCrosshairId) == 0);
    session.Snapshot("05-crosshair-viewed");
    session.Step(session.Call(UnloadId) == 0);
    session.Snapshot("06-unloaded");
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.ortho.imagePath)}) == 0);
    session.Snapshot("07-ortho-loaded");
    session.Report("load ortho", "ImageLoaded " + session.LastEvent("ImageLoaded"));
    session.Step(session.Call(ZoomOutId) == 0);
    session.Snapshot("08-ortho-zoomed-out");
}

} // namespace demo
