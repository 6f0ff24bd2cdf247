/*
 * Holds a ground-referenced elevation grid with its coordinate system, a four-corner outline and a
 * fallback for cells without data, and answers look-ups at ground points. GetElevation checks the
 * grid and the outline, maps the point through GroundToGrid, then passes the grid position to
 * ElevationCells. GroundToGrid reads only outline vertices 0 and 2, as laid out by SetOutline.
 * Copies share the value array through the shared_ptr, and SetGrid always builds a fresh array
 * rather than writing into a shared one.
 */
#include "imagemodel/terrain/ElevationSource.h"
#include "imagemodel/terrain/TypesFailure.h"

#include <algorithm>
#include <new>

namespace QuorvantelInternalUseOnlyTypes {

using namespace QVTTypes;

namespace {

// Status reporting is optional throughout: a null pointer just skips it.
void Report(ReturnStatusPoolPtr* status, StringID code) {
    if (status != nullptr)
        *status = TypesFailure(code);
}

} // namespace

ElevationSource::ElevationSource(const GeoCoordSys& system) {
    // A failed copy leaves no functions; the measures say so.
    (void)coordSys.CopyCoordSystem(system);
}

ElevationSource::ElevationSource(const ElevationSource& other)
    : coordSys(other.coordSys), outline(other.outline), data(other.data), rows(other.rows),
      cols(other.cols), fallbackElevation(other.fallbackElevation), useFallback(other.useFallback) {
}

ElevationSource& ElevationSource::operator=(const ElevationSource& other) {
    if (this == &other)
        return *this;
    coordSys = other.coordSys;
    outline = other.outline;
    data = other.data;
    rows = other.rows;
    cols = other.cols;
    fallbackElevation = other.fallbackElevation;
    useFallback = other.useFallback;
    return *this;
}

ElevationSource::~ElevationSource() = default;

void ElevationSource::SetOutline(const Location& northWest, const Location& southEast) {
    // The vertices run north-west, north-east, south-east, south-west, so vertex 2 is the
    // south-east corner that GroundToGrid reads.
    const Location corners[4] = {northWest, Location(southEast.x, northWest.y), southEast,
                                 Location(northWest.x, southEast.y)};
    for (int i = 0; i < 4; ++i) {
        ReturnStatusPoolPtr dropped;
        // A SetVertex failure is dropped.
        outline.SetVertex(dropped, i, corners[i]);
    }
}

ReturnStatusPoolPtr ElevationSource::SetGrid(std::uint32_t rowCount, std::uint32_t colCount,
                                             const double* values) {
    // The old grid is released before validation, so a rejected call leaves no grid and HasGrid
    // false.
    data.reset();
    rows = cols = 0;
    const std::uint64_t count = static_cast<std::uint64_t>(rowCount) * colCount;
    if (rowCount == 0 || colCount == 0 || count > MaxCellCount || values == nullptr)
        return TypesFailure(InvalidParameter);
    std::shared_ptr<double[]> copy(new (std::nothrow) double[count]);
    if (!copy)
        return TypesFailure(OutOfMemory);
    std::copy(values, values + count, copy.get());
    data = std::move(copy);
    rows = rowCount;
    cols = colCount;
    return SuccessStatus();
}

XYPair<double> ElevationSource::GroundToGrid(const Location& point) const {
    const Location& northWest = outline.GetVertexRef(0);
    const Location& southEast = outline.GetVertexRef(2);
    const double spanX = southEast.x - northWest.x;
    const double spanY = northWest.y - southEast.y;
    // Written as negations so a NaN span also gives (0, 0).
    if (!(spanX > 0.0) || !(spanY > 0.0))
        return XYPair<double>(0.0, 0.0);
    // Example: north-west (100, 200), south-east (300, 100), 5 columns and 3 rows map the point
    // (200, 150) to (100 / 200 * 4, 50 / 100 * 2) = (2, 1). y grows southwards because it is
    // measured down from the north edge.
    return XYPair<double>((point.x - northWest.x) / spanX * (static_cast<double>(cols) - 1.0),
                          (northWest.y - point.y) / spanY * (static_cast<double>(rows) - 1.0));
}

bool ElevationSource::AnswerHole(ReturnStatusPoolPtr* status, double& elevation) const {
    if (useFallback) {
        elevation = fallbackElevation;
        return true;
    }
    Report(status, ElevationNotAvailable);
    return false;
}

bool ElevationSource::GetElevation(ReturnStatusPoolPtr* status, const Location& point,
                                   double& elevation, int mode) const {
    if (status != nullptr)
        *status = SuccessStatus();
    if (!HasGrid()) {
        Report(status, NotInitialized);
        return false;
    }
    if (!outline.ContainsPoint(point, coordSys)) {
        Report(status, InvalidParameter);
        return false;
    }
    const XYPair<double> cell = GroundToGrid(point);
    // Positions off the grid, NaN ones included, return false with the status still success and
    // elevation unchanged.
    const bool onGrid = cell.x >= 0.0 && cell.x <= static_cast<double>(cols) - 1.0 &&
                        cell.y >= 0.0 && cell.y <= static_cast<double>(rows) - 1.0;
    if (!onGrid)
        return false;
    if (mode != BilinearElevation) {
        elevation = Cells().Nearest(cell.x, cell.y);
        // Short-circuit: a real value returns true at once. A hole leaves elevation at NoElevation
        // unless AnswerHole writes the fallback.
        return elevation != NoElevation || AnswerHole(status, elevation);
    }
    // Bilinear writes into this local, so on a hole without fallback the caller's elevation stays
    // untouched, unlike on the nearest path.
    double value = NoElevation;
    if (!Cells().Bilinear(cell.x, cell.y, value))
        return AnswerHole(status, elevation);
    elevation = value;
    return true;
}

} // namespace QuorvantelInternalUseOnlyTypes
