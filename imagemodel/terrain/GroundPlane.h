// GroundPlane: the terrain mesh of a full-model oblique image.
//
// A regular grid of rows x cols points laid over a window of normalised image positions: the
// grid spans -0.5/ratio to +0.5/ratio on both axes, column 0 at the left and row 0 at the top.
// Each point holds the camera-relative ground offset (x north, y east) and the depth z of the
// ground below the camera, in the owner's length unit. Each grid cell is split along its
// diagonal from (r, c) to (r + 1, c + 1) into an upper and a lower triangle; the mesh answers
// where a ray meets those triangles (a line-triangle test, accepting hits within 1e-10 of an
// edge) and the depth of the ground below a horizontal offset.
//
// Accuracy is that of the planar triangles: between the grid points the surface is linear.
// Limits: only a complete mesh (depths loaded, offsets built: flags 7) of at least 2 x 2
// points answers the ray queries; a smaller one is unusable (21003), and a normalised position
// that is not a finite number is out of range (21001). Ray queries start at the cell under the
// image point and spiral outwards, so a ray that misses costs a visit of the whole grid.
#pragma once

#include "foundation/geodesy/GeoCoordSys.h"
#include "foundation/geometry/XYPair.h"
#include "foundation/shapes/PolygonGeoObject.h"
#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <memory>

namespace QuorvantelInternalUseOnlyTypes {

class GroundPlane {
public:
    using Triplet = XYZTriplet<double>;

    enum Flag : std::uint32_t {
        OffsetsBuiltFlags = 0x3, // bits 0 and 1, set together when the offsets are built
        DepthsLoadedFlag = 0x4,  // every depth came from the trailer
        CompleteFlags = 0x7,
    };

    // The largest number of points a mesh may have: as many doubles as a 4 GiB stream holds.
    static constexpr std::uint64_t MaxPointCount = 0xFFFFFFFFull / sizeof(double);

    // The cell of the grid under a normalised point, with the point's fractions inside it.
    struct Cell {
        int row = 0;
        int col = 0;
        double fx = 0.0;
        double fy = 0.0;
        // The point lies in the upper triangle (fx > fy).
        bool upper = false;
    };

    // Copies the system (a failure is dropped), takes its length unit, then Reset.
    explicit GroundPlane(const GeoCoordSys& system);
    GroundPlane(const GroundPlane& other);
    GroundPlane& operator=(const GroundPlane& other);
    virtual ~GroundPlane();

    // No rows, columns or points, ratio 1, flags 0, bounds 0.
    void Reset();
    // Reset, then a grid of rows x cols points at (0, 0, 0), or copies of source when given
    // (the bounds derived from them). 21001 for a zero count, a ratio that is not above 0 or
    // more than MaxPointCount points; 21002 when the points cannot be allocated. Flags stay 0.
    ReturnStatusPoolPtr Initialize(std::uint32_t rowCount, std::uint32_t colCount, double ratio,
                                   const Triplet* source = nullptr);
    // The other's grid, ratio and points, and its flags when that succeeds; the coordinate
    // system and length unit in every case. Nothing on self-assignment.
    void Assign(const GroundPlane& other);

    // The depth (z) of one point; 21001 outside the grid. Virtual so that a caller may refuse
    // cells of its own.
    virtual ReturnStatusPoolPtr SetHeight(std::uint32_t row, std::uint32_t col, double z);
    virtual ReturnStatusPoolPtr GetHeight(std::uint32_t row, std::uint32_t col, double& z) const;
    // The whole point; 21001 outside the grid.
    ReturnStatusPoolPtr SetPoint(std::uint32_t row, std::uint32_t col, const Triplet& point);
    ReturnStatusPoolPtr GetPoint(std::uint32_t row, std::uint32_t col, Triplet& point) const;

    // Points present, at least 2 x 2 of them, and flags 7.
    bool IsComplete() const;

