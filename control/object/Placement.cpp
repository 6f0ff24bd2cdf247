// The placement of the control's window in the container: it always covers the whole position
// rectangle and is clipped by a window region.
#include "control/object/QuorvantelViewerCtrl.h"

#include <algorithm>

namespace {

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Intersection(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

bool Equal(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(window, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, GetParent(window), corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

} // namespace

BOOL CQuorvantelViewerCtrl::OnSetObjectRects(const RECT* position, const RECT* clip) {
    if (position == nullptr)
        return FALSE;
    m_rcPos = *position;
    // This framework has no UI activation and no tracker rectangle: the working rectangle is
    // the position rectangle.
    const RECT working = *position;
    RECT visible = working;
    POINT reference{0, 0};
    if (clip != nullptr && !IsEmpty(*clip)) {
        visible = Intersection(*clip, working);
        reference = POINT{visible.left, visible.top};
    }
    const LONG dx = working.left - reference.x;
    const LONG dy = working.top - reference.y;
    windowOffset = POINT{dx <= 0 ? dx : 0, dy <= 0 ? dy : 0};

    HWND window = GetSafeHwnd();
    if (window == nullptr)
        return TRUE;
    RECT region{visible.left - working.left, visible.top - working.top,
                visible.right - working.left, visible.bottom - working.top};
    SetWindowRgn(window, CreateRectRgnIndirect(&region), TRUE);
    if (!Equal(RectInParent(window), working))
        MoveWindow(window, working.left, working.top, working.right - working.left,
                   working.bottom - working.top, TRUE);
    return TRUE;
}
