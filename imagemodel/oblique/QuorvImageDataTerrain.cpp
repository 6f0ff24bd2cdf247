// The camera model over terrain: building the ground-plane mesh, elevations from it, and the
// conversions that follow an ElevationSource.
#include "imagemodel/oblique/QuorvImageData.h"
#include "imagemodel/terrain/ElevationSource.h"
#include "imagemodel/terrain/TypesFailure.h"

#include <cmath>

namespace QuorvantelInternalUseOnlyTypes {

using namespace QVTTypes;

namespace {

// The terrain iteration stops after this many refinements...
constexpr int TerrainIterationLimit = 10;
// ... or once the elevation changes by this much or less.
constexpr double TerrainTolerance = 0.01;

} // namespace

bool QuorvImageData::IsGroundPlaneUsable() const {
    return (flags & GroundPlaneFlag) != 0 && groundPlane.IsComplete();
}

// Each mesh point is the ground point of its grid position at its own depth, stored as
// offsets from the camera.
ReturnStatusPoolPtr QuorvImageData::BuildGroundPlaneMesh() {
    if ((groundPlane.GetFlags() & GroundPlane::DepthsLoadedFlag) == 0)
        return TypesFailure(NotInitialized);
    const std::uint32_t rows = groundPlane.GetRows();
    const std::uint32_t cols = groundPlane.GetCols();
    if (rows < 2 || cols < 2 || !(groundPlane.GetRatio() > 0.0))
        return TypesFailure(NotInitialized);
    flags &= ~GroundPlaneFlag;
    const double span = 1.0 / groundPlane.GetRatio();
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < cols; ++j) {
            const XYPair<double> normalized(span * (j / (cols - 1.0) - 0.5),
                                            span * (i / (rows - 1.0) - 0.5));
            Triplet point;
            (void)groundPlane.GetPoint(i, j, point); // in range: i and j run over the grid
            const Location ground = NormalizedToGroundFull(normalized, altitude - point.z, true);
            Triplet offsets = OffsetsFromCamera(ground);
            offsets.z = point.z;
            (void)groundPlane.SetPoint(i, j, offsets); // in range: i and j run over the grid
        }
    }
    groundPlane.DeriveBounds();
    groundPlane.SetFlags(groundPlane.GetFlags() | GroundPlane::OffsetsBuiltFlags);
    flags |= GroundPlaneFlag;
    UpdateFootprint();
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorvImageData::GetElevationAt(const Location& point, double& value) {
    if (!IsGroundPlaneUsable())
        return TypesFailure(NotInitialized);
    Triplet offsets = OffsetsFromCamera(point);
    bool notVisible = false;
    const XYPair<double> normalized = GroundToNormalizedFull(point, elevation, true, &notVisible);
    ReturnStatusPoolPtr status = groundPlane.ImagePointToGround(normalized, offsets);
    if (!status.IsSuccess())
        return TypesFailure(RequestFailed, status);
    value = altitude - offsets.z;
    return SuccessStatus();
}

ReturnStatusPoolPtr QuorvImageData::IterateOverTerrain(const XYPair<double>& normalized,
                                                       Location& out,
                                                       const ElevationSource& source) const {
    out = NormalizedToGround(normalized);
    if (!source.HasGrid())
        return TypesFailure(NotInitialized);
    double groundElevation = elevation;
    if (!source.GetElevation(nullptr, out, groundElevation, BilinearElevation))
        return TypesFailure(CalculationFailed);
    for (int i = 0; i < TerrainIterationLimit; ++i) {
        out = NormalizedToGroundFull(normalized, groundElevation, true);
        double next = 0.0;
        double change = 0.0;
        if (source.GetElevation(nullptr, out, next, BilinearElevation)) {
            change = std::fabs(groundElevation - next);
            groundElevation = next;
        }
        if (change <= TerrainTolerance)
            break;
    }
    return SuccessStatus();
}

Location QuorvImageData::PixelToGroundOverTerrain(const XYPair<double>& pixel,
                                                  const ElevationSource& source,
                                                  bool iterate) const {
    const XYPair<double> normalized = PixelToNormalized(pixel);
    if (!iterate)
        return NormalizedToGround(normalized);
    Location ground;
    (void)IterateOverTerrain(normalized, ground, source); // on failure, the flat-ground point
    return ground;
}

XYPair<double> QuorvImageData::GroundToPixelOverTerrain(const Location& point,
                                                        const ElevationSource& source) const {
    double groundElevation = 0.0;
    if (!source.GetElevation(nullptr, point, groundElevation, BilinearElevation))
        groundElevation = 0.0;
    bool notVisible = false;
    return NormalizedToPixel(GroundToNormalizedFull(point, groundElevation, true, &notVisible));
}

} // namespace QuorvantelInternalUseOnlyTypes
