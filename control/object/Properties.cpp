// The properties and small methods whose whole behaviour is a stored value.
#include "control/object/QuorvantelViewerCtrl.h"

void CQuorvantelViewerCtrl::SetSrc(const std::wstring& value) {
    src = value;
    OnPropertyChanged();
}

void CQuorvantelViewerCtrl::SetAutoUpdateImageList(short value) {
    AutoUpdateImageList = value;
    OnPropertyChanged();
}

// While the pan tool drags, the overlays stay off until its release.
void CQuorvantelViewerCtrl::SetDisplayCompass(short value) {
    overlays.SetDisplayCompass(value);
    painter.ApplyOverlayVisibility();
    OnDisplayCompassChanged();
}

void CQuorvantelViewerCtrl::OnPropertyChanged() {
    lastErrorText.clear();
    SetModifiedFlag(TRUE);
}

void CQuorvantelViewerCtrl::OnDisplayCompassChanged() {
    lastErrorText.clear();
    RedrawControl();
    SetModifiedFlag(TRUE);
}

int CQuorvantelViewerCtrl::SetDefaultCopyrightText(BSTR text) {
    // A null or empty text keeps the one set before.
    if (SysStringLen(text) != 0)
        defaultCopyrightText = BstrToString(text);
    return 0;
}

int CQuorvantelViewerCtrl::DoSetCrosshairLocation(double latitude, double longitude) {
    crosshair.x = longitude;
    crosshair.y = latitude;
    RedrawControl();
    return 0;
}

int CQuorvantelViewerCtrl::GetFirstThumbNail(BSTR*, BSTR*, double) {
    return E_FAIL;
}
