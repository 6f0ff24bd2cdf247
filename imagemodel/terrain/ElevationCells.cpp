/*
 * Reads single cells and bilinear blends from a borrowed row-major array of doubles. Any position
 * outside the grid counts as a cell without data, so the blend can drop missing neighbours.
 */
#include "imagemodel/terrain/ElevationCells.h"

#include <cmath>

namespace QuorvantelInternalUseOnlyTypes {

namespace {

bool HasData(double value) {
    return value != NoElevation;
}

// w0 * a + w1 * b when both have data, else the one that has, else NoElevation.
double Blend(double a, double w0, double b, double w1) {
    if (HasData(a) && HasData(b))
        return w0 * a + w1 * b;
    if (HasData(a))
        return a;
    return b;
}

} // namespace

double ElevationCells::At(std::uint64_t row, std::uint64_t col) const {
    if (row >= rows || col >= cols)
        return NoElevation;
    return values[row * cols + col];
}

double ElevationCells::Nearest(double gx, double gy) const {
    // Adding 0.5 before truncation rounds a non-negative position to the nearest index, so 2.5
    // picks index 3.
    return At(static_cast<std::uint64_t>(gy + 0.5), static_cast<std::uint64_t>(gx + 0.5));
}

bool ElevationCells::Bilinear(double gx, double gy, double& value) const {
    const double c0 = std::floor(gx);
    const double r0 = std::floor(gy);
    const auto col = static_cast<std::uint64_t>(c0);
    const auto row = static_cast<std::uint64_t>(r0);
    // The x weights sum to 1: gx = 2.25 gives col 2, wx0 = 0.75 and wx1 = 0.25. At gx = cols - 1
    // the right neighbour lies outside and reads NoElevation, but its weight is 0 there anyway.
    const double wx1 = gx - c0;
    const double wx0 = (c0 + 1.0) - gx;
    const double wy1 = gy - r0;
    const double wy0 = (r0 + 1.0) - gy;
    const double a = At(row, col);
    const double b = At(row, col + 1);
    const double c = At(row + 1, col);
    const double e = At(row + 1, col + 1);
    if (!HasData(a) && !HasData(b) && !HasData(c) && !HasData(e))
        return false;
    const double top = Blend(a, wx0, b, wx1);
    const double bottom = Blend(c, wx0, e, wx1);
    value = Blend(top, wy0, bottom, wy1);
    return true;
}

} // namespace QuorvantelInternalUseOnlyTypes
