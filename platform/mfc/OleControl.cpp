// COleControl: reference counting, interface lookup, automation over the dispatch table, the
// event connection and property-bag persistence. The type information is in ControlTypeInfo,
// the stream, storage and memory forms of persistence in StreamPersistence.
#include "platform/mfc.h"

#include "platform/internal/PropertyExchanges.h"
#include "platform/text.h"

#include <exception>

namespace {

constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHresult(0x80040202u);

// Sets only the code, source, description and scode fields; the description is a newly allocated
// BSTR, and every other field keeps what the caller put there.
void FillException(EXCEPINFO* exception, const std::wstring& description) {
    if (exception == nullptr)
        return;
    exception->wCode = 0;
    exception->bstrSource = nullptr;
    exception->bstrDescription = SysAllocString(description.c_str());
    exception->scode = E_FAIL;
}

// Hands out the given pointer with one reference added; callers cast first so the pointer matches
// the requested interface.
template <class Interface> HRESULT Answer(Interface* pointer, void** object) {
    *object = pointer;
    pointer->AddRef();
    return S_OK;
}

} // namespace

COleControl::COleControl() {
    // Each live control holds one module lock until its destructor runs, so the library does not
    // report itself unloadable while any control exists.
    AfxOleLockApp();
}

COleControl::~COleControl() {
    DestroyControlWindow();
    // The sink pointer is cleared before Release, so nothing reached from that Release can see a
    // sink that is going away.
    if (connection.sink != nullptr) {
        IDispatch* sink = connection.sink;
        connection.sink = nullptr;
        sink->Release();
    }
    AfxOleUnlockApp();
}

HRESULT COleControl::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The control's own dispatch interface id is answered as IDispatch only after InitializeIIDs
    // has set one; IID_NULL is never matched.
    if (iid == IID_IUnknown || iid == IID_IDispatch || (iid == dispatchIID && !(iid == IID_NULL)))
        return Answer(static_cast<IDispatch*>(this), object);
    if (iid == IID_IProvideClassInfo)
        return Answer(static_cast<IProvideClassInfo*>(this), object);
    if (iid == IID_IConnectionPointContainer)
        return Answer(static_cast<IConnectionPointContainer*>(this), object);
    // IPersist is answered through IPersistPropertyBag.
    if (iid == IID_IPersist || iid == IID_IPersistPropertyBag)
        return Answer(static_cast<IPersistPropertyBag*>(this), object);
    if (iid == IID_IPersistStreamInit)
        return Answer(static_cast<IPersistStreamInit*>(this), object);
    if (iid == IID_IPersistStorage)
        return Answer(static_cast<IPersistStorage*>(this), object);
    if (iid == IID_IPersistMemory)
        return Answer(static_cast<IPersistMemory*>(this), object);
    if (iid == IID_IOleInPlaceObject)
        return Answer(static_cast<IOleInPlaceObject*>(this), object);
    // Interfaces not listed above are left to QueryInterfaceMap, which fills object itself when it
    // succeeds.
    if (QueryInterfaceMap(iid, object))
        return S_OK;
    return E_NOINTERFACE;
}

ULONG COleControl::AddRef() {
    return ++references;
}

