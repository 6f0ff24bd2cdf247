/*
 * Owns an elevation array held through a shared_ptr and answers look-ups at normalised image
 * points. It maps each point to a cell position and hands that to ElevationCells. Set is the only
 * place that allocates, and copying goes through Assign, which calls Set, so each copy gets its
 * own array.
 */
#include "imagemodel/terrain/ElevationGrid.h"
#include "imagemodel/terrain/TypesFailure.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace QuorvantelInternalUseOnlyTypes {

using namespace QVTTypes;

namespace {

// On the image, edges included; false for a point that is not a number.
bool IsOnImage(const XYPair<double>& normalized) {
    // NaN fails both comparisons and an infinite coordinate exceeds 0.5, so neither reaches the
    // cell mapping.
    return std::fabs(normalized.x) <= 0.5 && std::fabs(normalized.y) <= 0.5;
}

} // namespace

ElevationGrid::ElevationGrid() {
    Reset();
}

ElevationGrid::ElevationGrid(const ElevationGrid& other) {
    Assign(other);
}

ElevationGrid& ElevationGrid::operator=(const ElevationGrid& other) {
    Assign(other);
    return *this;
}

void ElevationGrid::Reset() {
    rows = 0;
    cols = 0;
    data.reset();
}

ReturnStatusPoolPtr ElevationGrid::Set(std::uint32_t rowCount, std::uint32_t colCount,
                                       const double* source) {
    // Keeps the source alive when it is this grid's own data.
    const std::shared_ptr<double[]> previous = data;
    // Reset drops this grid's reference, so without previous a source equal to GetData() would be
    // freed before the copy below.
    Reset();
    const std::uint64_t count = static_cast<std::uint64_t>(rowCount) * colCount;
    if (rowCount == 0 || colCount == 0 || count > MaxCellCount)
        return TypesFailure(InvalidParameter);
    rows = rowCount;
    cols = colCount;
    // rows and cols are already set here, so an allocation failure leaves a sized grid with no
    // data, which IsUsable rejects.
    data.reset(new (std::nothrow) double[count]);
    if (!data)
        return TypesFailure(OutOfMemory);
    if (source != nullptr)
        std::copy(source, source + count, data.get());
    else
        std::fill(data.get(), data.get() + count, NoElevation);
    return SuccessStatus();
}

void ElevationGrid::Assign(const ElevationGrid& other) {
    if (this == &other)
        return;
    (void)Set(other.rows, other.cols, other.data.get()); // failure leaves this grid empty
}

bool ElevationGrid::HasData() const {
    if (!IsUsable())
        return false;
    const std::size_t count = static_cast<std::size_t>(rows) * cols;
    return std::any_of(data.get(), data.get() + count,
                       [](double value) { return value != NoElevation; });
}

XYPair<double> ElevationGrid::NormalizedToCell(const XYPair<double>& normalized) const {
    if (!IsUsable())
        return XYPair<double>(0.0, 0.0);
    // Example: cols = 5 and n.x = 0 give 4 * 0.5 = 2, the middle column; n.x = -0.5 gives 0 and
    // n.x = 0.5 gives 4.
    return XYPair<double>((static_cast<double>(cols) - 1.0) * (normalized.x + 0.5),
                          (static_cast<double>(rows) - 1.0) * (normalized.y + 0.5));
}

ReturnStatusPoolPtr ElevationGrid::GetElevation(const XYPair<double>& normalized, int mode,
                                                double& elevation) const {
    elevation = NoElevation;
    if (!IsUsable())
        return TypesFailure(NotInitialized);
    if (!IsOnImage(normalized))
        return TypesFailure(InvalidParameter);
    const XYPair<double> cell = NormalizedToCell(normalized);
    // Any mode other than BilinearElevation takes the nearest cell.
    if (mode != BilinearElevation) {
        elevation = Cells().Nearest(cell.x, cell.y);
        if (elevation == NoElevation)
            return TypesFailure(ElevationNotAvailable);
        return SuccessStatus();
    }
    if (!Cells().Bilinear(cell.x, cell.y, elevation))
        return TypesFailure(ElevationNotAvailable);
    return SuccessStatus();
}

} // namespace QuorvantelInternalUseOnlyTypes
