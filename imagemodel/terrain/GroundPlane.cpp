/*
 * Models the ground under an image as a rows x cols mesh of 3D points, addressed by normalised
 * image position scaled by ratio, and finds where a line meets that mesh. Initialize allocates the
 * points and, given a source, copies them and derives the x/y bounds and a boundary outline. The
 * point setters change points later without touching those bounds. Line casts need IsComplete:
 * FindCell picks a start cell, IntersectCell tests its two triangles, and SpiralSearch walks
 * outwards ring by ring until a triangle is hit.
 */
#include "imagemodel/terrain/GroundPlane.h"
#include "imagemodel/terrain/TripletMath.h"
#include "imagemodel/terrain/TypesFailure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace QuorvantelInternalUseOnlyTypes {

using namespace QVTTypes;

namespace {

// A determinant closer to 0 than this means the line runs parallel to the triangle.
constexpr double ParallelTolerance = 1e-6;
// How far outside an edge a hit may fall and still count, as barycentric slack.
constexpr double EdgeTolerance = 1e-10;

bool IsFinite(const XYPair<double>& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// The cell index and fraction of a grid position on an axis of count points, truncated towards
// 0 (a position just before the grid keeps cell 0 with a negative fraction). A position before
// the first cell or beyond the last is moved onto it (fraction 0 or 1): answers true then.
bool PlaceOnAxis(double position, std::uint32_t count, int& index, double& fraction) {
    // trunc, not floor: -0.3 truncates to -0, which is not below 0, so the position stays in cell
    // 0 with fraction -0.3 and no correction is reported.
    const double cell = std::trunc(position);
    // count points make count - 1 cells, so the last cell index is count - 2. Example: with count
    // = 5, position 3.7 gives cell 3 and fraction 0.7, while 4.0, the last point itself, gives
    // cell 3, fraction 1 and answers true.
    const double lastCell = static_cast<double>(count) - 2.0;
    if (cell < 0.0) {
        index = 0;
        fraction = 0.0;
        return true;
    }
    if (cell > lastCell) {
        // With count = 1 lastCell is -1, so the index is held at 0.
        index = static_cast<int>(std::max(lastCell, 0.0));
        fraction = 1.0;
        return true;
    }
    index = static_cast<int>(cell);
    fraction = position - cell;
    return false;
}

} // namespace

GroundPlane::GroundPlane(const GeoCoordSys& system) {
    // A failed copy leaves no functions; the measures say so.
    (void)coordSys.CopyCoordSystem(system);
    lengthUnit = static_cast<unsigned>(coordSys.GetLengthUnit());
    Reset();
}

// Delegating first gives this object the other's coordinate system and a reset state before Assign
// runs.
GroundPlane::GroundPlane(const GroundPlane& other) : GroundPlane(other.coordSys) {
    Assign(other);
}

GroundPlane& GroundPlane::operator=(const GroundPlane& other) {
    Assign(other);
    return *this;
}

GroundPlane::~GroundPlane() = default;

void GroundPlane::Reset() {
    rows = 0;
    cols = 0;
    points.reset();
    ratio = 1.0;
    flags = 0;
    minX = maxX = minY = maxY = 0.0;
}

ReturnStatusPoolPtr GroundPlane::Initialize(std::uint32_t rowCount, std::uint32_t colCount,
                                            double ratioValue, const Triplet* source) {
    Reset();
    const std::uint64_t count = static_cast<std::uint64_t>(rowCount) * colCount;
    if (rowCount == 0 || colCount == 0 || !(ratioValue > 0.0) || count > MaxPointCount)
        return TypesFailure(InvalidParameter);
    // rows, cols and ratio are kept even if the allocation then fails; IsComplete still fails
    // because points is null.
    rows = rowCount;
    cols = colCount;
    ratio = ratioValue;
    points.reset(new (std::nothrow) Triplet[count]);
    if (!points)
        return TypesFailure(OutOfMemory);
    // Without a source the bounds stay 0 and the outline keeps whatever it held, since Reset does
    // not clear it and only DeriveBounds rebuilds it.
    if (source == nullptr)
        return SuccessStatus();
    std::copy(source, source + count, points.get());
    DeriveBounds();
    return SuccessStatus();
}

void GroundPlane::Assign(const GroundPlane& other) {
    if (this == &other)
        return;
    // Flags are copied only after a successful Initialize, so a failed copy leaves flags 0 and
    // IsComplete false. Bounds and outline are re-derived from the copied points, not copied.
    if (Initialize(other.rows, other.cols, other.ratio, other.points.get()).IsSuccess())
        flags = other.flags;
    // A failed copy leaves no functions; the measures say so.
    (void)coordSys.CopyCoordSystem(other.coordSys);
    lengthUnit = other.lengthUnit;
}

ReturnStatusPoolPtr GroundPlane::SetHeight(std::uint32_t row, std::uint32_t col, double z) {
    if (!IsInGrid(row, col))
        return TypesFailure(InvalidParameter);
    points[IndexOf(row, col)].z = z;
    return SuccessStatus();
}

ReturnStatusPoolPtr GroundPlane::GetHeight(std::uint32_t row, std::uint32_t col, double& z) const {
    if (!IsInGrid(row, col))
        return TypesFailure(InvalidParameter);
    z = points[IndexOf(row, col)].z;
    return SuccessStatus();
}

ReturnStatusPoolPtr GroundPlane::SetPoint(std::uint32_t row, std::uint32_t col,
                                          const Triplet& point) {
    if (!IsInGrid(row, col))
        return TypesFailure(InvalidParameter);
    // minX..maxY and the outline stay as last derived, so moving x or y here does not change which
    // ground points ImagePointToGround accepts.
    points[IndexOf(row, col)] = point;
    return SuccessStatus();
}

ReturnStatusPoolPtr GroundPlane::GetPoint(std::uint32_t row, std::uint32_t col,
                                          Triplet& point) const {
    if (!IsInGrid(row, col))
        return TypesFailure(InvalidParameter);
    point = points[IndexOf(row, col)];
    return SuccessStatus();
}

bool GroundPlane::IsComplete() const {
    return points != nullptr && rows >= 2 && cols >= 2 && (flags & CompleteFlags) == CompleteFlags;
}

void GroundPlane::DeriveBounds() {
    if (!points)
        return;
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        // A bound that is not a number gives way to a value of its side's sign.
        if (x > maxX || (std::isnan(maxX) && x > 0.0))
            maxX = x;
        else if (x < minX || (std::isnan(minX) && x < 0.0))
            minX = x;
        if (y > maxY || (std::isnan(maxY) && y > 0.0))
            maxY = y;
        else if (y < minY || (std::isnan(minY) && y < 0.0))
            minY = y;
    }
    RebuildOutline();
}

