// The mouse and key messages of the control's window, handed to the tool the Tool property
// selects, and the annotation list rebuilt after a measuring tool's release.
#include "control/object/QuorvantelViewerCtrl.h"

namespace {

namespace ToolNumber = UITypes::ToolNumber;
using UITypes::RebuildsAnnotations;

} // namespace

void CQuorvantelViewerCtrl::RouteInput(UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT flags = static_cast<UINT>(wParam);
    const XYPair<int> point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(flags, point);
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(flags, point);
        break;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(flags, point);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(flags, point);
        break;
    case WM_KEYDOWN:
        // The repeat count in the low word of lParam, the key flags in the high word.
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<UINT_PTR>(lParam)),
                  HIWORD(static_cast<UINT_PTR>(lParam)));
        break;
    default:
        break;
    }
}

// Each handler reads Tool once: a container may change it inside an event the tool fires, and
// the message still ends with the tool that began it.
// A press that starts no gesture (no image, a pixel above the horizon) takes no capture, so no
// release of it may come: it leaves the overlays and DisplayCompass as they were. A press (or a
// double-click) that comes while a drag still holds the button, its release never sent, ends
// that drag first, as a loss of the capture does.
void CQuorvantelViewerCtrl::OnLButtonDown(UINT flags, const XYPair<int>& point) {
    const int tool = Tool;
    UITypes::ToolUserInterface* handler = GetToolUI(tool);
    if (!handler)
        return;
    EndGesture();
    EraseOverlays();
    handler->OnLButtonDown(flags, point);
    if (!handler->IsButtonHeld())
        DrawOverlays();
    else if (tool == ToolNumber::Pan)
        BeginPan();
}

void CQuorvantelViewerCtrl::OnLButtonUp(UINT flags, const XYPair<int>& point) {
    const int tool = Tool;
    const std::size_t annotationsBefore = annotations.size();
    UITypes::ToolUserInterface* handler = GetToolUI(tool);
    if (handler) {
        handler->OnLButtonUp(flags, point);
        // The bar steps its auto-scroll sent end with it; the overlays are drawn below.
        if (overlays.EndDragSteps())
            painter.ApplyOverlayVisibility();
    } else {
        annotations.clear();
    }
    // A press that started nothing leaves the annotations as they are.
    if (RebuildsAnnotations(tool) && !handler->PressStartedNothing()) {
        annotations.clear();
        // A failure leaves what the list holds.
        const ReturnStatusPoolPtr made = handler->MakeAnnotations(annotations);
    }
    if (tool == ToolNumber::Pan) {
        RestoreOverlaysAfterPan();
        FireViewUpdated(0);
    }
    if (!annotations.empty() || annotationsBefore > 0 || tool == ToolNumber::Pan)
        RedrawControl();
    if (tool != ToolNumber::None && tool != ToolNumber::Pan)
        DrawOverlays();
}

// A double-click takes no capture: the release after it goes to whatever window is under the
// pointer and may never come here. So the overlays are erased around the tool's handler only, as
// for a press that starts nothing, and drawn again at once unless the tool holds the button (and
// with it the capture, whose release or loss ends the gesture).
void CQuorvantelViewerCtrl::OnLButtonDblClk(UINT flags, const XYPair<int>& point) {
    UITypes::ToolUserInterface* handler = GetToolUI(Tool);
    if (!handler)
        return;
    EndGesture();
    EraseOverlays();
    handler->OnLButtonDblClk(flags, point);
    if (!handler->IsButtonHeld())
        DrawOverlays();
}

void CQuorvantelViewerCtrl::OnMouseMove(UINT flags, const XYPair<int>& point) {
    if (UITypes::ToolUserInterface* handler = GetToolUI(Tool))
        handler->OnMouseMove(flags, point);
}

void CQuorvantelViewerCtrl::OnKeyDown(UINT key, UINT repeatCount, UINT flags) {
    if (UITypes::ToolUserInterface* handler = GetToolUI(Tool))
        // Whether the tool used the key changes nothing here.
        (void)handler->OnKeyDown(key, repeatCount, flags);
}

// A drag in progress ends unfinished, as when the window loses the capture: the band goes with
// a whole new rendering, the capture is given back and the pan tool's overlays come back.
void CQuorvantelViewerCtrl::EndGesture() {
    UITypes::ToolUserInterface* handler = GetToolUI(Tool);
    if (!handler || !handler->EndGesture())
        return;
    if (overlays.EndDragSteps()) // the whole rendering below shows the line
        painter.ApplyOverlayVisibility();
    RestoreOverlaysAfterPan();
    RedrawControl();
}

// The overlays are not drawn while the image is dragged.
void CQuorvantelViewerCtrl::BeginPan() {
    overlays.BeginPan();
    painter.ApplyOverlayVisibility();
}

// The overlays come back as the container set them, also when set during the drag; a release
// without a press keeps what the container set.
void CQuorvantelViewerCtrl::RestoreOverlaysAfterPan() {
    if (overlays.EndPan())
        painter.ApplyOverlayVisibility();
}

bool CQuorvantelViewerCtrl::ToolDragging() {
    const UITypes::ToolUserInterface* handler = GetToolUI(Tool);
    return handler && handler->IsButtonHeld();
}

void CQuorvantelViewerCtrl::EndUnendedBarMove() {
    if (handlingBarStep || ToolDragging() || !overlays.EndUnendedSteps())
        return;
    painter.DrawOverlaysAfterSteps();
}
