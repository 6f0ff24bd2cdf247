// The control's window: its creation (the persisted image and scroll position come back) and
// the messages of scrolling, sizing, printing, the wheel and the cursor.
#include "control/object/QuorvantelViewerCtrl.h"
#include "control/view/ScrollBars.h"

namespace {

// Thumb-track requests on one bar only (0xFE: no action on the other).
constexpr unsigned HorizontalThumbTrack = MAKEWORD(SB_THUMBTRACK, 0xFE);
constexpr unsigned VerticalThumbTrack = MAKEWORD(0xFE, SB_THUMBTRACK);

} // namespace

int CQuorvantelViewerCtrl::OnCreate(CREATESTRUCTW* create) {
    if (COleControl::OnCreate(create) == -1)
        return -1;
    int width = 0;
    int height = 0;
    GetControlSize(&width, &height);
    SetScrollSizes(width * 4, height * 4);
    if (!ImagePath.empty() && Load(ImagePath) >= 0) {
        const UITypes::ControlView::SavedPosition saved = viewState.Saved();
        viewState.Scroll(GetSafeHwnd(), HorizontalThumbTrack, saved.x);
        viewState.Scroll(GetSafeHwnd(), VerticalThumbTrack, saved.y);
        // The view keeps the restored position through the first WM_SIZE.
        if (viewInfo)
            viewInfo->UpdateCentre();
    }
    return 0;
}

LRESULT CQuorvantelViewerCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
        OnHScroll(static_cast<UINT>(ScrollCodeOf(wParam)), ScrollPositionOf(wParam));
        return 0;
    case WM_VSCROLL:
        OnVScroll(static_cast<UINT>(ScrollCodeOf(wParam)), ScrollPositionOf(wParam));
        return 0;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<UINT_PTR>(lParam)),
               HIWORD(static_cast<UINT_PTR>(lParam)));
        return 0;
    case WM_PRINT:
    case WM_PRINTCLIENT:
        return OnPrint(reinterpret_cast<HDC>(wParam));
    case WM_MOUSEWHEEL:
        EndUnendedBarMove();
        return OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam),
                            POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_KEYDOWN:
        EndUnendedBarMove();
        RouteInput(message, wParam, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        EndGesture();
        return 0;
    case WM_SETCURSOR:
        if (OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(static_cast<UINT_PTR>(lParam))))
            return TRUE;
        return COleControl::WindowProc(message, wParam, lParam);
    default:
        return COleControl::WindowProc(message, wParam, lParam);
    }
}
