// OrthoImageData: the georeference of a vertical, map-like photograph.
//
// It holds the ground quadrilateral of the image (the bounding polygon: vertex 0 upper left,
// 1 upper right, 2 lower right, 3 lower left), the ground size of a pixel, the bearing of the
// image's up direction and, for images in a projected coordinate system, the projected origin
// of the top-left corner and the signed projected size of a pixel. Normalised positions map to
// ground points by one of these models, chosen by the flags:
//   - projected: linear in projected coordinates, then converted to geographic;
//   - pixel sizes given, north up: linear steps from the lower-left corner, or geodesic moves
//     east and north when a step is 0;
//   - pixel sizes given, rotated: a geodesic move from the lower-left corner by the distance
//     and direction of the pixel offset turned by the bearing;
//   - corners only: linear (north up) or bilinear interpolation between the corners.
// Geodesic lengths are on the image's coordinate system (GRS80 for the geographic system) in
// the image data's length unit. Conversions never fail: a degenerate georeference answers
// the stated fallbacks, and a value that is not finite (a corner, a pixel size, the bearing,
// the origin) makes them answer "impossible" (not a number).
#pragma once

#include "imagemodel/georef/ImageData.h"
#include "imagemodel/terrain/ElevationGrid.h"

#include <cstdint>

namespace QuorvantelInternalUseOnlyTypes {

class OrthoImageData : public ImageData {
public:
    explicit OrthoImageData(const GeoCoordSys& system);
    OrthoImageData(const OrthoImageData& other);
    OrthoImageData& operator=(const OrthoImageData& other) { return Assign(other); }
    ~OrthoImageData() override;

    // 0 when north up, else the bearing from the lower-left to the upper-left corner.
    AngleMeasure GetBearing() const override;
    // The ground point of the image centre.
    Location GetShotLocation() const override;
    double GetResolutionAt(double width, const Location& point) override;
    double GetResolutionAtRow(double width, double pixelRow) override;
    // Ground size of one pixel for an image width pixels wide (0: the stored width); also
    // refreshes the stored resolution.
    double GetResolution(double width) override;
    Location NormalizedToGround(const XYPair<double>& normalized) const override;
    // (0, 0) when the image size is 0.
    XYPair<double> GroundToNormalized(const Location& point) const override;
    // The grid's bilinear elevation at the point: 21003 without grid data, rows or columns,
    // 21001 when the grid cannot answer there.
    ReturnStatusPoolPtr GetElevationAt(const Location& point, double& elevation) override;

    // The image-data part, then every georeference field; nothing on self-assignment.
    OrthoImageData& Assign(const OrthoImageData& other);

    // Makes the image projected in the system, whose length unit it takes.
    void SetProjectedSystem(const GeoCoordSys& system);
    // Projected origin and pixel size; the bounding polygon becomes the geographic corners of
    // the projected image, the footprint the given polygon, and the resolution is refreshed.
    void SetProjection(double originX, double originY, double pixelX, double pixelY,
                       const GeometryObjects::GeoObject& footprintPolygon);
    // A bounding polygon whose vertex 1 is exactly (100, 0) carries a projection instead of
    // corners: origin in vertex 0, pixel size in vertex 2. The target becomes projected and
    // north up on the geographic system, with its footprint as bounding polygon. Any other
    // polygon leaves the target unchanged.
    static void DecodeProjectionPolygon(const GeometryObjects::ImagePolygonGeoObject& polygon,
                                        OrthoImageData& target);
    // Recomputes north up, the bearing, the ground pixel sizes and the pixel steps from the
    // corners; 21007 when the geographic system cannot be built.
    ReturnStatusPoolPtr UpdateGeoreference();
    // Vertices 0 and 2, then MakeNorthUpBounds.
    void SetBoundingCorners(const Location& upperLeft, const Location& lowerRight);
    // Vertices 1 and 3 from 0 and 2, north up, and the pixel steps anew.
    void MakeNorthUpBounds();
    // The change of x and y over one pixel step east and north from the lower-left corner;
    // a step that is not a number becomes 0.
    void ComputePixelSteps();