// Row 0 left to right, the last column downwards, the last row right to left, column 0
// upwards, ending on the first point.
void GroundPlane::RebuildOutline() {
    ReturnStatusPoolPtr dropped;
    outline.Clear(dropped);
    // Example: a 3 x 3 grid appends (0,0) (0,1) (0,2) (1,2) (2,2) (2,1) (2,0) (1,0) (0,0), nine
    // vertices with the first repeated.
    const int lastRow = static_cast<int>(rows) - 1;
    const int lastCol = static_cast<int>(cols) - 1;
    auto append = [this](int row, int col) {
        ReturnStatusPoolPtr ignored;
        int index = 0;
        const Triplet& point = PointAt(row, col);
        outline.AppendVertex(ignored, Location(point.x, point.y), index);
    };
    for (int col = 0; col <= lastCol; ++col)
        append(0, col);
    for (int row = 1; row <= lastRow; ++row)
        append(row, lastCol);
    for (int col = lastCol - 1; col >= 0; --col)
        append(lastRow, col);
    for (int row = lastRow - 1; row >= 0; --row)
        append(row, 0);
    outline.RecomputeBoundingBox();
}

XYPair<double> GroundPlane::GridPosition(const XYPair<double>& normalized) const {
    // Example: with cols = 5 and ratio = 2, n.x = 0.25 maps to 4 * (0.5 + 0.5) = 4, the last
    // column, while n.x = 0 still maps to 2.
    return XYPair<double>((static_cast<double>(cols) - 1.0) * (normalized.x * ratio + 0.5),
                          (static_cast<double>(rows) - 1.0) * (normalized.y * ratio + 0.5));
}

bool GroundPlane::IsInsideWindow(const XYPair<double>& normalized) const {
    // This is the same scaled window as GridPosition: inside exactly when the grid position lies
    // on the grid on both axes.
    return std::fabs(normalized.x * ratio) <= 0.5 && std::fabs(normalized.y * ratio) <= 0.5;
}

