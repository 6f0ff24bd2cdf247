#include "platform/mfc.h"

COlePropertyPage::COlePropertyPage(UINT dialogId, UINT captionId)
    : dialogId(dialogId), captionId(captionId) {}

ModalDialog COlePropertyPage::Describe() const {
    return ModalDialog{dialogId, LoadResourceString(captionId), {}};
}
