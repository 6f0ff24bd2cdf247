/*
 * Measures and moves in a plane. Coordinate distances come from the x and y differences by
 * Pythagoras and are multiplied by the scale to give lengths; lengths read in lengthUnit are
 * divided by the scale to give coordinate distances, and a scale of 0 leaves values unchanged
 * either way. Bearings are atan2 of the y and x differences. Moves add converted offsets to the
 * origin and answer NoLocation when a coordinate is not finite; MoveByRotatedOffsets turns its two
 * offsets into a radius and a direction and hands them to MoveByDistanceAndBearing.
 */
#include "foundation/geodesy/GeoFunctionsRectilinear.h"

#include <algorithm>
#include <cmath>

GeoFunctionsRectilinear::GeoFunctionsRectilinear(int lengthUnit, double scale)
    : lengthUnit(lengthUnit), scale(scale) {}

int GeoFunctionsRectilinear::GetLengthUnit() const {
    return lengthUnit;
}

// With scale 0.5, a coordinate distance of 4 gives a length of 2.
double GeoFunctionsRectilinear::ToLength(double coordinateDistance) const {
    return scale != 0.0 ? coordinateDistance * scale : coordinateDistance;
}

// The length is read in lengthUnit before dividing: 10 with scale 2 gives 5 coordinate units.
double GeoFunctionsRectilinear::ToCoordinates(const LengthMeasure& length) const {
    const double value = length.Get(lengthUnit);
    return scale != 0.0 ? value / scale : value;
}

double GeoFunctionsRectilinear::CoordinateDistance(const Location& p, const Location& q) const {
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

LengthMeasure GeoFunctionsRectilinear::Distance(const Location& p, const Location& q) const {
    return LengthMeasure(lengthUnit, ToLength(CoordinateDistance(p, q)));
}

AngleMeasure GeoFunctionsRectilinear::Bearing(const Location& p, const Location& q) const {
    AngleMeasure bearing;
    bearing.Set(AngleRadian, std::atan2(q.y - p.y, q.x - p.x));
    return bearing;
}

AngleMeasure GeoFunctionsRectilinear::VertexAngle(const Location& p, const Location& q,
                                                  const Location& r) const {
    const double ux = q.x - p.x;
    const double uy = q.y - p.y;
    const double wx = r.x - p.x;
    const double wy = r.y - p.y;
    // The product of the arm lengths is 0 when either arm has length 0, where no angle exists.
    const double lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(wx * wx + wy * wy);
    if (lengths == 0.0)
        return InvalidAngle;
    // Rounding may carry the cosine of parallel arms just past 1.
    const double cosine = std::clamp((ux * wx + uy * wy) / lengths, -1.0, 1.0);
    AngleMeasure angle;
    angle.Set(AngleRadian, std::acos(cosine));
    return angle;
}

void GeoFunctionsRectilinear::DistanceAndBearing(const Location& p, const Location& q,
                                                 LengthMeasure& distance,
                                                 AngleMeasure& bearing) const {
    distance.Set(lengthUnit, ToLength(CoordinateDistance(p, q)));
    bearing.Set(AngleRadian, std::atan2(q.y - p.y, q.x - p.x));
}

Location GeoFunctionsRectilinear::MoveByRotatedOffsets(const Location& origin,
                                                       const AngleMeasure& angle,
                                                       const LengthMeasure& first,
                                                       const LengthMeasure& second) const {
    const double along = first.Get(lengthUnit);
    const double across = second.Get(lengthUnit);
    // The second offset runs along the angle, the first at right angles to its left.
    AngleMeasure direction;
    // Worked example: along 3 and across 4 at angle 0 give direction atan2(3, 4), about 0.6435
    // rad, and a radius of 5, so the move ends 4 along x and 3 along y (scale 0).
    direction.Set(AngleRadian, std::atan2(along, across) + angle.Get(AngleRadian, false));
    const LengthMeasure radius(lengthUnit, std::sqrt(along * along + across * across));
    return MoveByDistanceAndBearing(origin, radius, direction);
}

Location GeoFunctionsRectilinear::MoveByOffsets(const Location& origin,
                                                const LengthMeasure& xOffset,
                                                const LengthMeasure& yOffset) const {
    // A NaN or infinite offset makes the sum non-finite, which FiniteOrNoLocation turns into
    // NoLocation.
    return FiniteOrNoLocation(origin.x + ToCoordinates(xOffset), origin.y + ToCoordinates(yOffset));
}

Location GeoFunctionsRectilinear::MoveByDistanceAndBearing(const Location& origin,
                                                           const LengthMeasure& distance,
                                                           const AngleMeasure& bearing) const {
    const double r = ToCoordinates(distance);
    // theta is counter-clockwise from +x, so pi/2 moves along +y only.
    const double theta = bearing.Get(AngleRadian, false);
    return FiniteOrNoLocation(origin.x + r * std::cos(theta), origin.y + r * std::sin(theta));
}

void GeoFunctionsRectilinear::GetOffsets(const Location& p, const Location& q,
                                         LengthMeasure& xOffset, LengthMeasure& yOffset,
                                         bool absolute) const {
    // The differences are scaled first, so the sign survives unless absolute is set.
    double dx = ToLength(q.x - p.x);
    double dy = ToLength(q.y - p.y);
    if (absolute) {
        dx = std::fabs(dx);
        dy = std::fabs(dy);
    }
    xOffset.Set(lengthUnit, dx);
    yOffset.Set(lengthUnit, dy);
}

Location GeoFunctionsRectilinear::ClosestPointOnSegment(const Location& p, const Location& a,
                                                        const Location& b, bool clamp) const {
    // An xScale of 1 gives the plain Euclidean projection; unclamped, the foot may lie on the line
    // beyond a or b.
    const Location foot = FootOfPerpendicular(p, a, b, 1.0);
    return clamp ? ClampToSegment(foot, a, b) : foot;
}
