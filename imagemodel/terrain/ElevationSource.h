// ElevationSource: a ground-referenced elevation grid, north up, handed by a caller to the
// terrain conversions of the camera model.
//
// An outline (vertex 0 the north-west corner, 2 the south-east corner) spans a rows x cols
// grid: row 0 on the north edge, column 0 on the west edge, the outer cells on the edges. The
// grid position of a ground point is linear in its coordinates between those two corners.
// -9999.0 marks a cell without data; with the fallback flag set such a cell answers the
// fallback elevation instead of failing. Limits: a grid of fewer than 2 x 2 cells is unusable
// (21003); a point outside the outline, or not a finite number, is not looked up.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/shapes/ImagePolygonGeoObject.h"
#include "foundation/status/ReturnStatus.h"
#include "imagemodel/terrain/ElevationCells.h"

#include <cstdint>
#include <memory>

namespace QuorvantelInternalUseOnlyTypes {

class ElevationSource {
public:
    // The largest number of cells a grid may have: as many doubles as a 4 GiB stream holds.
    static constexpr std::uint64_t MaxCellCount = 0xFFFFFFFFull / sizeof(double);

    // Copies the system (a failure is dropped); no outline, no grid, no fallback.
    explicit ElevationSource(const GeoCoordSys& system);
    ElevationSource(const ElevationSource& other);
    ElevationSource& operator=(const ElevationSource& other);
    ~ElevationSource();

    // The outline of the north-up box between two corners.
    void SetOutline(const Location& northWest, const Location& southEast);
    // rows x cols values copied from values, row 0 northmost. 21001 for a zero count, more
    // than MaxCellCount cells or no values, 21002 when they cannot be allocated; the previous
    // grid is gone either way.
    ReturnStatusPoolPtr SetGrid(std::uint32_t rowCount, std::uint32_t colCount,
                                const double* values);
    void SetFallback(double elevation, bool use) {
        fallbackElevation = elevation;
        useFallback = use;
    }

    // Values present and at least 2 x 2 cells.
    bool HasGrid() const { return data != nullptr && rows >= 2 && cols >= 2; }
    // The grid position of a ground point; (0, 0) when the outline's corners do not span a box
    // with north above south and east right of west.
    XYPair<double> GroundToGrid(const Location& point) const;
    // The elevation at a ground point (mode: ElevationLookup). The status, when given, is
    // success first; 21003 for an unusable grid, 21001 outside the outline, 21030 for a cell
    // without data and no fallback. False (status still success) for a position off the grid.
    bool GetElevation(ReturnStatusPoolPtr* status, const Location& point, double& elevation,
                      int mode) const;

    const GeoCoordSys& GetCoordSys() const { return coordSys; }
    const GeometryObjects::ImagePolygonGeoObject& GetOutline() const { return outline; }
    std::uint32_t GetRows() const { return rows; }
    std::uint32_t GetCols() const { return cols; }
    double GetFallbackElevation() const { return fallbackElevation; }
    bool UsesFallback() const { return useFallback; }

private:
    // The fallback for a cell without data: true with the fallback elevation, or 21030.
    bool AnswerHole(ReturnStatusPoolPtr* status, double& elevation) const;
    ElevationCells Cells() const { return {data.get(), rows, cols}; }

    GeoCoordSys coordSys;
    GeometryObjects::ImagePolygonGeoObject outline;
    std::shared_ptr<double[]> data;
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
    double fallbackElevation = 0.0;
    bool useFallback = false;
};

} // namespace QuorvantelInternalUseOnlyTypes
