// The control's property page: dialog 200 with the caption "General" and one line of text;
// the control has no properties on it.
#pragma once

#include "platform/mfc.h"

class CQuorvantelViewerPropPage : public COlePropertyPage {
public:
    CQuorvantelViewerPropPage();

    // A new page without any reference yet.
    static CQuorvantelViewerPropPage* CreateObject();

    ModalDialog Describe() const override;
    void DoDataExchange() override;
};
