// Transient figures drawn straight into a window over what the paint put there: inverted lines
// (R2_NOT, so drawing a figure twice gives the window back) and focus rectangles. Points are
// logical points of a device context whose origin is at minus the scroll position.
#pragma once

#include "foundation/geometry/XYPair.h"
#include "platform/window.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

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
    bool operator==(const TransientFigure& other) const;
};

// Draws the figure into the window's own pixels, its device context's origin at minus scroll.
void DrawTransientFigure(HWND window, const XYPair<int>& scroll, const TransientFigure& figure);

// The figures a window shows over its painter's pixels, in logical points, which a scroll of the
// window's pixels moves with them. Drawing a figure that is shown erases it. Whoever writes the
// window's pixels lifts the figures for the time it writes: they are drawn once more (which
// erases them) and again afterwards, so they lie over the pixels written and every pixel not
// written is as it was.
class ShownFigures {
public:
    // Draws the figure into the window at the scroll position and notes it, or notes that it
    // is gone when it was shown.
    void Draw(HWND window, const XYPair<int>& scroll, const TransientFigure& figure);
    // The figures stay in the window's pixels, for a paint to cover: none is drawn again.
    void Forget() { figures.clear(); }
    bool Empty() const { return figures.empty(); }

    class Lift {
    public:
        Lift(ShownFigures& shown, HWND window);
        ~Lift();
        Lift(const Lift&) = delete;
        Lift& operator=(const Lift&) = delete;

    private:
        ShownFigures& shown;
        HWND window;
    };
    // Nested lifts act as the outermost alone.
    [[nodiscard]] Lift LiftFrom(HWND window) { return Lift(*this, window); }

private:
    void DrawAll(HWND window) const;

    std::vector<TransientFigure> figures;
    int lifts = 0;
};

} // namespace UITypes
