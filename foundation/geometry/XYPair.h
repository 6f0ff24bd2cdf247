// Coordinate pairs and points: XYPair, Location (with LocationM, LocationZ) and XYZTriplet.
//
// Plain values, copied freely. The ordering comparisons hold only when they hold on both
// coordinates, so two pairs may be neither smaller nor greater than each other. Double pairs
// follow IEEE comparison: a coordinate that is not a number makes every comparison false
// except !=, which is true.
#pragma once

#include <type_traits>

template <typename T> class XYPair {
public:
    T x{};
    T y{};

    constexpr XYPair() = default;
    constexpr XYPair(T xValue, T yValue) : x(xValue), y(yValue) {}
    constexpr XYPair(const XYPair&) = default;
    constexpr XYPair& operator=(const XYPair&) = default;

    // A double pair built from an unsigned pair converts each coordinate.
    template <typename U>
    requires(std::is_same_v<T, double>&& std::is_same_v<U, unsigned int>) constexpr XYPair(
        const XYPair<U>& other)
        : x(static_cast<double>(other.x)), y(static_cast<double>(other.y)) {}

    constexpr bool operator==(const XYPair& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const XYPair& o) const { return x != o.x || y != o.y; }
    constexpr bool operator<(const XYPair& o) const { return x < o.x && y < o.y; }
    constexpr bool operator<=(const XYPair& o) const { return x <= o.x && y <= o.y; }
    constexpr bool operator>(const XYPair& o) const { return x > o.x && y > o.y; }
    constexpr bool operator>=(const XYPair& o) const { return x >= o.x && y >= o.y; }

    // Component-wise sum.
    constexpr XYPair operator+(const XYPair& o) const { return XYPair(x + o.x, y + o.y); }
};

// A geographic or projected point: x is the longitude (radians) or easting, y the latitude
// (radians) or northing.
class Location : public XYPair<double> {
public:
    constexpr Location() = default;
    constexpr Location(double xValue, double yValue) : XYPair<double>(xValue, yValue) {}
    constexpr explicit Location(const XYPair<double>& pair) : XYPair<double>(pair) {}
};

// Parameter types of the measured and three-dimensional vertex operations; only their
// Location part is ever read.
class LocationM : public Location {
public:
    using Location::Location;
    constexpr LocationM(const Location& location) : Location(location) {}
};

class LocationZ : public LocationM {
public:
    using LocationM::LocationM;
};

namespace BaseTypes {
template <typename T, typename P> class Matrix;
template <typename T, unsigned R, unsigned C, typename P> class SizedMatrix;
} // namespace BaseTypes

template <typename T> class XYZTriplet;

// A point or vector of three doubles. Comparisons are those of the pair: z never takes part.
// The matrix helpers are defined with the matrices (foundation/SizedMatrix.h).
template <> class XYZTriplet<double> : public XYPair<double> {
public:
    using MatrixType = BaseTypes::Matrix<double, double>;
    // A matrix cell: x is the column, y the row.
    using Cell = XYPair<unsigned int>;

    double z = 0.0;

    constexpr XYZTriplet() = default;
    constexpr XYZTriplet(double xValue, double yValue, double zValue)
        : XYPair<double>(xValue, yValue), z(zValue) {}

    // Zeroes the matrix and writes x, y, z along its first row, as far as it has columns.
    void FillColumnMatrix(MatrixType& matrix) const;
    // Zeroes the matrix and writes x, y, z down its first column, as far as it has rows.
    void FillFirstColumn(MatrixType& matrix) const;
    // Zeroes the matrix and writes x, y, z along its diagonal, as far as it reaches.
    void FillDiagonal(MatrixType& matrix) const;
    // The column (x, y, z) as a 3 x 1 matrix.
    BaseTypes::SizedMatrix<double, 3, 1, double> AsColumnMatrix() const;

    // Sets x, y, z to 0, then each to the value of its cell when the cell is inside the matrix.
    void SetFromMatrixCells(const Cell& cellX, const Cell& cellY, const Cell& cellZ,
                            const MatrixType& matrix);
    // True when the cell is inside the matrix and holds exactly 0.
    static bool IsMatrixCellZero(const Cell& cell, const MatrixType& matrix);
    static bool AreMatrixCellsZero(const Cell& cellX, const Cell& cellY, const Cell& cellZ,
                                   const MatrixType& matrix);
};
