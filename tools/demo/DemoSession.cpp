/*
 * Drives the control in-process: its class factory comes from DllGetClassObject, the instance is
 * asked for IDispatch, an EventLog is advised on its event connection point and the control is
 * placed in a headless host window. Every call goes through IDispatch::Invoke and then pumps the
 * host's messages, so events the call fires are already in the log when the caller reads it. Steps
 * add snapshots, table rows and failure counts, and Finish prints them and writes events.log.
 */
#include "tools/demo/DemoSession.h"

#include "control/events/ControlEvents.h"
#include "control/module/Exports.h"
#include "control/resources/Identifiers.h"
#include "platform/mfc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace demo {

namespace {

// Converts each wide character to a char one at a time, so only text within the char range passes
// through unchanged.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

} // namespace

// Only the leading number is used: "97.25 m/s" with 1 decimal and unit "m" gives "97.3 m"; text
// that does not start with a number comes back as it is.
std::string Measured(const std::string& value, int decimals, const std::string& unit) {
    if (value == "none")
        return "no event";
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    if (end == value.c_str())
        return value;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, number, unit.c_str());
    return text;
}

std::string Moved(POINT before, POINT after) {
    return std::to_string(after.x - before.x) + ", " + std::to_string(after.y - before.y) +
           " window pixels";
}

std::string LatitudeLongitude(const std::string& location) {
    constexpr double DegreesPerRadian = 57.29577951308232;
    double latitude = 0.0, longitude = 0.0;
    // Anything other than two numbers comes back unchanged, except LastEvent's "none".
    if (std::sscanf(location.c_str(), "%lf %lf", &latitude, &longitude) != 2)
        return location == "none" ? "no event" : location;
    latitude *= DegreesPerRadian;
    longitude *= DegreesPerRadian;
    char text[64];
    // The hemisphere letter comes from the sign and the degrees are printed unsigned: -1.6231562
    // radians of longitude prints as about 93.00000 W.
    std::snprintf(text, sizeof text, "%.5f %c, %.5f %c", std::abs(latitude),
                  latitude < 0.0 ? 'S' : 'N', std::abs(longitude), longitude < 0.0 ? 'W' : 'E');
    return text;
}

// Writes one line per event: its name, then its arguments.
class EventLog final : public EventSinkBase {
public:
    // Logs every event the control fires, whatever its id, and always reports success back to the
    // control.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        lines.push_back(ControlEvents::EventLine(ControlEvents::EventNameText(id),
                                                 ControlEvents::ArgumentTexts(parameters)));
        return S_OK;
    }

    std::vector<std::string> lines;
};

DemoSession::DemoSession(const std::string& out, const headless::HostOptions& options)
    : out(out), log(std::make_unique<EventLog>()) {
    ::mkdir(out.c_str(), 0755);
    IClassFactory* factory = nullptr;
    // When the class object or the instance cannot be made, control stays null, Ready() answers
    // false and no host is created.
    if (DllGetClassObject(ControlResources::CLSID_QuorvantelViewerCtrl, IID_IClassFactory,
                          reinterpret_cast<void**>(&factory)) != S_OK)
        return;
    if (factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)) != S_OK)
        control = nullptr;
    factory->Release();
    if (control == nullptr)
        return;
    IConnectionPointContainer* container = nullptr;
    control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (container != nullptr) {
        container->FindConnectionPoint(ControlResources::DIID_DLumivane30Events, &point);
        container->Release();
    }
    // The sink is advised before the host window exists, so events fired while the window is
    // created are logged too.
    if (point != nullptr)
        point->Advise(log.get(), &cookie);
    host = std::make_unique<headless::HeadlessHost>(options);
    host->CreateChild(COleControl::WindowClassName(), static_cast<COleControl*>(control));
}

DemoSession::~DemoSession() {
    // The host window goes first, while the control it shows is still subscribed and referenced;
    // then the sink is unadvised and the control released.
    host.reset();
    if (point != nullptr) {
        point->Unadvise(cookie);
        point->Release();
    }
    if (control != nullptr)
        control->Release();
}

HRESULT DemoSession::CallFor(DISPID id, std::vector<ScopedVariant> arguments,
                             ScopedVariant& result) {
    // IDispatch takes positional arguments last to first, so the caller's in-order list is
    // reversed; arguments stays alive until the call returns.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), nullptr,
                          static_cast<UINT>(reversed.size()), 0};
    UINT error = 0;
    const HRESULT status =
        control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr, &error);
    // Pumping lets the events and repaints the call triggered run before the caller looks at the
    // log or the window.
    host->Pump();
    return status;
}

