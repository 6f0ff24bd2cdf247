/*
 * Defines the library's two class factories as namespace-scope objects, together with the creation
 * functions they call to make a control or a property page. The COleObjectFactory base constructor
 * adds each factory to the module's factory list, which is where AfxDllGetClassObject and
 * UpdateRegistryAll find them. The control factory registers its class with ProgID, toolbox
 * bitmap, status bits and type library, while the page factory registers only the class and its
 * name. TheControlFactory and ThePropPageFactory hand out the two objects.
 */
#include "control/module/ControlFactories.h"

#include "control/module/QuorvantelViewerPropPage.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Identifiers.h"
#include "control/resources/Resources.h"

using namespace ControlResources;

namespace {

// Casting through IDispatch picks one IUnknown base, so the conversion is unambiguous.
IUnknown* CreateControl() {
    return static_cast<IDispatch*>(CQuorvantelViewerCtrl::CreateObject());
}

IUnknown* CreatePropPage() {
    return CQuorvantelViewerPropPage::CreateObject();
}

CQuorvantelViewerCtrlFactory controlFactory;
CQuorvantelViewerPropPageFactory propPageFactory;

} // namespace

CQuorvantelViewerCtrlFactory::CQuorvantelViewerCtrlFactory()
    : COleObjectFactory(CLSID_QuorvantelViewerCtrl, CreateControl, FALSE, ControlProgId) {}

BOOL CQuorvantelViewerCtrlFactory::UpdateRegistry(BOOL registering) {
    // Unregistering removes the class records under the class id and the ProgID.
    if (!registering)
        return AfxOleUnregisterClass(GetClassID(), GetProgID());
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), GetClassID(), GetProgID(),
                                      IDS_QUORVANTELVIEWER, IDB_QUORVANTELVIEWER,
                                      afxRegApartmentThreading, ControlMiscStatus,
                                      LIBID_Lumivane30Lib, TypeLibraryMajor, TypeLibraryMinor);
}

CQuorvantelViewerPropPageFactory::CQuorvantelViewerPropPageFactory()
    : COleObjectFactory(CLSID_QuorvantelViewerPropPage, CreatePropPage, FALSE, PropPageProgId) {}

BOOL CQuorvantelViewerPropPageFactory::UpdateRegistry(BOOL registering) {
    // The page was registered without a ProgID, so none is given for removal.
    if (!registering)
        return AfxOleUnregisterClass(GetClassID(), nullptr);
    return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), GetClassID(),
                                           IDS_QUORVANTELVIEWER_PPG, afxRegApartmentThreading);
}

CQuorvantelViewerCtrlFactory& TheControlFactory() {
    return controlFactory;
}

CQuorvantelViewerPropPageFactory& ThePropPageFactory() {
    return propPageFactory;
}
