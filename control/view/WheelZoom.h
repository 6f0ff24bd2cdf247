// The zoom a wheel turn gives on the zoom tool.
#pragma once

namespace UITypes {

// Steps of 0.2 while the result stays at 1 or above, else steps of 10 % of the zoom; a factor
// that is not positive (a turn of ten notches or more backwards at once) keeps the zoom.
inline double WheelZoom(double zoom, int notches) {
    const double added = zoom + 0.2 * notches;
    if (added >= 1.0)
        return added;
    const double factor = 1.0 + 0.1 * notches;
    return factor > 0.0 ? zoom * factor : zoom;
}

} // namespace UITypes
