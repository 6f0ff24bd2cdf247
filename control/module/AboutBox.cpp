// The about box and the property page, shown by the container as modal dialogs.
#include "control/module/QuorvantelViewerPropPage.h"
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"

using namespace ControlResources;

void CQuorvantelViewerCtrl::AboutBox() {
    // Without a container site no dialog is shown.
    ControlSite* site = GetControlSite();
    if (site == nullptr)
        return;
    ModalDialog dialog{IDD_ABOUTBOX_LUMIVANE30, L"About Lumivane30", {}};
    // The display name comes from the resource string, with the version text appended.
    dialog.lines.push_back(LoadResourceString(IDS_QUORVANTELVIEWER) + L", Version 1.1");
    dialog.lines.push_back(L"Copyright (C) 2026 Quorvantel");
    site->RunModalDialog(dialog);
}

void CQuorvantelViewerCtrl::OnProperties() {
    // Without a site the property page is not shown.
    ControlSite* site = GetControlSite();
    if (site == nullptr)
        return;
    CQuorvantelViewerPropPage page;
    // The page describes its own dialog, and the site runs it modally.
    site->RunModalDialog(page.Describe());
}