    // The standard geographic system.
    static ReturnStatusPoolPtr GetGeographicSystem(GeoCoordSys& system);
    // From the image's system to the geographic one and back; (0, 0) on failure.
    Location ProjectedToGeographic(double x, double y) const;
    Location GeographicToProjected(double latitude, double longitude) const;

    bool IsNorthUp() const { return northUp; }
    void SetNorthUp(bool value) { northUp = value; }
    bool HasPixelSizes() const { return pixelSizesGiven; }
    void SetPixelSizesGiven(bool value) { pixelSizesGiven = value; }
    bool IsProjected() const { return projected; }
    void SetProjected(bool value) { projected = value; }
    // The stored bearing (GetBearing answers 0 for a north-up image).
    const AngleMeasure& GetStoredBearing() const { return bearing; }
    void SetBearing(const AngleMeasure& value) { bearing = value; }
    double GetGroundPixelHeight() const { return groundPixelHeight; }
    void SetGroundPixelHeight(double value) { groundPixelHeight = value; }
    double GetGroundPixelWidth() const { return groundPixelWidth; }
    void SetGroundPixelWidth(double value) { groundPixelWidth = value; }
    double GetPixelStepX() const { return pixelStepX; }
    double GetPixelStepY() const { return pixelStepY; }
    double GetOriginX() const { return originX; }
    double GetOriginY() const { return originY; }
    double GetProjectedPixelX() const { return projectedPixelX; }
    double GetProjectedPixelY() const { return projectedPixelY; }
    double GetHeightOverGround() const { return heightOverGround; }
    void SetHeightOverGround(double value) { heightOverGround = value; }
    std::uint8_t GetLegacyRecordOption() const { return legacyRecordOption; }
    void SetLegacyRecordOption(std::uint8_t value) { legacyRecordOption = value; }
    const GeometryObjects::ImagePolygonGeoObject& GetBoundingPolygon() const {
        return boundingPolygon;
    }
    void SetBoundingPolygon(const GeometryObjects::GeoObject& polygon) {
        boundingPolygon.Assign(polygon);
    }
    ElevationGrid& GetElevationGrid() { return elevationGrid; }
    const ElevationGrid& GetElevationGrid() const { return elevationGrid; }
    // One vertex of the bounding polygon; a failure of the polygon is dropped.
    void SetBoundingVertex(int index, const Location& point);

private:
    const Location& Corner(int index) const { return boundingPolygon.GetVertexRef(index); }
    // Every value the active model converts with is finite.
    bool HasFiniteGeoreference() const;
    LengthMeasure Length(double value) const;
    double LengthOf(const LengthMeasure& length) const;

    Location ProjectedToGround(double a, double c) const;
    Location PixelSizesToGround(double a, double c) const;
    Location CornersToGround(double a, double c) const;
    XYPair<double> GroundToProjectedFractions(const Location& point) const;
    XYPair<double> GroundToCornerFractions(const Location& point) const;
    XYPair<double> GroundToPixelSizeFractions(const Location& point) const;

    bool northUp = true;
    bool pixelSizesGiven = false;
    bool projected = false;
    AngleMeasure bearing;
    double groundPixelHeight = 0.0;
    double groundPixelWidth = 0.0;
    double pixelStepY = 0.0;
    double pixelStepX = 0.0;
    double originX = 0.0;
    double originY = 0.0;
    double projectedPixelX = 0.0;
    double projectedPixelY = 0.0;
    double heightOverGround = 0.0;
    std::uint8_t legacyRecordOption = 1;
    GeometryObjects::ImagePolygonGeoObject boundingPolygon;
    ElevationGrid elevationGrid;
};

} // namespace QuorvantelInternalUseOnlyTypes
