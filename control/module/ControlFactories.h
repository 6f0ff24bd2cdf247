// The two class factories of the library: the control and its property page.
#pragma once

#include "platform/mfc.h"

class CQuorvantelViewerCtrlFactory : public COleObjectFactory {
public:
    CQuorvantelViewerCtrlFactory();
    // Registers the control class (apartment threading, the miscellaneous status, toolbox
    // bitmap 1, type library 1.1) or removes its records.
    BOOL UpdateRegistry(BOOL registering) override;
};

class CQuorvantelViewerPropPageFactory : public COleObjectFactory {
public:
    CQuorvantelViewerPropPageFactory();
    BOOL UpdateRegistry(BOOL registering) override;
};

CQuorvantelViewerCtrlFactory& TheControlFactory();
CQuorvantelViewerPropPageFactory& ThePropPageFactory();
