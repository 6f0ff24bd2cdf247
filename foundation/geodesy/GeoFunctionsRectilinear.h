// Measuring in plane coordinates.
//
// Lengths are produced in, and read from, one length unit. The scale gives lengths per
// coordinate unit (0: a length equals the coordinate distance). Angles run counter-clockwise
// from the +x axis.
#pragma once

#include "foundation/geodesy/GeoFunctions.h"

class GeoFunctionsRectilinear : public GeoFunctions {
public:
    GeoFunctionsRectilinear(int lengthUnit, double scale);

    int GetLengthUnit() const override;
    LengthMeasure Distance(const Location& p, const Location& q) const override;
    AngleMeasure Bearing(const Location& p, const Location& q) const override;
    AngleMeasure VertexAngle(const Location& p, const Location& q,
                             const Location& r) const override;
    void DistanceAndBearing(const Location& p, const Location& q, LengthMeasure& distance,
                            AngleMeasure& bearing) const override;
    Location MoveByRotatedOffsets(const Location& origin, const AngleMeasure& angle,
                                  const LengthMeasure& first,
                                  const LengthMeasure& second) const override;
    Location MoveByOffsets(const Location& origin, const LengthMeasure& xOffset,
                           const LengthMeasure& yOffset) const override;
    Location MoveByDistanceAndBearing(const Location& origin, const LengthMeasure& distance,
                                      const AngleMeasure& bearing) const override;
    void GetOffsets(const Location& p, const Location& q, LengthMeasure& xOffset,
                    LengthMeasure& yOffset, bool absolute) const override;
    Location ClosestPointOnSegment(const Location& p, const Location& a, const Location& b,
                                   bool clamp) const override;

private:
    // A coordinate distance as a length value, and a length (read in lengthUnit) as a
    // coordinate distance.
    double ToLength(double coordinateDistance) const;
    double ToCoordinates(const LengthMeasure& length) const;
    double CoordinateDistance(const Location& p, const Location& q) const;

    int lengthUnit;
    double scale;
};
