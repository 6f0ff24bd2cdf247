/*
 * Answers the control's IObjectSafety calls. IDispatch gets only the untrusted-caller option, and
 * the four persistence interfaces get only the untrusted-data option. An interface the control
 * does not expose, and any other interface, is refused. Every interface lookup goes through the
 * outer control's ExternalQueryInterface.
 */
#include "control/object/ObjectSafety.h"

namespace {

constexpr DWORD SafeForCallers = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
constexpr DWORD SafeForData = INTERFACESAFE_FOR_UNTRUSTED_DATA;

bool IsPersistence(REFIID iid) {
    return iid == IID_IPersistPropertyBag || iid == IID_IPersistStreamInit ||
           iid == IID_IPersistStorage || iid == IID_IPersistMemory;
}

} // namespace

HRESULT XObjectSafety::QueryInterface(REFIID iid, void** object) {
    return outer.ExternalQueryInterface(iid, object);
}

bool XObjectSafety::Exposes(REFIID iid) {
    IUnknown* exposed = nullptr;
    // A successful query adds a reference, which is released at once: only whether the query
    // succeeded matters.
    if (FAILED(outer.ExternalQueryInterface(iid, reinterpret_cast<void**>(&exposed))))
        return false;
    if (exposed != nullptr)
        exposed->Release();
    return true;
}

HRESULT XObjectSafety::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) {
    // Both outputs are written before the interface checks, so the caller gets both flags in
    // supported even when E_NOINTERFACE follows.
    if (supported == nullptr || enabled == nullptr)
        return E_POINTER;
    *supported = SafeForCallers | SafeForData;
    *enabled = 0;
    if (!Exposes(iid))
        return E_NOINTERFACE;
    if (iid == IID_IDispatch) {
        *enabled = SafeForCallers;
        return S_OK;
    }
    if (IsPersistence(iid)) {
        *enabled = SafeForData;
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT XObjectSafety::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD options) {
    // A mask and options that are both zero are accepted for any interface, exposed or not.
    if (mask == 0 && options == 0)
        return S_OK;
    if (!Exposes(iid))
        return E_FAIL;
    if (iid == IID_IDispatch)
        return mask == SafeForCallers && options == SafeForCallers ? S_OK : E_FAIL;
    if (IsPersistence(iid))
        return mask == SafeForData && options == SafeForData ? S_OK : E_FAIL;
    return E_FAIL;
}
