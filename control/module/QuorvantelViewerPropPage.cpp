#include "control/module/QuorvantelViewerPropPage.h"

#include "control/resources/Resources.h"

using namespace ControlResources;

CQuorvantelViewerPropPage::CQuorvantelViewerPropPage()
    : COlePropertyPage(IDD_PROPPAGE_QUORVANTELVIEWER, IDS_QUORVANTELVIEWER_PPG_CAPTION) {}

CQuorvantelViewerPropPage* CQuorvantelViewerPropPage::CreateObject() {
    return new CQuorvantelViewerPropPage();
}

ModalDialog CQuorvantelViewerPropPage::Describe() const {
    ModalDialog dialog = COlePropertyPage::Describe();
    dialog.lines.push_back(L"There are no properties.");
    return dialog;
}

// The page exchanges no data; only the framework's post-processing remains, which has
// nothing to do here.
void CQuorvantelViewerPropPage::DoDataExchange() {}
