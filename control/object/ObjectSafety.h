// The control's IObjectSafety: safe for untrusted callers through IDispatch and for untrusted
// data through its persistence interfaces. Reference counting and interface lookup are the
// control's own.
#pragma once

#include "platform/mfc.h"

class XObjectSafety : public IObjectSafety {
public:
    explicit XObjectSafety(COleControl& outer) : outer(outer) {}

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return outer.ExternalAddRef(); }
    ULONG Release() override { return outer.ExternalRelease(); }
    HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD options) override;

private:
    bool Exposes(REFIID iid);

    COleControl& outer;
};
