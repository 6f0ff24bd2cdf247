// The control's message map and its window creation.
#include "control/object/QuorvantelViewerCtrl.h"

#include <algorithm>
#include <cstdint>

namespace {

// How many times the control's extent the scroll area starts.
constexpr std::int64_t InitialScrollFactor = 4;

int Scaled(int extent) {
    return static_cast<int>(std::clamp<std::int64_t>(InitialScrollFactor * extent, 0, INT32_MAX));
}

} // namespace

LRESULT CQuorvantelViewerCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
    default:
        return COleControl::WindowProc(message, wParam, lParam);
    }
}

// The persisted image is loaded here once loading exists; the scroll position is restored
// only after it loaded.
int CQuorvantelViewerCtrl::OnCreate(CREATESTRUCTW* create) {
    if (COleControl::OnCreate(create) == -1)
        return -1;
    int width = 0, height = 0;
    GetControlSize(&width, &height);
    SetScrollSizes(Scaled(width), Scaled(height));
    return 0;
}
