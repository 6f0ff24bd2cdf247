// The library's exports.
#pragma once

#include "platform/com.h"

// Registers the type library, then every class of the library: SELFREG_E_TYPELIB or
// SELFREG_E_CLASS when a step fails.
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
// The class object of the control or of its property page; CLASS_E_CLASSNOTAVAILABLE for
// another class.
HRESULT DllGetClassObject(REFCLSID classId, REFIID iid, void** object);
// S_OK when no object and no lock is outstanding.
HRESULT DllCanUnloadNow();