double GroundPlane::HeightAtImagePoint(const XYPair<double>& normalized) const {
    // Needs no completion flags and works on a single row or column; the result is NaN when there
    // are no points or the position is not finite.
    if (!points || rows == 0 || cols == 0 || !IsFinite(normalized))
        return std::numeric_limits<double>::quiet_NaN();
    const XYPair<double> g = GridPosition(normalized);
    // Clamping gives a point beyond the window the height at the nearest edge rather than failing.
    const double gx = std::clamp(g.x, 0.0, static_cast<double>(cols) - 1.0);
    const double gy = std::clamp(g.y, 0.0, static_cast<double>(rows) - 1.0);
    const int c0 = static_cast<int>(std::floor(gx));
    const int r0 = static_cast<int>(std::floor(gy));
    // At the last column c0 is already cols - 1, so c1 repeats it and fx is 0; the same holds for
    // rows.
    const int c1 = c0 + 1 < static_cast<int>(cols) ? c0 + 1 : static_cast<int>(cols) - 1;
    const int r1 = r0 + 1 < static_cast<int>(rows) ? r0 + 1 : static_cast<int>(rows) - 1;
    const double fx = gx - c0;
    const double fy = gy - r0;
    const double top = (1.0 - fx) * PointAt(r0, c0).z + fx * PointAt(r0, c1).z;
    const double bottom = (1.0 - fx) * PointAt(r1, c0).z + fx * PointAt(r1, c1).z;
    return (1.0 - fy) * top + fy * bottom;
}

ReturnStatusPoolPtr GroundPlane::FindCell(const XYPair<double>& normalized, Cell& cell) const {
    cell = Cell{};
    if (!IsFinite(normalized))
        return TypesFailure(InvalidParameter);
    const XYPair<double> g = GridPosition(normalized);
    const bool rowCorrected = PlaceOnAxis(g.y, rows, cell.row, cell.fy);
    const bool colCorrected = PlaceOnAxis(g.x, cols, cell.col, cell.fx);
    // The cell's diagonal runs from its top-left to its bottom-right point. fx > fy puts the
    // position above it, in the triangle IntersectCell calls upper.
    cell.upper = cell.fx > cell.fy;
    // Both axes are always placed, so cell holds the clamped cell even when the status is a
    // failure.
    return rowCorrected || colCorrected ? TypesFailure(InvalidParameter) : SuccessStatus();
}

bool GroundPlane::IntersectRayTriangle(const Triplet& origin, const Triplet& direction,
                                       const Triplet& a, const Triplet& b, const Triplet& c,
                                       Triplet& hit) {
    // Edges from A and the determinant of the line against them.
    const Triplet e1 = Difference(b, a);
    const Triplet e2 = Difference(c, a);
    const Triplet p = Cross(direction, e2);
    const double det = Dot(e1, p);
    // A determinant near 0 on either side is rejected before it is used as a divisor below.
    if (det > -ParallelTolerance && det < ParallelTolerance)
        return false;
    // Barycentric u along AB.
    const Triplet t = Difference(origin, a);
    const double u = Dot(t, p) / det;
    // Written as a negation so a NaN u also fails; u gets no edge slack, unlike v.
    if (!(u >= 0.0 && u <= 1.0))
        return false;
    // Barycentric v along AC, with slack on the edges.
    const Triplet q = Cross(t, e1);
    double v = Dot(q, direction) / det;
    if (v < 0.0) {
        if (v < -EdgeTolerance)
            return false;
        v = 0.0;
    }
    if (u + v > 1.0) {
        if (u + v > 1.0 + EdgeTolerance)
            return false;
        v = 1.0 - u;
    }
    // A NaN v passes both slack tests, so it is caught here.
    if (std::isnan(v))
        return false;
    // The hit is the barycentric mix of the vertices, not origin plus a distance along direction.
    // No distance is tested, so a crossing anywhere on the whole line counts, behind origin
    // included.
    hit = Sum(Sum(Scaled(a, 1.0 - u - v), Scaled(b, u)), Scaled(c, v));
    return true;
}

bool GroundPlane::IntersectCell(int row, int col, bool upperFirst, const Triplet& origin,
                                const Triplet& direction, Triplet& hit) const {
    // row + 1 and col + 1 must lie inside the grid. FindCell yields indices of at most count - 2,
    // and SpiralSearch tests only cells below cellRows and cellCols.
    const Triplet& topLeft = PointAt(row, col);
    const Triplet& bottomRight = PointAt(row + 1, col + 1);
    const Triplet& topRight = PointAt(row, col + 1);
    const Triplet& bottomLeft = PointAt(row + 1, col);
    auto upper = [&] {
        return IntersectRayTriangle(origin, direction, topLeft, bottomRight, topRight, hit);
    };
    auto lower = [&] {
        return IntersectRayTriangle(origin, direction, topLeft, bottomLeft, bottomRight, hit);
    };
    // The triangle holding the start position is tried first; hit is written only by the triangle
    // that succeeds.
    return upperFirst ? (upper() || lower()) : (lower() || upper());
}

