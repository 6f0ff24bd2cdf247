/*
 * Draws the tools' figures straight into a window by inverting pixels, as a focus rectangle or
 * R2_NOT lines, so drawing the same figure twice erases it. ShownFigures records which figures are
 * on screen. Lift is a counted scope: the outermost one draws every figure again to erase them,
 * then draws them back when it ends, so the painter writes under no figure.
 */
#include "control/paint/TransientDrawing.h"
#include "control/view/ScrollBars.h"

#include <algorithm>

namespace UITypes {

// Only the first count points are compared; entries past count do not matter.
bool TransientFigure::operator==(const TransientFigure& other) const {
    return kind == other.kind && count == other.count &&
           std::equal(points.begin(), points.begin() + count, other.points.begin(),
                      [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; });
}

void DrawTransientFigure(HWND window, const XYPair<int>& scroll, const TransientFigure& figure) {
    if (window == nullptr || figure.count == 0)
        return;
    const HDC dc = GetDC(window);
    if (dc == nullptr)
        return;
    SetMapMode(dc, MM_TEXT);
    // Figure points are in scrolled content coordinates; the negative origin maps them to window
    // pixels.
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

void ShownFigures::Draw(HWND window, const XYPair<int>& scroll, const TransientFigure& figure) {
    DrawTransientFigure(window, scroll, figure);
    // An equal figure already shown has just been inverted away, so it leaves the list; otherwise
    // it joins it.
    const auto shown = std::find(figures.begin(), figures.end(), figure);
    if (shown != figures.end())
        figures.erase(shown);
    else
        figures.push_back(figure);
}

void ShownFigures::DrawAll(HWND window) const {
    if (figures.empty() || window == nullptr)
        return;
    const XYPair<int> scroll = GetDeviceScrollPosition(window);
    for (const TransientFigure& figure : figures)
        DrawTransientFigure(window, scroll, figure);
}

ShownFigures::Lift::Lift(ShownFigures& shown, HWND window) : shown(shown), window(window) {
    // Nested lifts change only the count; only the outermost erases and restores.
    if (shown.lifts++ == 0)
        shown.DrawAll(window);
}

ShownFigures::Lift::~Lift() {
    if (--shown.lifts == 0)
        shown.DrawAll(window);
}

} // namespace UITypes
