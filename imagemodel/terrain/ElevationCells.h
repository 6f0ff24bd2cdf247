// The cell look-ups that ElevationGrid and ElevationSource share: the nearest cell and the
// bilinear blend of the four cells around a grid position, -9999.0 marking a cell without data.
#pragma once

#include <cstdint>

namespace QuorvantelInternalUseOnlyTypes {

inline constexpr double NoElevation = -9999.0;

// The look-up modes: 1 blends the four neighbours, any other value takes the nearest cell.
enum ElevationLookup : int {
    NearestElevation = 0,
    BilinearElevation = 1,
};

// A rows x cols row-major grid of values; callers keep gx in [0, cols - 1] and gy in
// [0, rows - 1].
struct ElevationCells {
    const double* values = nullptr;
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;

    // The cell (trunc(gy + 0.5), trunc(gx + 0.5)).
    double Nearest(double gx, double gy) const;
    // Blends the neighbours that have data, each row pair first, then the two rows; a missing
    // partner leaves the other value unweighted. False, with value untouched, when all four
    // lack data.
    bool Bilinear(double gx, double gy, double& value) const;

private:
    // The cell's value, or NoElevation outside the grid.
    double At(std::uint64_t row, std::uint64_t col) const;
};

} // namespace QuorvantelInternalUseOnlyTypes
