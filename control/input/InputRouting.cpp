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
void CQuorvantelViewerCtrl::OnLButtonDown(UINT flags, const XYPair<int>& point) {
    Press(&UITypes::ToolUserInterface::OnLButtonDown, flags, point);
}

// A press or a double-click handed to the tool's handler (pressOf). One that starts no gesture
// (no image, a pixel above the horizon) takes no capture, so no release of it may come: it
// leaves the overlays and DisplayCompass as they were. A double-click takes no capture either:
// the release after it goes to whatever window is under the pointer and may never come here. So
// the overlays are erased around the handler only and drawn again at once unless the tool holds
// the button (and with it the capture, whose release or loss ends the gesture). One that comes
// while a drag still holds the button, its release never sent, ends that drag first, as a loss
// of the capture does.
void CQuorvantelViewerCtrl::Press(PressHandler pressOf, UINT flags, const XYPair<int>& point) {
    const int tool = Tool;
    UITypes::ToolUserInterface* handler = GetToolUI(tool);
    if (!handler)
        return;
    EndGesture();
    EraseOverlays();
    painter.ForgetFigures();
    (handler->*pressOf)(flags, point);
    if (!handler->IsButtonHeld())
        DrawOverlays();
    else
        BeginDrag(tool);
}

void CQuorvantelViewerCtrl::OnLButtonUp(UINT flags, const XYPair<int>& point) {
    const int tool = Tool;
    const std::size_t annotationsBefore = annotations.size();
    UITypes::ToolUserInterface* handler = GetToolUI(tool);
    if (handler)
        handler->OnLButtonUp(flags, point);
    else
        annotations.clear();
    EndDrag();
    // A press that started nothing leaves the annotations as they are.
    if (RebuildsAnnotations(tool) && !handler->PressStartedNothing()) {
        annotations.clear();
        // A failure leaves what the list holds.
        const ReturnStatusPoolPtr made = handler->MakeAnnotations(annotations);
    }
    if (tool == ToolNumber::Pan)
        FireViewUpdated(0);
    if (!annotations.empty() || annotationsBefore > 0 || tool == ToolNumber::Pan)
        RedrawControl();
    if (tool != ToolNumber::None && tool != ToolNumber::Pan)
        DrawOverlays();
}

void CQuorvantelViewerCtrl::OnLButtonDblClk(UINT flags, const XYPair<int>& point) {
    Press(&UITypes::ToolUserInterface::OnLButtonDblClk, flags, point);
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
// a whole new rendering, the capture is given back and the overlays come back.
void CQuorvantelViewerCtrl::EndGesture() {
    UITypes::ToolUserInterface* handler = GetToolUI(Tool);
    if (!handler || !handler->EndGesture())
        return;
    EndDrag();
    RedrawControl();
}

// The overlays the press erased stay away while the tool drags: a scroll, a resize or a paint
// during the drag does not bring them back.
void CQuorvantelViewerCtrl::BeginDrag(int tool) {
    overlays.BeginDrag(tool == ToolNumber::Pan);
    painter.ApplyOverlayVisibility();
}

// A drag's release or end: what the tool left in the window goes with the next paint, and the
// overlays come back as the container set them (also when set during the drag), with the bar
// steps its auto-scroll sent. A release without a press keeps what the container set.
void CQuorvantelViewerCtrl::EndDrag() {
    painter.ForgetFigures();
    const bool stepsEnded = overlays.EndDragSteps();
    if (overlays.EndDrag() || stepsEnded)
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
