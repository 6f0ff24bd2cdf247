// ElevationGrid: a rows x cols grid of terrain elevations laid over an image in normalised
// image coordinates (row 0 at the top, column 0 at the left); -9999.0 marks a cell without data.
//
// The cell position of a normalised point n is ((cols - 1)(n.x + 0.5), (rows - 1)(n.y + 0.5)),
// so the outer cells sit on the image edges. Look-ups take the nearest cell or blend the four
// around the point bilinearly, leaving out cells without data. Limits: a grid of fewer than
// 2 x 2 cells is unusable (21003); a normalised point outside [-0.5, 0.5] on either axis, or
// not a finite number, is out of range (21001).
#pragma once

#include "foundation/geometry/XYPair.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/terrain/ElevationCells.h"

#include <cstdint>
#include <memory>

namespace QuorvantelInternalUseOnlyTypes {

class ElevationGrid {
public:
    // The largest number of cells a grid may have: as many doubles as a 4 GiB stream holds.
    static constexpr std::uint64_t MaxCellCount = 0xFFFFFFFFull / sizeof(double);

    ElevationGrid();
    ElevationGrid(const ElevationGrid& other);
    ElevationGrid& operator=(const ElevationGrid& other);

    // No rows, columns or data.
    void Reset();
    // Reset, then rows x cols values copied from source, or all -9999.0 without one. 21001 for
    // a zero count or more than MaxCellCount cells (the grid stays empty); 21002 when the
    // values cannot be allocated (the grid keeps its size without data).
    ReturnStatusPoolPtr Set(std::uint32_t rowCount, std::uint32_t colCount,
                            const double* source = nullptr);
    // Set with the other's size and values; its failure is dropped.
    void Assign(const ElevationGrid& other);

    // A usable grid holding at least one value other than -9999.0.
    bool HasData() const;
    // The cell position of a normalised point; (0, 0) for an unusable grid.
    XYPair<double> NormalizedToCell(const XYPair<double>& normalized) const;
    // The elevation at a normalised point (mode: ElevationLookup). The output is -9999.0 first;
    // 21003 for an unusable grid, 21001 out of range, 21030 where there is no data.
    ReturnStatusPoolPtr GetElevation(const XYPair<double>& normalized, int mode,
                                     double& elevation) const;

    std::uint32_t GetRows() const { return rows; }
    std::uint32_t GetCols() const { return cols; }
    const double* GetData() const { return data.get(); }

private:
    // Data present and at least 2 x 2 cells.
    bool IsUsable() const { return data != nullptr && rows >= 2 && cols >= 2; }
    ElevationCells Cells() const { return {data.get(), rows, cols}; }

    std::shared_ptr<double[]> data;
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
};

} // namespace QuorvantelInternalUseOnlyTypes
