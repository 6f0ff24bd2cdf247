#include "control/paint/TransientDrawing.h"

namespace UITypes {

void DrawTransientFigure(HWND window, const XYPair<int>& scroll, const TransientFigure& figure) {
    if (window == nullptr || figure.count == 0)
        return;
    const HDC dc = GetDC(window);
    if (dc == nullptr)
        return;
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, -scroll.x, -scroll.y, nullptr);
    if (figure.kind == TransientFigure::Kind::FocusBox) {
        if (figure.count >= 2) {
            const RECT box{figure.points[0].x, figure.points[0].y, figure.points[1].x,
                           figure.points[1].y};
            DrawFocusRect(dc, &box);
        }
    } else {
        const int previous = SetROP2(dc, R2_NOT);
        MoveToEx(dc, figure.points[0].x, figure.points[0].y, nullptr);
        for (std::size_t at = 1; at < figure.count; ++at)
            LineTo(dc, figure.points[at].x, figure.points[at].y);
        SetROP2(dc, previous);
    }
    ReleaseDC(window, dc);
}

} // namespace UITypes
