#include "tools/demo/DemoSteps.h"

namespace demo {

void MeasureSteps(DemoSession& session, const DemoSamples&) {
    headless::HeadlessHost& host = session.Host();
    session.Put(ZoomfactorId, ScopedVariant::R8(1.0));
    // A distance: the band while dragging, the measured line after the release.
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Distance));
    host.MouseDown({60, 60});
    host.MouseMove({180, 130});
    host.MouseMove({300, 200});
    session.Snapshot("09-distance-dragging");
    host.MouseUp({300, 200});
    session.Snapshot("10-distance-measured");
    session.Report("distance, dragged", Measured(session.LastEvent("Distance"), 2, "m"));
    // An area: a rectangle whose corners become vertices with Shift held.
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::Area));
    host.MouseDown({100, 80});
    host.MouseMove({340, 80});
    host.MouseMove({340, 260}, MK_SHIFT);
    host.MouseMove({340, 260});
    host.MouseMove({100, 260}, MK_SHIFT);
    host.MouseUp({100, 260});
    session.Snapshot("11-area-measured");
    session.Report("area, rectangle cornered with Shift",
                   Measured(session.LastEvent("Area"), 1, "square metres"));
}

} // namespace demo
