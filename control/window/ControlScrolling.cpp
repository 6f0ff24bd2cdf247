// The control's scroll sizes and its scroll, size and wheel handlers.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/view/LumivaneViewInfo.h"
#include "control/view/WheelZoom.h"

namespace {

constexpr int ZoomTool = UITypes::ToolNumber::Zoom;
// Rounds of the size handler for the resizes made from its own events.
constexpr int MostResizeRounds = 8;

} // namespace

// A bar that appears or goes resizes the client area while the bars are set: the view takes
// that size once they are, until the bars settle.
void CQuorvantelViewerCtrl::SetScrollSizes(int totalWidth, int totalHeight) {
    BeforeWindowScroll(); // the bars may scroll the window's pixels
    viewState.SetScrollSizes(GetSafeHwnd(), XYPair<int>(totalWidth, totalHeight),
                             [this] { TakeClientSize(); });
}

void CQuorvantelViewerCtrl::TakeClientSize() {
    const RECT client = ClientRectangle();
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    ClearLayerProjections();
    if (viewInfo && width > 0 && height > 0)
        viewInfo->ResizeView(width, height);
    else
        SetScrollSizes(width, height);
}

void CQuorvantelViewerCtrl::OnHScroll(UINT code, int position) {
    OnBarScroll(MAKEWORD(static_cast<BYTE>(code), 0xFE), code, position);
}

void CQuorvantelViewerCtrl::OnVScroll(UINT code, int position) {
    OnBarScroll(MAKEWORD(0xFE, static_cast<BYTE>(code)), code, position);
}

void CQuorvantelViewerCtrl::OnBarScroll(unsigned packedCode, UINT code, int position) {
    const UITypes::FlagScope handling(handlingBarStep, true);
    const bool step = code != SB_ENDSCROLL && viewInfo;
    if (step)
        overlays.BarStep(ToolDragging()); // the copyright line is not drawn while the view moves
    else if (code == SB_ENDSCROLL)
        overlays.EndBarMove();
    painter.BeginBarMove(step);
    const bool moved = viewState.Scroll(GetSafeHwnd(), packedCode, position);
    painter.EndBarMove();
    // A step that moved nothing painted nothing: the overlays it erased come back (after
    // painted steps, the window still shows them as those steps drew them).
    if (step && !moved)
        painter.DrawOverlaysAfterSteps();
    if (!viewInfo)
        return;
    FireViewUpdated(1);
    if (code == SB_ENDSCROLL) {
        FireViewUpdated(0);
        painter.DrawOverlaysAfterSteps();
        return;
    }
    if (viewInfo)
        viewInfo->UpdateCentre();
}

// A resize made while the handler runs (from inside its ViewUpdated event, say) is deferred:
// the view then takes the window's size again, until none comes, so that the last size wins.
// A container that resizes at every event (or bars that keep changing the client area) is
// answered for MostResizeRounds rounds at most; the last round fires nothing.
void CQuorvantelViewerCtrl::OnSize(UINT, int width, int height) {
    if (viewState.DeferResize())
        return;
    const auto guard = viewState.HandlingSize();
    ResizeTo(width, height, true);
    for (int round = 1; round <= MostResizeRounds && viewState.TakeDeferredResize(); ++round) {
        const RECT client = ClientRectangle();
        ResizeTo(client.right - client.left, client.bottom - client.top, round < MostResizeRounds);
    }
}

void CQuorvantelViewerCtrl::ResizeTo(int width, int height, bool notify) {
    EraseOverlays();
    ClearLayerProjections();
    DrawOverlays();
    const RECT drawnFor = ClientRectangle();
    if (viewInfo && width > 0 && height > 0) {
        viewInfo->ResizeView(width, height);
    } else {
        const RECT client = ClientRectangle();
        SetScrollSizes(client.right - client.left, client.bottom - client.top);
        if (!viewInfo)
            return;
    }
    // Bars that came or went changed the client again: the overlays sit at its edges.
    const RECT client = ClientRectangle();
    if (client.right != drawnFor.right || client.bottom != drawnFor.bottom) {
        EraseOverlays();
        DrawOverlays();
    }
    if (notify)
        FireViewUpdated(0);
}

BOOL CQuorvantelViewerCtrl::OnMouseWheel(UINT flags, short zDelta, POINT point) {
    const bool zooms = Tool == ZoomTool;
    if (zooms || !viewInfo)
        EraseOverlays();
    else
        painter.BeginBarMove(true);
    bool answer = false;
    if (zooms) {
        if (viewInfo) {
            viewInfo->ApplyZoom(UITypes::WheelZoom(viewInfo->GetZoom(), zDelta / WHEEL_DELTA),
                                true);
            answer = true;
        }
    } else {
        answer = viewState.ScrollByWheel(GetSafeHwnd(), flags, zDelta, point);
    }
    painter.EndBarMove();
    if (viewInfo)
        viewInfo->UpdateCentre();
    // A scroll has painted the new position as a rendering would: a redraw would repeat it.
    if (zooms || !answer)
        RedrawControl();
    painter.DrawOverlaysAfterSteps();
    return answer ? TRUE : FALSE;
}

XYPair<int> CQuorvantelViewerCtrl::ScrollByAndNotify(const XYPair<int>& delta) {
    if (!viewInfo)
        return XYPair<int>(0, 0);
    const XYPair<int> moved = viewInfo->PanBy(delta);
    if (moved != XYPair<int>(0, 0))
        FireViewUpdated(1);
    return moved;
}
