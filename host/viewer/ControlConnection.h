// The control as a container holds it: made through the library's class object, its events
// handed to the container as text, its members called by dispatch id, and its window shown in a
// window of the container through in-place activation. Nothing else of the control is reached.
#pragma once

#include "platform/com.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewer {

// An event the control fired: its id, name and arguments as text, in order.
struct ControlEvent {
    DISPID id = 0;
    std::string name;
    std::vector<std::string> arguments;
    // "Name arg1 arg2 ...".
    std::string Line() const;
};

class EventSink;

class ControlConnection {
public:
    using EventHandler = std::function<void(const ControlEvent&)>;

    // Makes the control and listens to its events; Ready() tells whether that worked.
    ControlConnection();
    ~ControlConnection();
    ControlConnection(const ControlConnection&) = delete;
    ControlConnection& operator=(const ControlConnection&) = delete;

    bool Ready() const { return control != nullptr && inPlace != nullptr; }
    // Receives every event from now on (one handler; null drops them).
    void SetEventHandler(EventHandler handler);

    // A method with its arguments in order (by-reference arguments point at the caller's
    // storage); the result in result.
    HRESULT Call(DISPID id, std::vector<ScopedVariant> arguments, ScopedVariant& result);
    HRESULT Get(DISPID id, ScopedVariant& result);
    HRESULT Put(DISPID id, ScopedVariant value);
    // The control's persisted properties written into the bag, as a container saves them; the
    // control stays as modified as it was.
    HRESULT SaveProperties(PropertyBag& bag);

    // The control's window: made as a child of the parent at the position (the parent's client
    // coordinates), moved, destroyed. Activate answers null when no window could be made.
    HWND Activate(HWND parent, const RECT& position);
    void Place(const RECT& position);
    void Deactivate();
    HWND Window() const;

private:
    std::unique_ptr<EventSink> sink;
    IDispatch* control = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    IConnectionPoint* point = nullptr;
    DWORD cookie = 0;
};

// The text of a value as the event panel shows it ("?" when it has none).
std::string VariantText(const VARIANT& value);

} // namespace viewer
