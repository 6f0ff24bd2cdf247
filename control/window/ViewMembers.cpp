// The view members of the dispatch interface: centring, the crosshair, the zoom and the
// copyright switch.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/view/LumivaneViewInfo.h"
#include "control/view/ScrollBars.h"
#include "platform/kernel.h"

#include <algorithm>
#include <cmath>

int CQuorvantelViewerCtrl::ViewCenter() {
    if (!IsShowingImage())
        return 0;
    const XYPair<unsigned> half = image->GetHalfSize();
    // The positions they answer are applied to the bars already.
    (void)viewInfo->CentreOn(XYPair<double>(half.x, half.y), false);
    (void)viewInfo->ComputeScrollPosition(true, false);
    return 0;
}

int CQuorvantelViewerCtrl::ViewCrosshair() {
    if (!IsShowingImage())
        return 0;
    // Without a crosshair the view stays where it is.
    if (crosshair.y != NoCrosshair) {
        // The positions they answer are applied to the bars already.
        (void)viewInfo->CentreOn(image->GroundToPixel(crosshair), false);
        (void)viewInfo->ComputeScrollPosition(true, false);
    }
    FireViewUpdated(0);
    return 0;
}

double CQuorvantelViewerCtrl::GetZoomfactor() const {
    return viewInfo ? viewInfo->GetZoom() : 0.0;
}

void CQuorvantelViewerCtrl::SetZoomfactor(double zoom) {
    // Only a finite zoom above 0 scales the image; any other keeps the zoom.
    if (!std::isfinite(zoom) || !(zoom > 0.0))
        return;
    if (viewInfo) {
        painter.AskRedraw();
        viewInfo->ApplyZoom(zoom, true);
        FireZoom(viewInfo->GetZoom());
        ClearLayerProjections();
        FireViewUpdated(0);
    }
    SetModifiedFlag(TRUE);
}

int CQuorvantelViewerCtrl::ZoomIn() {
    return ZoomBy(true);
}

int CQuorvantelViewerCtrl::ZoomOut() {
    return ZoomBy(false);
}

int CQuorvantelViewerCtrl::ZoomBy(bool in) {
    if (!viewInfo)
        return 0;
    painter.AskRedraw();
    if (in)
        viewInfo->ZoomInAndScroll();
    else
        viewInfo->ZoomOutAndScroll();
    ClearLayerProjections();
    FireZoom(viewInfo->GetZoom());
    FireViewUpdated(0);
    return 0;
}

void CQuorvantelViewerCtrl::DisplayCopyright(short flag) {
    const bool wanted = flag != 0;
    if (wanted == overlays.DisplayCopyright())
        return;
    overlays.SetDisplayCopyright(wanted);
    painter.ApplyOverlayVisibility();
    if (copyrightOverlay)
        copyrightOverlay->DiscardSavedBackground();
    RedrawControl();
}

int CQuorvantelViewerCtrl::GetClientSize(unsigned* width, unsigned* height) {
    if (IsBadWritePtr(width, sizeof(unsigned)) || IsBadWritePtr(height, sizeof(unsigned)))
        return E_FAIL;
    // The size of the last rendering; before the first one, the client size the bars may take.
    const XYPair<unsigned>& rendered = painter.RenderedSize();
    if (rendered.x != 0 && rendered.y != 0) {
        *width = rendered.x;
        *height = rendered.y;
        return 0;
    }
    XYPair<int> size;
    XYPair<int> bars;
    (void)UITypes::GetTrueClientSize(GetSafeHwnd(), size, bars); // whether both bars fit: unused
    *width = static_cast<unsigned>(std::max(size.x, 0));
    *height = static_cast<unsigned>(std::max(size.y, 0));
    return 0;
}
