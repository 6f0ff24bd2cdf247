/*
 * Provides the four COM entry points of the library: self-registration, self-unregistration,
 * class-object lookup and the unload query. Each entry point except DllCanUnloadNow first runs
 * AttachLibrary, so the application object and both factories exist before MFC's helpers walk the
 * factory list. Registration does the type library first and then the classes, and unregistration
 * undoes them in the same order, each answering its own SELFREG code on failure.
 */
#include "control/module/Exports.h"

#include "control/module/ControlFactories.h"
#include "control/module/Lumivane30App.h"
#include "control/resources/Identifiers.h"
#include "platform/mfc.h"

using namespace ControlResources;

namespace {

// The library is attached on first use: the module starts and its factories exist.
bool AttachLibrary() {
    TheLumivane30App();
    TheControlFactory();
    ThePropPageFactory();
    return platform::AttachModule();
}

} // namespace

HRESULT DllRegisterServer() {
    // The result of the attach is not checked here; registration relies on the factories existing.
    AttachLibrary();
    // A type library failure stops the call before any class is registered.
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_Lumivane30Lib))
        return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(TRUE))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT DllUnregisterServer() {
    AttachLibrary();
    if (!AfxOleUnregisterTypeLib(LIBID_Lumivane30Lib, TypeLibraryMajor, TypeLibraryMinor, 0))
        return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(FALSE))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT DllGetClassObject(REFCLSID classId, REFIID iid, void** object) {
    if (!AttachLibrary()) {
        // On failure the out pointer is cleared, as COM expects of a failed call.
        if (object != nullptr)
            *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return AfxDllGetClassObject(classId, iid, object);
}

HRESULT DllCanUnloadNow() {
    return AfxDllCanUnloadNow();
}
