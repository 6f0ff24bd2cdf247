// The demo's session: the control made through its class object, placed in a headless host
// window, every event it fires logged as a line (name and arguments), dispatch calls by id, a
// PNG snapshot per step and a table of what each step did.
#pragma once

#include "host/headless/HeadlessHost.h"
#include "platform/com.h"
#include "tools/samples/SampleImages.h"
#include "tools/warehouse/SampleWarehouse.h"

#include <memory>
#include <string>
#include <vector>

namespace loopbackwarehouse {
class LoopbackWarehouse;
}

namespace demo {

// The dispatch ids the demo calls.
enum Member : DISPID {
    ToolId = 5,
    ZoomfactorId = 6,
    LoadId = 8,
    ZoomInId = 9,
    ZoomOutId = 10,
    UnloadId = 12,
    DoSetCrosshairLocationId = 14,
    ViewCrosshairId = 15,
    GetFileNameId = 17,
};

// The sample images and warehouses the steps work on.
struct DemoSamples {
    sampleimages::SampleResult oblique;
    sampleimages::SampleResult ortho;
    // An ortho image over a terrain rising to the east, with its elevation grid.
    sampleimages::SampleResult slopedTerrain;
    // A local index over two places seen from four sides, and the HTTP warehouse on 127.0.0.1
    // serving the same images for the run (null when it could not start).
    samplewarehouse::WrittenWarehouse warehouse;
    loopbackwarehouse::LoopbackWarehouse* network = nullptr;
};

class EventLog;

// The number an event argument holds, with the decimals and the unit ("97.25 m"); "no event"
// for LastEvent's "none".
std::string Measured(const std::string& value, int decimals, const std::string& unit);
// How far a drawn point moved: "-150, -100 window pixels".
std::string Moved(POINT before, POINT after);
// A Location event's latitude and longitude (radians) in degrees: "45.00003 N, 92.99992 W".
std::string LatitudeLongitude(const std::string& location);

class DemoSession {
public:
    // Makes the control, listens to its events and places it in a host window.
    DemoSession(const std::string& out, const headless::HostOptions& options);
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    bool Ready() const { return control != nullptr; }
    headless::HeadlessHost& Host() { return *host; }
    IDispatch* Control() { return control; }
    const std::string& Out() const { return out; }

    // Calls a method by id with its arguments in order; answers its I4 result (0 for other
    // results) or the failing HRESULT. The host's messages are pumped after the call.
    LONG Call(DISPID id, std::vector<ScopedVariant> arguments = {});
    // Calls a method and answers its whole result.
    HRESULT CallFor(DISPID id, std::vector<ScopedVariant> arguments, ScopedVariant& result);
    // Calls a method that answers text; "?" when it answers none.
    std::string CallText(DISPID id, std::vector<ScopedVariant> arguments = {});
    // The window pixel where the control draws a ground point of the shown image.
    POINT WindowPointOf(const Location& point);
    void Put(DISPID id, ScopedVariant value);

    // Counts a failed step.
    void Step(bool ok) { failures += ok ? 0 : 1; }
    // Writes OUT/<name>.png; a failure counts as a failed step.
    void Snapshot(const std::string& name);
    // A row of the table printed at the end: what a step did and what it measured.
    void Report(const std::string& step, const std::string& result);
    // The events fired since the session began, one line each.
    const std::vector<std::string>& Events() const;
    // The arguments of the last event of that name, or "none".
    std::string LastEvent(const std::string& name) const;
    // The arguments of every event of that name from the first'th event of the session on.
    std::vector<std::string> EventsSince(std::size_t first, const std::string& name) const;

    // Writes events.log, prints the pictures and the table; answers the process status.
    int Finish();

private:
    std::string out;
    std::unique_ptr<EventLog> log;
    IDispatch* control = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
    std::unique_ptr<headless::HeadlessHost> host;
    std::vector<std::string> written;
    std::vector<std::pair<std::string, std::string>> table;
    int failures = 0;
};

} // namespace demo
