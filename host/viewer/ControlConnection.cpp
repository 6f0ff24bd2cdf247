/*
 * Holds the control as a COM container would. The constructor gets the library's class factory,
 * creates the control's IDispatch, queries IOleInPlaceObject and advises an EventSink on the
 * control's event connection point, stopping early only when the factory or the control cannot be
 * made. Call, Get and Put go through IDispatch::Invoke by dispatch id, and Activate, Place,
 * Deactivate and Window go through the in-place interface. Events reach the sink, which turns each
 * into a ControlEvent of texts for the handler that SetEventHandler stored. The destructor
 * deactivates the window before it unadvises and releases what it holds.
 */
#include "host/viewer/ControlConnection.h"

#include "control/events/ControlEvents.h"
#include "control/module/Exports.h"
#include "control/resources/Identifiers.h"

namespace viewer {

std::string VariantText(const VARIANT& value) {
    return ControlEvents::ArgumentText(value);
}

std::string ControlEvent::Line() const {
    return ControlEvents::EventLine(name, arguments);
}

// Receives the control's events and hands them on as ControlEvent.
class EventSink final : public EventSinkBase {
public:
    // Each event's id and arguments are turned into text before the handler runs; with no handler
    // the event is dropped, and S_OK is returned either way.
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                   UINT*) override {
        ControlEvent event;
        event.id = id;
        event.name = ControlEvents::EventNameText(id);
        event.arguments = ControlEvents::ArgumentTexts(parameters);
        if (handler)
            handler(event);
        return S_OK;
    }

    ControlConnection::EventHandler handler;
};

// The sink exists before Advise needs it; when no class object is found, control stays null, so
// Ready() is false and Call, Get and Put answer E_FAIL.
ControlConnection::ControlConnection() : sink(std::make_unique<EventSink>()) {
    IClassFactory* factory = nullptr;
    if (DllGetClassObject(ControlResources::CLSID_QuorvantelViewerCtrl, IID_IClassFactory,
                          reinterpret_cast<void**>(&factory)) != S_OK)
        return;
    // Reset so that the null test below sees the failure, whatever the factory wrote.
    if (factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&control)) != S_OK)
        control = nullptr;
    // The factory is released on both paths, because it is needed only for this one instance.
    factory->Release();
    if (control == nullptr)
        return;
    if (control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)) != S_OK)
        inPlace = nullptr;
    IConnectionPointContainer* container = nullptr;
    // container starts null, so a failed query skips the lookup; it is released right away because
    // the point holds its own reference.
    control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    if (container != nullptr) {
        container->FindConnectionPoint(ControlResources::DIID_DLumivane30Events, &point);
        container->Release();
    }
    // A point whose Advise failed is dropped, so the destructor never calls Unadvise with a cookie
    // that was not given.
    if (point != nullptr && point->Advise(sink.get(), &cookie) != S_OK) {
        point->Release();
        point = nullptr;
    }
}

// The window goes first while the interfaces still live; the point is unadvised before it is
// released.
ControlConnection::~ControlConnection() {
    Deactivate();
    if (point != nullptr) {
        point->Unadvise(cookie);
        point->Release();
    }
    if (inPlace != nullptr)
        inPlace->Release();
    if (control != nullptr)
        control->Release();
}

void ControlConnection::SetEventHandler(EventHandler handler) {
    sink->handler = std::move(handler);
}

HRESULT ControlConnection::Call(DISPID id, std::vector<ScopedVariant> arguments,
                                ScopedVariant& result) {
    if (control == nullptr)
        return E_FAIL;
    // IDispatch takes arguments last first: Call(id, {a, b}) passes rgvarg as [b, a], and no
    // arguments passes a null array.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters{reversed.empty() ? nullptr : reversed.data(), nullptr,
                          static_cast<UINT>(reversed.size()), 0};
    UINT error = 0;
    return control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, &result, nullptr, &error);
}

HRESULT ControlConnection::Get(DISPID id, ScopedVariant& result) {
    if (control == nullptr)
        return E_FAIL;
    DISPPARAMS parameters{nullptr, nullptr, 0, 0};
    UINT error = 0;
    return control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &parameters, &result, nullptr,
                           &error);
}

HRESULT ControlConnection::Put(DISPID id, ScopedVariant value) {
    if (control == nullptr)
        return E_FAIL;
    // A property put must name its single argument DISPID_PROPERTYPUT.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{&value, &named, 1, 1};
    UINT error = 0;
    return control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &parameters, nullptr, nullptr,
                           &error);
}

HRESULT ControlConnection::SaveProperties(PropertyBag& bag) {
    if (control == nullptr)
        return E_FAIL;
    IPersistPropertyBag* persist = nullptr;
    if (control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)) !=
            S_OK ||
        persist == nullptr)
        return E_NOINTERFACE;
    // fClearDirty FALSE leaves the control's dirty state as it was, and fSaveAllProperties TRUE
    // writes every property, not only the changed ones.
    const HRESULT status = persist->Save(&bag, FALSE, TRUE);
    persist->Release();
    return status;
}

// Null when there is no in-place interface or activation fails; otherwise the window the control
// reports.
HWND ControlConnection::Activate(HWND parent, const RECT& position) {
    if (inPlace == nullptr || inPlace->InPlaceActivate(parent, &position) != S_OK)
        return nullptr;
    return Window();
}

void ControlConnection::Place(const RECT& position) {
    if (inPlace != nullptr)
        inPlace->SetObjectRects(&position, nullptr);
}

void ControlConnection::Deactivate() {
    if (inPlace != nullptr)
        inPlace->InPlaceDeactivate();
}

HWND ControlConnection::Window() const {
    HWND window = nullptr;
    // window stays null when GetWindow fails without writing it.
    if (inPlace != nullptr)
        inPlace->GetWindow(&window);
    return window;
}

} // namespace viewer
