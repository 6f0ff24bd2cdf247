// Transient figures drawn straight into a window over what the paint put there: inverted lines
// (R2_NOT, so drawing a figure twice gives the window back) and focus rectangles. Points are
// logical points of a device context whose origin is at minus the scroll position.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "platform/window.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace UITypes {

struct TransientFigure {
    enum class Kind {
        // A polyline from the first point through the others, inverting the pixels.
        InvertedLines,
        // A focus rectangle from the first point (left, top) to the second (right, bottom).
        FocusBox,
    };
    Kind kind = Kind::InvertedLines;
    std::array<POINT, 5> points{};
    std::size_t count = 0;

    static TransientFigure Lines(std::initializer_list<POINT> through) {
        TransientFigure figure;
        for (const POINT& point : through)
            if (figure.count < figure.points.size())
                figure.points[figure.count++] = point;
        return figure;
    }
    static TransientFigure Focus(const POINT& leftTop, const POINT& rightBottom) {
        TransientFigure figure = Lines({leftTop, rightBottom});
        figure.kind = Kind::FocusBox;
        return figure;
    }
};

// Draws the figure into the window's own pixels, its device context's origin at minus scroll.
void DrawTransientFigure(HWND window, const XYPair<int>& scroll, const TransientFigure& figure);

} // namespace UITypes