    // Bounds of the points' x and y, and the closed outline of the grid's border points
    // (2 rows + 2 cols - 3 vertices, the last repeating the first). Nothing without points.
    void DeriveBounds();
    // Bilinear depth at a normalised point, clamped to the grid; not a number without points
    // or for a point that is not finite.
    double HeightAtImagePoint(const XYPair<double>& normalized) const;
    // The cell under a normalised point; a position off the grid is moved onto its nearest
    // cell (21001, the cell still set); a point that is not finite gives cell (0, 0) and 21001.
    ReturnStatusPoolPtr FindCell(const XYPair<double>& normalized, Cell& cell) const;
    // Where the line o + t d meets triangle ABC (any t, no sign test); false when the line is
    // parallel to the triangle (|det| < 1e-6) or passes outside it.
    static bool IntersectRayTriangle(const Triplet& origin, const Triplet& direction,
                                     const Triplet& a, const Triplet& b, const Triplet& c,
                                     Triplet& hit);
    // The first triangle hit, searching from the cell under the normalised point outwards.
    // 21003 unless complete, 21001 for a point that is not finite, 21011 when nothing is hit.
    ReturnStatusPoolPtr IntersectRayMesh(const XYPair<double>& normalized, const Triplet& origin,
                                         const Triplet& direction, Triplet& hit) const;
    // The depth below the offset (x, y) of point, written into point.z. 21003 unless complete,
    // 21001 for a normalised point that is not finite, 21005 when the offset lies off the mesh,
    // 21006 when no triangle lies below it.
    ReturnStatusPoolPtr ImagePointToGround(const XYPair<double>& normalized, Triplet& point) const;
    // ImagePointToGround on a copy; only z is written back, on success.
    ReturnStatusPoolPtr DepthAtOffset(const XYPair<double>& normalized, Triplet& point) const;
    // Where the view ray from the camera (the origin) along direction meets the mesh. 21003
    // unless complete, 21001 for a point that is not finite, 21005 outside the grid window,
    // 21006 when nothing is hit.
    ReturnStatusPoolPtr IntersectViewRay(const XYPair<double>& normalized, const Triplet& direction,
                                         Triplet& hit) const;

    std::uint32_t GetRows() const { return rows; }
    std::uint32_t GetCols() const { return cols; }
    double GetRatio() const { return ratio; }
    std::uint32_t GetFlags() const { return flags; }
    void SetFlags(std::uint32_t value) { flags = value; }
    bool HasPoints() const { return points != nullptr; }
    double GetMinX() const { return minX; }
    double GetMaxX() const { return maxX; }
    double GetMinY() const { return minY; }
    double GetMaxY() const { return maxY; }
    const GeometryObjects::PolygonGeoObject& GetOutline() const { return outline; }
    const GeoCoordSys& GetCoordSys() const { return coordSys; }
    unsigned GetLengthUnit() const { return lengthUnit; }

private:
    std::size_t IndexOf(std::uint32_t row, std::uint32_t col) const {
        return static_cast<std::size_t>(row) * cols + col;
    }
    const Triplet& PointAt(int row, int col) const {
        return points[IndexOf(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col))];
    }
    bool IsInGrid(std::uint32_t row, std::uint32_t col) const {
        return points != nullptr && row < rows && col < cols;
    }
    // (gx, gy): the grid position of a normalised point.
    XYPair<double> GridPosition(const XYPair<double>& normalized) const;
    bool IsInsideWindow(const XYPair<double>& normalized) const;
    // Tries the cell's two triangles, the upper one first when upperFirst is set.
    bool IntersectCell(int row, int col, bool upperFirst, const Triplet& origin,
                       const Triplet& direction, Triplet& hit) const;
    bool SpiralSearch(const Cell& start, const Triplet& origin, const Triplet& direction,
                      Triplet& hit) const;
    void RebuildOutline();

    GeoCoordSys coordSys;
    unsigned lengthUnit = 0;
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
    std::shared_ptr<Triplet[]> points;
    std::uint32_t flags = 0;
    double ratio = 1.0;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    GeometryObjects::PolygonGeoObject outline;
};

} // namespace QuorvantelInternalUseOnlyTypes
