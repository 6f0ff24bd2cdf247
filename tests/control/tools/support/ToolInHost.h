// A viewer control in the headless host with one tool chosen, for the tests of the tools:
// samples to load, the Tool property, the events of one kind and the conversions between
// window points and ground as the control makes them.
#pragma once

#include "control/events/ControlEvents.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "tests/support/ViewerInHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace tooltest {

using viewertest::EventValue;

// Dispatch ids of the members and events the tool tests use.
enum ToolMember : DISPID {
    ToolId = 5,
};
enum ToolEventId : DISPID {
    BearingEvent = ControlEvents::EventId::Bearing,
    HeightEvent = ControlEvents::EventId::Height,
    ZoomEvent = ControlEvents::EventId::Zoom,
    ElevationEvent = ControlEvents::EventId::Elevation,
    ViewUpdatedEvent = ControlEvents::EventId::ViewUpdated,
};

class ToolInHost {
public:
    explicit ToolInHost(int width = 400, int height = 300) : viewer(width, height) {}

    // Writes and loads the sample with compass and copyright off; the events so far are
    // dropped.
    sampleimages::SampleResult Load(const sampleimages::SampleRequest& spec,
                                    bool hideOverlays = true) {
        sampleimages::SampleResult sample = viewer.Write(spec);
        EXPECT_EQ(viewer.Load(sample.imagePath), 0);
        if (hideOverlays)
            viewer.HideOverlays();
        viewer.host->Pump();
        viewer.ClearEvents();
        return sample;
    }
    void SetTool(LONG tool) {
        EXPECT_EQ(test_support::Put(viewer.Dispatch(), ToolId, ScopedVariant::I4(tool)), S_OK);
        viewer.host->Pump();
    }
    std::vector<double> ValuesOf(DISPID id) const {
        std::vector<double> values;
        for (const EventValue& event : viewer.Events())
            if (event.id == id)
                values.push_back(event.value);
        return values;
    }

    // The ground under a window point, and the window point of a ground point at an
    // elevation, through the control's view state and image data.
    Location GroundAt(POINT point) {
        CQuorvantelViewerCtrl& control = viewer.Control();
        const XYPair<double> image =
            control.GetViewInfo()->ViewToImage(XYPair<int>(point.x, point.y));
        return control.GetImage()->GetImageData()->PixelToGround(image);
    }
    POINT WindowPointOf(const Location& ground, double elevation = 0.0) {
        CQuorvantelViewerCtrl& control = viewer.Control();
        const XYPair<double> image =
            control.GetImage()->GetImageData()->GroundToPixelAtElevation(ground, elevation);
        const XYPair<int> view = control.GetViewInfo()->ImageToView(image);
        return POINT{view.x, view.y};
    }

    // The window's pixels now, and after the control has rendered everything anew.
    platform::WindowPixels Pixels() const { return viewer.Pixels(); }
    platform::WindowPixels FreshlyRenderedPixels() {
        viewer.CallVoid(viewertest::RedrawControlId);
        viewer.host->Pump();
        return viewer.Pixels();
    }

    viewertest::ViewerInHost viewer;
};

// An ortho sample of the size with pixels of the ground size, centred on the scene's (5, 5).
inline sampleimages::SampleRequest OrthoSample(const wchar_t* name, double pixelSize,
                                               std::uint32_t width = 400,
                                               std::uint32_t height = 300) {
    sampleimages::SampleRequest spec;
    spec.name = name;
    spec.width = width;
    spec.height = height;
    spec.model = sampleimages::OrthoSetup{pixelSize, {5.0, 5.0}};
    return spec;
}

} // namespace tooltest
