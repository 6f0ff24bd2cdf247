// The demo's steps, one function per concern, run in this order by viewer_demo.
#pragma once

#include "control/tools/ToolTable.h"
#include "tools/demo/DemoSession.h"

namespace demo {

// Load, scroll with the bars, zoom, crosshair, unload, ortho load and zoom out.
void MainRoadSteps(DemoSession& session, const DemoSamples& samples);
// A distance and an area measured with the mouse on the ortho sample.
void MeasureSteps(DemoSession& session, const DemoSamples& samples);
// A red line and a hatched polygon laid on the oblique sample; a path cut at the horizon.
void LayerSteps(DemoSession& session, const DemoSamples& samples);
// A height on the oblique sample, bearings on the ortho, a zoom box, a zoom click and a pan.
void ToolSteps(DemoSession& session, const DemoSamples& samples);
// A small warehouse searched at a place, its hits walked, other sides and the navigate and
// search tools; then the same place searched in an HTTP warehouse and the local index together.
void SearchSteps(DemoSession& session, const DemoSamples& samples);
// A rectangle and the visible view extracted with the extraction tool, written as JPEG files.
void ExtractSteps(DemoSession& session, const DemoSamples& samples);
// The elevation tool on an ortho sample over a sloped terrain: elevations and a rise.
void ElevationSteps(DemoSession& session, const DemoSamples& samples);

} // namespace demo
