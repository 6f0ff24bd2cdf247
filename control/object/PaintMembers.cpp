// The control's side of its painter: what a rendering asks of the control, and the forwards of
// the paint members the other folders and the tools call.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/resources/Resources.h"

bool CQuorvantelViewerCtrl::IsShowingImage() const {
    // Both an image and a view are needed; either one alone counts as not showing.
    return image && viewInfo;
}

RECT CQuorvantelViewerCtrl::ClientRectangle() const {
    RECT client{0, 0, 0, 0};
    GetClientRect(GetSafeHwnd(), &client);
    return client;
}

void CQuorvantelViewerCtrl::LendView(QVTDrawing::Canvas& target) {
    target.SetImageData(imageData);
    // The canvas gets its own copy of the view state, so its changes stay off the control's view.
    // viewInfo is dereferenced, so this must be called only while a view exists.
    target.SetViewInfo(std::make_shared<ViewInfo>(*viewInfo));
}

double CQuorvantelViewerCtrl::ViewZoom() const {
    return viewInfo ? viewInfo->GetZoom() : 0.0;
}

bool CQuorvantelViewerCtrl::CrosshairInView(XYPair<int>& at) {
    // Only the latitude is checked for the unset value.
    if (crosshair.y == NoCrosshair || !IsShowingImage())
        return false;
    // The scroll position is synced first, so the ground point maps to the window at the current
    // scroll.
    viewInfo->SyncScrollPosition();
    at = viewInfo->ImageToView(image->GroundToPixel(crosshair));
    return true;
}

void CQuorvantelViewerCtrl::DisplayFailed(const std::wstring& message) {
    // Replaces the status text; the last-error text is left as it was.
    statusText = LoadResourceString(ControlResources::IDS_ERROR_DISPLAY) + L":  " + message;
}

void CQuorvantelViewerCtrl::PresentToWindow(bool crosshair) {
    painter.PresentToWindow(crosshair);
}

void CQuorvantelViewerCtrl::DrawOverlays() {
    painter.DrawOverlays();
}

void CQuorvantelViewerCtrl::EraseOverlays() {
    painter.EraseOverlays();
}

void CQuorvantelViewerCtrl::DrawTransient(const UITypes::TransientFigure& figure) {
    painter.DrawTransient(figure);
}
