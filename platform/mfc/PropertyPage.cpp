/*
 * A property page COM object that answers only IUnknown, holds one module lock for its whole life
 * and deletes itself on its last Release. Describe turns its dialog and caption ids into a
 * ModalDialog carrying the loaded caption text.
 */
#include "platform/mfc.h"

COlePropertyPage::COlePropertyPage(UINT dialogId, UINT captionId)
    : dialogId(dialogId), captionId(captionId) {
    AfxOleLockApp();
}

COlePropertyPage::~COlePropertyPage() {
    AfxOleUnlockApp();
}

HRESULT COlePropertyPage::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown))
        return E_NOINTERFACE;
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
}

ULONG COlePropertyPage::Release() {
    if (references == 0)
        return 0;
    const ULONG left = --references;
    if (left == 0)
        delete this;
    return left;
}

ModalDialog COlePropertyPage::Describe() const {
    return ModalDialog{dialogId, LoadResourceString(captionId), {}};
}
