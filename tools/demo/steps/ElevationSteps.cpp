// The elevation tool on the ortho sample over a terrain rising 1 m in 10 to the east: the
// elevation under the pointer while pressed and dragged, then the rise from a base taken with
// Ctrl held.
#include "tools/demo/DemoSteps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace demo {

namespace {

constexpr int ElevationTool = UITypes::ToolNumber::Elevation;

std::string Metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f m", value);
    return text;
}

// The Elevation values fired from the first'th event on, in metres.
std::vector<double> ElevationsSince(const DemoSession& session, std::size_t first) {
    std::vector<double> values;
    for (const std::string& value : session.EventsSince(first, "Elevation"))
        values.push_back(std::atof(value.c_str()));
    return values;
}

std::string Listed(const std::vector<double>& values) {
    std::string text;
    for (double value : values)
        text += (text.empty() ? "" : ", ") + Metres(value);
    return text.empty() ? "none" : text;
}

} // namespace

void ElevationSteps(DemoSession& session, const DemoSamples& samples) {
    headless::HeadlessHost& host = session.Host();
    const sampleimages::ElevationSetup terrain = sampleimages::ElevationSetup{250.0, 0.1, 0.0};
    const double pixelSize = sampleimages::OrthoSetup{}.pixelSize;
    session.Call(UnloadId);
    session.Step(session.Call(LoadId, {ScopedVariant::Text(samples.slopedTerrain.imagePath)}) == 0);
    session.Put(ToolId, ScopedVariant::I4(ElevationTool));

    // Pressed, dragged 120 pixels east twice and released: the elevation under the pointer.
    std::size_t first = session.Events().size();
    host.MouseDown({100, 170});
    host.MouseMove({220, 170});
    host.MouseMove({340, 170});
    host.MouseUp({340, 170});
    session.Snapshot("60-elevation-measured");
    const std::vector<double> dragged = ElevationsSince(session, first);
    session.Step(dragged.size() == 4);
    session.Report("elevation: press, 2 moves, release", Listed(dragged));
    if (dragged.size() == 4) {
        const double expected = terrain.slopeEast * 240.0 * pixelSize;
        session.Report("  climb over " + Metres(240.0 * pixelSize) + " east",
                       Metres(dragged[2] - dragged[0]) + " (terrain: " + Metres(expected) + ")");
        session.Step(std::abs(dragged[2] - dragged[0] - expected) < 0.05);
    }

    // With Ctrl: the press takes the base, the moves report the rise from it.
    host.Advance(1000);
    first = session.Events().size();
    host.MouseDown({100, 250}, MK_CONTROL);
    host.MouseMove({110, 250}, MK_CONTROL);
    host.MouseMove({230, 200}, MK_CONTROL);
    host.MouseMove({350, 150}, MK_CONTROL);
    session.Snapshot("61-elevation-rise-dragging");
    host.MouseUp({350, 150});
    session.Snapshot("62-elevation-rise-measured");
    const std::vector<double> rise = ElevationsSince(session, first);
    session.Step(rise.size() == 5);
    session.Report("rise: Ctrl press (the base), 3 moves, release", Listed(rise));
    if (rise.size() == 5) {
        const double expected = terrain.slopeEast * 250.0 * pixelSize;
        session.Report("  rise 250 px east, 100 px north",
                       Metres(rise.back()) + " (terrain: " + Metres(expected) + ")");
        session.Step(std::abs(rise.back() - expected) < 0.05);
    }
    session.Put(ToolId, ScopedVariant::I4(UITypes::ToolNumber::None));
}

} // namespace demo
