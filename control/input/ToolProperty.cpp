// The Tool property: which of the ten tool user interfaces receives the window's input, and
// attaching the tools to the loaded image.
#include "control/object/QuorvantelViewerCtrl.h"

namespace {

constexpr int FirstTool = 1;
constexpr int LastTool = 10;
constexpr int NavigateToolType = 8;

bool IsTool(int type) {
    return type >= FirstTool && type <= LastTool;
}

// Choosing these tools keeps the annotations on screen.
bool KeepsAnnotations(int type) {
    return type == 6 || type == 9 || type == 10;
}

} // namespace

void CQuorvantelViewerCtrl::SetTool(int type) {
    ClearLastError();
    // The new tool starts without a press.
    if ((IsTool(type) ? type : 0) != Tool)
        EndGesture();
    Tool = 0;
    if (IsTool(type)) {
        Tool = type;
        AttachActiveTool();
        if (type == NavigateToolType)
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
    for (int type = FirstTool; type <= LastTool; ++type) {
        UITypes::ToolUserInterface* tool = GetToolUI(type);
        tool->SetViewInfo(nullptr);
        tool->SetImageData(nullptr);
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
    switch (tool) {
    case 1:
        return &searchTool;
    case 2:
        return &distanceTool;
    case 3:
        return &bearingTool;
    case 4:
        return &areaTool;
    case 5:
        return &heightTool;
    case 6:
        return &zoomTool;
    case 7:
        return &elevationTool;
    case 8:
        return &navigateTool;
    case 9:
        return &extractTool;
    case 10:
        return &panTool;
    default:
        return nullptr;
    }
}

const UITypes::ToolUserInterface* CQuorvantelViewerCtrl::GetToolUI(int tool) const {
    return const_cast<CQuorvantelViewerCtrl*>(this)->GetToolUI(tool);
}

void CQuorvantelViewerCtrl::FireMeasureEvent(int dispid, double value) {
    using namespace QuorvantelInternalUseOnlyTypes;
    switch (dispid) {
    case DistanceEvent:
        FireDistance(value);
        break;
    case AreaEvent:
        FireArea(value);
        break;
    case BearingEvent:
        FireBearing(value);
        break;
    case HeightEvent:
        FireHeight(value);
        break;
    case ElevationEvent:
        FireElevation(value);
        break;
    case WalkingManEvent:
        FireWalkingMan(value);
        break;
    default:
        break;
    }
}