ULONG COleControl::Release() {
    // A zero count returns without deleting, so an extra Release cannot destroy the control twice.
    if (references == 0)
        return 0;
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

COleControl::ScopedSelfReference::ScopedSelfReference(COleControl& control) {
    // With no references yet, AddRef then Release would take the count from 0 to 1 and back to 0
    // and delete the control, so the guard holds nothing in that case.
    if (control.references == 0)
        return;
    held = &control;
    held->AddRef();
}

COleControl::ScopedSelfReference::~ScopedSelfReference() {
    if (held != nullptr)
        held->Release();
}

const DispatchEntry* COleControl::FindEntry(DISPID id) const {
    for (const DispatchEntry& entry : GetDispatchMap())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const EventEntry* COleControl::FindEvent(DISPID id) const {
    for (const EventEntry& entry : GetEventMap())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

HRESULT COleControl::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                            VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    if (!(iid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // Released last, after the call's arguments and result: a handler's container may drop
    // its last reference inside an event.
    ScopedSelfReference alive(*this);
    const DispatchEntry* entry = FindEntry(id);
    if (entry == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& given = parameters != nullptr ? *parameters : none;

    // Only property entries can be put. For example, DISPATCH_PROPERTYPUT on a method entry makes
    // put false, and because neither DISPATCH_METHOD nor DISPATCH_PROPERTYGET is set, the call
    // ends in DISP_E_MEMBERNOTFOUND.
    const bool put = entry->kind == DispatchKind::Property &&
                     (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (!put && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0)
        return DISP_E_MEMBERNOTFOUND;
    // Puts use the entry's put handler and everything else uses its invoke handler; a missing
    // handler gives E_NOTIMPL before any argument is converted.
    const DispatchHandler handler = put ? entry->put : entry->invoke;
    if (handler == nullptr)
        return E_NOTIMPL;

    DispatchCall call(*entry, put);
    // A conversion failure returns before OnDispatchEntry or the handler runs, so no handler sees
    // half-converted arguments.
    HRESULT converted = call.ConvertArguments(given, argumentError);
    if (FAILED(converted))
        return converted;
    try {
        OnDispatchEntry(*entry, put);
        handler(*this, call);
    } catch (const std::exception& failure) {
        FillException(exception, platform::Utf8ToWide(failure.what()));
        return DISP_E_EXCEPTION;
    } catch (...) {
        FillException(exception, L"Unknown exception.");
        return DISP_E_EXCEPTION;
    }
    // Puts never return a value, and a caller that passes no result gets none.
    if (result == nullptr || put)
        return S_OK;
    VariantClear(result);
    VARIANT& answer = call.Result();
    // When the entry declares a type and the handler answered with another, the answer is coerced
    // in place. For example, a VT_I4 answer for an entry typed VT_BSTR becomes text; a failed
    // coercion is returned as the result.
    if (entry->type != VT_EMPTY && answer.vt != VT_EMPTY && answer.vt != entry->type) {
        HRESULT coerced = VariantChangeType(&answer, &answer, 0, entry->type);
        if (FAILED(coerced))
            return coerced;
    }
    // The answer's contents move into result, and VariantInit leaves the call with nothing to
    // free. An entry typed VT_EMPTY leaves result empty after the clear above.
    if (entry->type != VT_EMPTY) {
        *result = answer;
        VariantInit(&answer);
    }
    return S_OK;
}

HRESULT COleControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr)
        return E_POINTER;
    *point = nullptr;
    // Only the event interface set by InitializeIIDs has a connection point; with none set, every
    // request fails.
    if (iid == IID_NULL || !(iid == eventIID))
        return CONNECT_E_NOCONNECTION;
    *point = &connection;
    connection.AddRef();
    return S_OK;
}

HRESULT COleControl::EventConnection::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint)
        return Answer(static_cast<IConnectionPoint*>(this), object);
    return E_NOINTERFACE;
}

HRESULT COleControl::EventConnection::GetConnectionInterface(IID* iid) {
    if (iid == nullptr)
        return E_POINTER;
    *iid = owner.eventIID;
    return S_OK;
}

HRESULT COleControl::EventConnection::Advise(IUnknown* newSink, DWORD* cookie) {
    if (newSink == nullptr || cookie == nullptr)
        return E_POINTER;
    *cookie = 0;
    // One sink at a time: a second Advise fails until Unadvise is called.
    if (sink != nullptr)
        return CONNECT_E_ADVISELIMIT;
    void* dispatch = nullptr;
    // The sink is asked for the event interface first and for plain IDispatch second; the
    // reference gained by the successful query is the one the connection keeps.
    if (FAILED(newSink->QueryInterface(owner.eventIID, &dispatch)) &&
        FAILED(newSink->QueryInterface(IID_IDispatch, &dispatch)))
        return CONNECT_E_CANNOTCONNECT;
    sink = static_cast<IDispatch*>(dispatch);
    *cookie = 1;
    return S_OK;
}

HRESULT COleControl::EventConnection::Unadvise(DWORD cookie) {
    if (cookie != 1 || sink == nullptr)
        return CONNECT_E_NOCONNECTION;
    IDispatch* released = sink;
    sink = nullptr;
    released->Release();
    return S_OK;
}

void COleControl::FireEvent(DISPID id, std::vector<ScopedVariant> arguments) {
    const EventEntry* entry = FindEvent(id);
    IDispatch* sink = connection.sink;
    // Events are dropped without notice when they are unknown, when no sink is connected, or when
    // the argument count is wrong.
    if (entry == nullptr || sink == nullptr || arguments.size() != entry->parameters.size())
        return;
    // The arguments go last one first, each in its declared type.
    std::vector<VARIANT> passed(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        ScopedVariant& argument = arguments[i];
        // Each argument is converted in place to its declared type; a failed conversion drops the
        // event without calling the sink.
        if (argument.vt != entry->parameters[i] &&
            FAILED(VariantChangeType(&argument, &argument, 0, entry->parameters[i])))
            return;
        // For example, arguments a, b, c land as passed[2] = a, passed[1] = b and passed[0] = c.
        // These are shallow copies: arguments still own their contents until FireEvent returns.
        passed[arguments.size() - 1 - i] = argument;
    }
    DISPPARAMS parameters{passed.data(), nullptr, static_cast<UINT>(passed.size()), 0};
    // The sink stays alive through its call even when it disconnects inside it.
    sink->AddRef();
    sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
    sink->Release();
}

void COleControl::InitializeIIDs(const IID* dispatch, const IID* events) {
    // A null pointer stores IID_NULL, which turns off the matching dispatch interface or
    // connection point.
    dispatchIID = dispatch != nullptr ? *dispatch : IID_NULL;
    eventIID = events != nullptr ? *events : IID_NULL;
}

HRESULT COleControl::GetClassID(CLSID* classId) {
    if (classId == nullptr)
        return E_POINTER;
    *classId = GetClassIdentifier();
    return S_OK;
}

HRESULT COleControl::InitNew() {
    try {
        // OnResetState runs a ResetExchange, so properties take their declared defaults. Any
        // exception becomes E_FAIL and leaves the dirty state alone.
        OnResetState();
    } catch (...) {
        return E_FAIL;
    }
    SetModifiedFlag(FALSE);
    return S_OK;
}

HRESULT COleControl::Load(IPropertyBag* bag, IErrorLog*) {
    if (bag == nullptr)
        return E_POINTER;
    try {
        platform::internal::BagLoadExchange exchange(bag);
        // Properties absent from the bag take the defaults passed to the PX_ functions; a failure
        // leaves the modified flag unchanged.
        DoPropExchange(&exchange);
    } catch (...) {
        return E_FAIL;
    }
    SetModifiedFlag(FALSE);
    return S_OK;
}

HRESULT COleControl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
    if (bag == nullptr)
        return E_POINTER;
    try {
        platform::internal::BagSaveExchange exchange(bag);
        DoPropExchange(&exchange);
    } catch (...) {
        return E_FAIL;
    }
    // Without clearDirty the control stays dirty after saving.
    if (clearDirty)
        SetModifiedFlag(FALSE);
    return S_OK;
}

HRESULT COleControl::IsDirty() {
    // The control is dirty when the flag is set or when persisted values differ from the snapshot
    // taken by the last SetModifiedFlag(FALSE).
    return modified || PersistedValuesChanged() ? S_OK : S_FALSE;
}

void COleControl::SetModifiedFlag(BOOL modified) {
    this->modified = modified != FALSE;
    // Clearing the flag snapshots the current persisted values, which IsDirty compares against
    // later.
    if (!this->modified)
        NotePersistedValues();
}

void COleControl::DoPropExchange(CPropExchange*) {}

void COleControl::OnResetState() {
    platform::internal::ResetExchange exchange;
    DoPropExchange(&exchange);
}

void COleControl::SetInitialSize(int width, int height) {
    // Negative sizes are clamped to zero, so (-5, 20) gives 0 by 20. SetControlSize instead
    // rejects negatives and keeps the old size.
    extentWidth = width > 0 ? width : 0;
    extentHeight = height > 0 ? height : 0;
}

BOOL COleControl::GetControlSize(int* width, int* height) const {
    if (width == nullptr || height == nullptr)
        return FALSE;
    *width = extentWidth;
    *height = extentHeight;
    return TRUE;
}

BOOL COleControl::SetControlSize(int width, int height) {
    if (width < 0 || height < 0)
        return FALSE;
    extentWidth = width;
    extentHeight = height;
    return TRUE;
}

void COleControl::OnProperties() {}

DWORD COleControl::GetControlFlags() const {
    return clipPaintDC;
}

void COleControl::InvalidateControl(const RECT* rectangle, BOOL erase) {
    // With no window yet there is nothing to repaint, so the call does nothing.
    if (m_hWnd != nullptr)
        InvalidateRect(m_hWnd, rectangle, erase);
}
