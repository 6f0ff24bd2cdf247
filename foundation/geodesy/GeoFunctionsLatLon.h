// Measuring on an ellipsoid with Gauss's mid-latitude formulas.
//
// Locations are x = longitude and y = latitude in radians; lengths are metres; bearings are
// azimuths clockwise from north. The inverse problem (distance, azimuth, east and north
// components) is solved in closed form by the mid-latitude series; the direct problem by
// fixed-point iteration on the same series, at most 40 passes to a latitude tolerance of
// 1e-14 rad, with a spherical estimate when it does not converge.
//
// Every move answers a latitude within the poles and a longitude in (-pi, pi], or NoLocation:
// for inputs that are not finite numbers, and for a slanting line over a pole, which neither
// the series nor the spherical estimate can follow (a line along a meridian is folded back
// over the pole, its longitude turned by pi).
//
// Accuracy against exact geodesics on GRS80, lines up to 100 km at latitudes up to 70 degrees:
// distances within 0.2 mm, azimuths within 0.0002 arc-second, direct end points within 0.6 mm
// (3 mm at 300 km). The error grows with the cube of the length: the series are meant for
// local measurements; a direct solution over thousands of kilometres may not converge.
#pragma once

#include "foundation/geodesy/GeoFunctions.h"

class GeoFunctionsLatLon : public GeoFunctions {
public:
    // GRS80, which every geographic system uses.
    static constexpr double Grs80SemiMajorAxis = 6378137.0;
    static constexpr double Grs80Flattening = 0.003352810681182319;

    GeoFunctionsLatLon(double semiMajorAxis, double flattening);

    int GetLengthUnit() const override;
    LengthMeasure Distance(const Location& p, const Location& q) const override;
    AngleMeasure Bearing(const Location& p, const Location& q) const override;
    // The difference of the azimuths of the two arms at p; not a number when an arm has
    // length 0.
    AngleMeasure VertexAngle(const Location& p, const Location& q,
                             const Location& r) const override;
    void DistanceAndBearing(const Location& p, const Location& q, LengthMeasure& distance,
                            AngleMeasure& bearing) const override;
    // The first offset runs along the angle, the second at right angles to its right.
    Location MoveByRotatedOffsets(const Location& origin, const AngleMeasure& angle,
                                  const LengthMeasure& first,
                                  const LengthMeasure& second) const override;
    // x offset east, y offset north, both in metres.
    Location MoveByOffsets(const Location& origin, const LengthMeasure& xOffset,
                           const LengthMeasure& yOffset) const override;
    Location MoveByDistanceAndBearing(const Location& origin, const LengthMeasure& distance,
                                      const AngleMeasure& bearing) const override;
    // The east and north components of the line p-q in metres.
    void GetOffsets(const Location& p, const Location& q, LengthMeasure& xOffset,
                    LengthMeasure& yOffset, bool absolute) const override;
    // Along the short way in longitude; the longitude answered lies in (-pi, pi].
    Location Interpolate(const Location& p, const Location& q, double t) const override;
    // The foot in the plane of longitudes scaled by the cosine of p's latitude, along the
    // short way in longitude; the longitude answered lies in (-pi, pi].
    Location ClosestPointOnSegment(const Location& p, const Location& a, const Location& b,
                                   bool clamp) const override;

    // The largest number of passes of a direct solution, and the latitude change between two
    // passes at which it has converged.
    static constexpr int MaxDirectPasses = 40;
    static constexpr double DirectTolerance = 1e-14;

private:
    struct InverseSolution {
        double distance;
        double east;
        double north;
        double azimuth;
    };

    InverseSolution SolveInverse(const Location& p, const Location& q) const;
    // From the origin along a geodesic of the given length: with a fixed azimuth the distance
    // is taken as components along it (the inverse's east and north); otherwise the azimuth is
    // the one at the origin. A line along a meridian that passes a pole (when it may) comes
    // down its other side. False when the passes do not converge, or when the line passes a
    // pole that it may not or cannot follow.
    bool SolveDirect(const Location& origin, double distance, double azimuth, bool fixedAzimuth,
                     bool mayPassPole, Location& result) const;
    // The estimate on a sphere used when a direct solution fails; folded over a pole along a
    // meridian, NoLocation for a slanting line over a pole.
    static Location MoveOnSphere(const Location& origin, double north, double east);

    double semiMajorAxis;
    double flattening;
    double secondEccentricitySquared;
};