std::string DemoSession::CallText(DISPID id, std::vector<ScopedVariant> arguments) {
    ScopedVariant result;
    // A failed call and a result that is not a BSTR both give "?".
    if (FAILED(CallFor(id, std::move(arguments), result)) || result.vt != VT_BSTR)
        return "?";
    return Narrow(BstrToString(result.bstrVal));
}

POINT DemoSession::WindowPointOf(const Location& point) {
    // The reply is parsed as "x, y"; if it does not parse, the pixel stays (0, 0).
    constexpr DISPID GetScreenLocationId = 32;
    const std::string text =
        CallText(GetScreenLocationId,
                 {ScopedVariant::R8(point.y), ScopedVariant::R8(point.x), ScopedVariant::I2(0)});
    POINT pixel{0, 0};
    std::sscanf(text.c_str(), "%d, %d", &pixel.x, &pixel.y);
    return pixel;
}

LONG DemoSession::Call(DISPID id, std::vector<ScopedVariant> arguments) {
    ScopedVariant result;
    const HRESULT status = CallFor(id, std::move(arguments), result);
    // A failing HRESULT is returned as the value, so failures are negative, while a successful
    // call with a non-I4 result gives 0, just like an I4 zero.
    if (FAILED(status))
        return status;
    return result.vt == VT_I4 ? result.lVal : 0;
}

void DemoSession::Put(DISPID id, ScopedVariant value) {
    DISPID named = DISPID_PROPERTYPUT;
    // A property put needs its single argument named DISPID_PROPERTYPUT; the resulting status is
    // not checked.
    DISPPARAMS parameters{&value, &named, 1, 1};
    UINT error = 0;
    control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &parameters, nullptr, nullptr, &error);
    host->Pump();
}

void DemoSession::Snapshot(const std::string& name) {
    const std::string path = out + "/" + name + ".png";
    // A snapshot that cannot be written counts as a failed step and is not listed by Finish.
    if (!host->WritePng(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        Step(false);
        return;
    }
    written.push_back(path);
}

void DemoSession::Report(const std::string& step, const std::string& result) {
    table.emplace_back(step, result);
}

const std::vector<std::string>& DemoSession::Events() const {
    return log->lines;
}

std::string DemoSession::LastEvent(const std::string& name) const {
    // Matching on the name plus a space keeps a longer event name that merely begins with this one
    // from matching.
    const std::string prefix = name + " ";
    for (auto line = log->lines.rbegin(); line != log->lines.rend(); ++line) {
        // The newest event wins; one logged with no arguments gives "" and an event never fired
        // gives "none".
        if (*line == name)
            return "";
        if (line->compare(0, prefix.size(), prefix) == 0)
            return line->substr(prefix.size());
    }
    return "none";
}

std::vector<std::string> DemoSession::EventsSince(std::size_t first,
                                                  const std::string& name) const {
    const std::string prefix = name + " ";
    std::vector<std::string> found;
    // Unlike LastEvent, events of that name logged without arguments are skipped here.
    for (std::size_t i = first; i < log->lines.size(); ++i)
        if (log->lines[i].compare(0, prefix.size(), prefix) == 0)
            found.push_back(log->lines[i].substr(prefix.size()));
    return found;
}

int DemoSession::Finish() {
    for (const std::string& path : written)
        std::printf("%s\n", path.c_str());
    const std::string logPath = out + "/events.log";
    std::ofstream events(logPath);
    for (const std::string& line : log->lines)
        events << line << "\n";
    std::printf("%s (%zu events)\n\n", logPath.c_str(), log->lines.size());
    // The step column is at least as wide as its header "step".
    int width = 4;
    for (const auto& row : table)
        width = std::max(width, static_cast<int>(row.first.size()));
    std::printf("%-*s  %s\n", width, "step", "result");
    for (const auto& [step, result] : table)
        std::printf("%-*s  %s\n", width, step.c_str(), result.c_str());
    if (failures != 0)
        std::fprintf(stderr, "%d steps failed\n", failures);
    // The status is 0 only when no step failed and writing events.log has not failed so far.
    return failures == 0 && events.good() ? 0 : 1;
}

} // namespace demo
