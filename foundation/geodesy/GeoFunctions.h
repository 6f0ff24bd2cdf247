// The measuring operations of a coordinate system: distances, bearings, offsets, moves,
// interpolation and the closest point on a segment.
//
// GeoFunctionsLatLon measures on an ellipsoid (locations in radians of longitude and latitude,
// lengths in metres, bearings clockwise from north); GeoFunctionsRectilinear measures in plane
// coordinates (angles counter-clockwise from +x). No operation reports an error: an answer that
// cannot be given is a value that is not a number.
#pragma once

#include "foundation/measures/Measures.h"

class GeoFunctions {
public:
    virtual ~GeoFunctions();

    virtual int GetLengthUnit() const = 0;
    virtual LengthMeasure Distance(const Location& p, const Location& q) const = 0;
    virtual AngleMeasure Bearing(const Location& p, const Location& q) const = 0;
    // The angle at p between the arms p->q and p->r, in [0, pi].
    virtual AngleMeasure VertexAngle(const Location& p, const Location& q,
                                     const Location& r) const = 0;
    virtual void DistanceAndBearing(const Location& p, const Location& q, LengthMeasure& distance,
                                    AngleMeasure& bearing) const = 0;
    // At angle 0 the first offset moves toward +y (north), the second toward +x (east).
    virtual Location MoveByRotatedOffsets(const Location& origin, const AngleMeasure& angle,
                                          const LengthMeasure& first,
                                          const LengthMeasure& second) const = 0;
    virtual Location MoveByOffsets(const Location& origin, const LengthMeasure& xOffset,
                                   const LengthMeasure& yOffset) const = 0;
    virtual Location MoveByDistanceAndBearing(const Location& origin, const LengthMeasure& distance,
                                              const AngleMeasure& bearing) const = 0;
    virtual void GetOffsets(const Location& p, const Location& q, LengthMeasure& xOffset,
                            LengthMeasure& yOffset, bool absolute) const = 0;
    // p + (q - p) * t on both coordinates (the geographic form takes the short way in
    // longitude).
    virtual Location Interpolate(const Location& p, const Location& q, double t) const;
    // The foot of the perpendicular from p on the line through a and b, optionally clamped to
    // the segment.
    virtual Location ClosestPointOnSegment(const Location& p, const Location& a, const Location& b,
                                           bool clamp) const = 0;

protected:
    // The foot of the perpendicular from p on the line through a and b, with x distances
    // weighted by xScale: the projection of p's offset from a on the segment, over the
    // segment's squared length (well conditioned at any slope). A vertical line keeps p's y, a
    // horizontal one p's x.
    static Location FootOfPerpendicular(const Location& p, const Location& a, const Location& b,
                                        double xScale);
    // Brings an unclamped foot of the perpendicular onto the segment a-b.
    static Location ClampToSegment(Location foot, const Location& a, const Location& b);
    // The location, or NoLocation when either coordinate is not a finite number.
    static Location FiniteOrNoLocation(double x, double y);
};