// A square spiral of growing rings around the start cell; a side stops being walked past the
// grid's edge, and the search ends once all four sides are past it. Cells off the grid count
// as steps but are not tested.
bool GroundPlane::SpiralSearch(const Cell& start, const Triplet& origin, const Triplet& direction,
                               Triplet& hit) const {
    const int cellRows = static_cast<int>(rows) - 1;
    const int cellCols = static_cast<int>(cols) - 1;
    int row = start.row;
    int col = start.col;
    bool right = true, down = true, left = true, up = true;
    auto test = [&] {
        return row >= 0 && row < cellRows && col >= 0 && col < cellCols &&
               IntersectCell(row, col, true, origin, direction, hit);
    };
    int steps = 0;
    // Sides grow 1, 1, 2, 2, 3, 3 and so on. From (r, c) the walk goes to (r, c+1), (r+1, c+1),
    // (r+1, c), (r+1, c-1), (r, c-1), (r-1, c-1), then three steps right, so each ring encloses
    // the last. The start cell is not retested.
    while (right || down || left || up) {
        ++steps;
        for (int i = 0; i < steps; ++i) {
            // A flag clears the first time its walk passes the edge and is never set again. The
            // walk goes on off the grid so the ring stays square.
            if (++col >= cellCols)
                right = false;
            if (test())
                return true;
        }
        for (int i = 0; i < steps; ++i) {
            if (++row >= cellRows)
                down = false;
            if (test())
                return true;
        }
        ++steps;
        for (int i = 0; i < steps; ++i) {
            if (--col < 0)
                left = false;
            if (test())
                return true;
        }
        for (int i = 0; i < steps; ++i) {
            if (--row < 0)
                up = false;
            if (test())
                return true;
        }
    }
    return false;
}

ReturnStatusPoolPtr GroundPlane::IntersectRayMesh(const XYPair<double>& normalized,
                                                  const Triplet& origin, const Triplet& direction,
                                                  Triplet& hit) const {
    if (!IsComplete())
        return TypesFailure(NotInitialized);
    if (!IsFinite(normalized))
        return TypesFailure(InvalidParameter);
    Cell start;
    (void)FindCell(normalized, start); // off the grid: the nearest cell, as wanted
    Triplet found;
    if (IntersectCell(start.row, start.col, start.upper, origin, direction, found) ||
        SpiralSearch(start, origin, direction, found)) {
        // hit changes only on success; on failure it keeps the caller's value.
        hit = found;
        return SuccessStatus();
    }
    return TypesFailure(MeshIntersectionFailed);
}

ReturnStatusPoolPtr GroundPlane::ImagePointToGround(const XYPair<double>& normalized,
                                                    Triplet& point) const {
    if (!IsComplete())
        return TypesFailure(NotInitialized);
    if (!IsFinite(normalized))
        return TypesFailure(InvalidParameter);
    // Negated so a NaN coordinate is out of bounds too.
    if (!(point.x >= minX && point.x <= maxX && point.y >= minY && point.y <= maxY))
        return TypesFailure(OutOfBounds);
    // A position outside the scaled window is still accepted when the ground point lies inside the
    // mesh outline.
    if (!IsInsideWindow(normalized) && !outline.ContainsPoint(Location(point.x, point.y), coordSys))
        return TypesFailure(OutOfBounds);
    Triplet hit;
    // A vertical line through (x, y) from z = 0 along +z. Since any crossing counts, the hit is
    // the mesh height above or below, and normalized only chooses where the search starts.
    if (!IntersectRayMesh(normalized, Triplet(point.x, point.y, 0.0), Triplet(0.0, 0.0, 1.0), hit)
             .IsSuccess())
        return TypesFailure(CalculationFailed);
    // Only z is written, and only on success.
    point.z = hit.z;
    return SuccessStatus();
}

ReturnStatusPoolPtr GroundPlane::DepthAtOffset(const XYPair<double>& normalized,
                                               Triplet& point) const {
    Triplet copy = point;
    ReturnStatusPoolPtr status = ImagePointToGround(normalized, copy);
    if (status.IsSuccess())
        point.z = copy.z;
    return status;
}

ReturnStatusPoolPtr GroundPlane::IntersectViewRay(const XYPair<double>& normalized,
                                                  const Triplet& direction, Triplet& hit) const {
    if (!IsComplete())
        return TypesFailure(NotInitialized);
    if (!IsFinite(normalized))
        return TypesFailure(InvalidParameter);
    // Unlike ImagePointToGround there is no outline fallback: the scaled position must lie in the
    // window.
    if (!IsInsideWindow(normalized))
        return TypesFailure(OutOfBounds);
    Triplet found;
    // The line starts at the frame's origin and runs along direction.
    if (!IntersectRayMesh(normalized, Triplet(0.0, 0.0, 0.0), direction, found).IsSuccess())
        return TypesFailure(CalculationFailed);
    hit = found;
    return SuccessStatus();
}

} // namespace QuorvantelInternalUseOnlyTypes
