// The Tool property: which tool of the tool table receives the window's input, and attaching
// the tools to the loaded image.
#include "control/object/QuorvantelViewerCtrl.h"

#include "control/events/ControlEvents.h"

namespace {

namespace ToolNumber = UITypes::ToolNumber;
using UITypes::FindTool;
using UITypes::KeepsAnnotations;

} // namespace

void CQuorvantelViewerCtrl::SetTool(int type) {
    ClearLastError();
    // The new tool starts without a press.
    const int chosen = FindTool(type) ? type : ToolNumber::None;
    if (chosen != Tool)
        EndGesture();
    Tool = chosen;
    if (chosen != ToolNumber::None) {
        AttachActiveTool();
        if (chosen == ToolNumber::Navigate)
            RestartNavigateWalk();
    } else {
        ShowArrowCursor();
    }
    if (!KeepsAnnotations(type)) {
        ClearLayerProjections();
        annotations.clear();
        RedrawControl();
    }
    SetModifiedFlag(TRUE);
}

void CQuorvantelViewerCtrl::AttachActiveTool() {
    UITypes::ToolUserInterface* tool = GetToolUI(Tool);
    if (!tool || !image)
        return;
    // A failed copy leaves the tool's system as it was.
    const ReturnStatusPoolPtr copied = tool->ToolCoordSys().CopyCoordSystem(image->GetCoordSys());
    tool->SetViewInfo(viewInfo);
    if (!imageData)
        CreateViewImageData();
    if (!imageData)
        return;
    tool->SetImageData(imageData);
    tool->ApplyCursor();
}

// Every tool forgets the view state and the image data, so that input after an Unload changes
// nothing; a drag in progress gives the capture back.
void CQuorvantelViewerCtrl::DetachTools() {
    for (const UITypes::ToolRow& row : UITypes::ToolTable) {
        UITypes::ToolUserInterface& tool = tools.Of(row);
        tool.SetViewInfo(nullptr);
        tool.SetImageData(nullptr);
    }
    const HWND window = GetSafeHwnd();
    if (window && GetCapture() == window)
        ReleaseCapture();
}

void CQuorvantelViewerCtrl::ShowArrowCursor() {
    SetWindowCursor(LoadCursorW(nullptr, IDC_ARROW));
}

bool CQuorvantelViewerCtrl::OnSetCursor(HWND window, UINT hitTest) {
    if (!windowCursor || window != GetSafeHwnd() || hitTest != HTCLIENT)
        return false;
    SetCursor(windowCursor);
    return true;
}

UITypes::ToolUserInterface* CQuorvantelViewerCtrl::GetToolUI(int tool) {
    return tools.Find(tool);
}

const UITypes::ToolUserInterface* CQuorvantelViewerCtrl::GetToolUI(int tool) const {
    return const_cast<CQuorvantelViewerCtrl*>(this)->GetToolUI(tool);
}

void CQuorvantelViewerCtrl::FireMeasureEvent(DISPID event, double value) {
    if (ControlEvents::CarriesOneMeasure(event))
        FireEvent(event, {ScopedVariant::R8(value)});
}
