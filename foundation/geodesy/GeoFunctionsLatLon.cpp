#include "foundation/geodesy/GeoFunctionsLatLon.h"

#include <cmath>
#include <numbers>

namespace {

// The series are evaluated in double: their truncation error (a fraction of a millimetre over
// 100 km) is far above double rounding, and the wider x87 type costs seven times the time.
using Real = double;

constexpr Real Pi = std::numbers::pi_v<Real>;
constexpr Real TwoPi = 2 * Pi;

// Circumference of the sphere of radius 6378 km used by the spherical estimate.
constexpr double SphereCircumference = 40074155.89;

// A move whose east component is at most this fraction of the sum of its components' sizes
// runs along a meridian (an azimuth within about 1e-9 rad of north or south).
constexpr double MeridianSlant = 1e-9;

// The series' quantities at one latitude.
struct LatitudeTerms {
    Real sinPhi;
    Real cosPhi;
    Real t2;   // tan^2
    Real eta2; // e'^2 cos^2
    Real v2;   // 1 + eta^2
    Real v4;
    Real n; // radius of curvature in the prime vertical
};

LatitudeTerms TermsAt(Real phi, Real semiMajorAxis, Real secondEccentricitySquared) {
    LatitudeTerms terms;
    terms.sinPhi = std::sin(phi);
    terms.cosPhi = std::cos(phi);
    const Real tanPhi = terms.sinPhi / terms.cosPhi;
    terms.t2 = tanPhi * tanPhi;
    terms.eta2 = secondEccentricitySquared * terms.cosPhi * terms.cosPhi;
    terms.v2 = 1 + terms.eta2;
    terms.v4 = terms.v2 * terms.v2;
    terms.n = semiMajorAxis * std::sqrt((1 + secondEccentricitySquared) / terms.v2);
    return terms;
}

// A longitude difference brought into (-pi, pi], so that a line across the 180th meridian
// is measured the short way.
Real ReduceLongitudeDifference(Real difference) {
    if (difference <= -TwoPi || difference > TwoPi)
        difference = std::fmod(difference, TwoPi);
    if (difference <= -Pi)
        difference += TwoPi;
    else if (difference > Pi)
        difference -= TwoPi;
    return difference;
}

// x shifted by whole turns to within half a turn of the reference; unchanged when it is.
Real NearestTurn(Real x, Real reference) {
    const Real difference = x - reference;
    const Real reduced = ReduceLongitudeDifference(difference);
    return reduced == difference ? x : reference + reduced;
}

bool AlongMeridian(Real north, Real east) {
    return std::fabs(east) <= MeridianSlant * (std::fabs(north) + std::fabs(east));
}

bool IsFinite(const Location& location) {
    return std::isfinite(location.x) && std::isfinite(location.y);
}

// The place reached by a move with the given north and east components (or any multiple of
// them), its latitude within the poles and its longitude in (-pi, pi]. A latitude past a pole
// is folded back over it, the longitude turning by pi, when the move ran along a meridian; a
// slanting line over a pole has no place here (NoLocation).
Location PlaceReached(Real lambda, Real phi, Real north, Real east) {
    if (!std::isfinite(lambda) || !std::isfinite(phi))
        return NoLocation;
    if (std::fabs(phi) > Pi / 2) {
        if (!AlongMeridian(north, east))
            return NoLocation;
        phi = ReduceLongitudeDifference(phi); // whole turns over both poles
        if (phi > Pi / 2) {
            phi = Pi - phi;
            lambda += Pi;
        } else if (phi < -Pi / 2) {
            phi = -Pi - phi;
            lambda += Pi;
        }
    }
    return Location(static_cast<double>(ReduceLongitudeDifference(lambda)),
                    static_cast<double>(phi));
}

// A direct solution's end outside the poles or the longitude range, placed on the globe: past
// a pole the series follows only a meridian (and only a line that may pass one). An input that
// is not a finite number ends here, or in the spherical estimate, as NoLocation.
bool PlaceOnGlobe(Location& result, bool mayPassPole, Real north, Real east) {
    if (!mayPassPole && !(std::fabs(result.y) <= Pi / 2))
        return false;
    result = PlaceReached(result.x, result.y, north, east);
    return IsFinite(result);
}

} // namespace

GeoFunctionsLatLon::GeoFunctionsLatLon(double semiMajorAxis, double flattening)
    : semiMajorAxis(semiMajorAxis), flattening(flattening),
      secondEccentricitySquared(flattening * (2.0 - flattening) /
                                ((1.0 - flattening) * (1.0 - flattening))) {}

int GeoFunctionsLatLon::GetLengthUnit() const {
    return LengthMetre;
}

GeoFunctionsLatLon::InverseSolution GeoFunctionsLatLon::SolveInverse(const Location& p,
                                                                     const Location& q) const {
    const Real phi1 = p.y;
    const Real phi2 = q.y;
    const Real phiM = (phi1 + phi2) / 2;
    const Real dPhi = phi2 - phi1;
    const Real dLambda = ReduceLongitudeDifference(Real(q.x) - Real(p.x));
    const LatitudeTerms m = TermsAt(phiM, semiMajorAxis, secondEccentricitySquared);

    const Real dPhi2 = dPhi * dPhi;
    const Real lambdaSin = dLambda * m.sinPhi;
    const Real lambdaCos = dLambda * m.cosPhi;
    // East and north components of the chord at the mid-latitude.
    const Real east =
        m.n * lambdaCos *
        (1 - lambdaSin * lambdaSin / 24 + (m.v2 - 9 * m.eta2 * m.t2) * dPhi2 / (24 * m.v4));
    const Real north = m.n * (dPhi / m.v2) * std::cos(dLambda / 2) *
                       (1 + (1 - 2 * m.eta2) * lambdaCos * lambdaCos / 24 +
                        m.eta2 * (1 - m.t2) * dPhi2 / (8 * m.v4));
    // Change of azimuth along the line.
    const Real dAlpha = lambdaSin * (1 + (3 + 8 * m.eta2) * dPhi2 / (24 * m.v4) +
                                     m.v2 * lambdaCos * lambdaCos / 12);
    // Azimuth at the mid-point, distance, azimuth at p.
    const Real alphaM = std::atan2(east, north);
    InverseSolution solution;
    solution.distance = static_cast<double>(std::sqrt(north * north + east * east));
    solution.east = static_cast<double>(east);
    solution.north = static_cast<double>(north);
    solution.azimuth = static_cast<double>(alphaM - dAlpha / 2);
    return solution;
}

bool GeoFunctionsLatLon::SolveDirect(const Location& origin, double distance, double azimuth,
                                     bool fixedAzimuth, bool mayPassPole, Location& result) const {
    const Real a = semiMajorAxis;
    const Real ep2 = secondEccentricitySquared;
    const Real s = distance;
    const Real alpha1 = azimuth;
    const Real lambda1 = origin.x;
    const Real phi1 = origin.y;
    const Real sinAlpha1 = std::sin(alpha1);
    const Real cosAlpha1 = std::cos(alpha1);

    // First estimate from the curvature at the origin.
    const Real cosPhi1 = std::cos(phi1);
    const Real v1Squared = 1 + ep2 * cosPhi1 * cosPhi1;
    const Real n1 = a * std::sqrt((1 + ep2) / v1Squared);
    Real lambda2 = lambda1 + s * sinAlpha1 / (n1 * cosPhi1);
    Real phi2 = phi1 + s * cosAlpha1 * v1Squared / n1;

    for (int pass = 1;; ++pass) {
        const Real phiM = (phi1 + phi2) / 2;
        const Real dPhi = phi2 - phi1;
        const Real dLambda = lambda2 - lambda1;
        const LatitudeTerms m = TermsAt(phiM, a, ep2);
        const Real dPhi2 = dPhi * dPhi;
        const Real lambdaSin = dLambda * m.sinPhi;

        // Azimuth at the mid-point.
        Real sinAlphaM = sinAlpha1;
        Real cosAlphaM = cosAlpha1;
        if (!fixedAzimuth) {
            const Real lambdaCos = dLambda * m.cosPhi;
            const Real alphaM = alpha1 + lambdaSin / 2 *
                                             (1 + (3 + 8 * m.eta2) * dPhi2 / (24 * m.v4) +
                                              m.v2 * lambdaCos * lambdaCos / 12);
            sinAlphaM = std::sin(alphaM);
            cosAlphaM = std::cos(alphaM);
        }
        // New longitude difference, then the latitude difference from it.
        const Real newDLambda =
            s * sinAlphaM *
            (1 + lambdaSin * lambdaSin / 24 - (m.v2 - 9 * m.eta2 * m.t2) * dPhi2 / (24 * m.v4)) /
            (m.n * m.cosPhi);
        const Real newLambdaCos = newDLambda * m.cosPhi;
        const Real newDPhi = s * m.v2 * cosAlphaM *
                             (1 - (1 - 2 * m.eta2) * newLambdaCos * newLambdaCos / 24 -
                              m.eta2 * (1 - m.t2) * dPhi2 / (8 * m.v4)) /
                             (m.n * std::cos(newDLambda / 2));
        phi2 = phi1 + newDPhi;
        lambda2 = lambda1 + newDLambda;

        if (pass > MaxDirectPasses)
            return false;
        if (std::fabs(dPhi - newDPhi) <= DirectTolerance) {
            Real finalDLambda = newDLambda;
            Real finalDPhi = newDPhi;
            if (fixedAzimuth) {
                if (std::isnan(finalDLambda))
                    finalDLambda = 0;
                if (std::isnan(finalDPhi))
                    finalDPhi = 0;
            }
            result = Location(static_cast<double>(lambda1 + finalDLambda),
                              static_cast<double>(phi1 + finalDPhi));
            // Most lines end within the poles and the longitude range (NaN fails these too).
            if (std::fabs(result.y) <= Pi / 2 && result.x > -Pi && result.x <= Pi)
                return true;
            return PlaceOnGlobe(result, mayPassPole, cosAlpha1, sinAlpha1);
        }
    }
}

Location GeoFunctionsLatLon::MoveOnSphere(const Location& origin, double north, double east) {
    const double cosPhi0 = std::cos(origin.y);
    const double dPhi = north * 2.0 * std::numbers::pi / SphereCircumference;
    const double divisor = cosPhi0 == 0.0 ? SphereCircumference : cosPhi0 * SphereCircumference;
    const double dLambda = east * 2.0 * std::numbers::pi / divisor;
    return PlaceReached(origin.x + dLambda, origin.y + dPhi, north, east);
}

LengthMeasure GeoFunctionsLatLon::Distance(const Location& p, const Location& q) const {
    return LengthMeasure(LengthMetre, SolveInverse(p, q).distance);
}

AngleMeasure GeoFunctionsLatLon::Bearing(const Location& p, const Location& q) const {
    AngleMeasure bearing;
    bearing.Set(AngleRadian, SolveInverse(p, q).azimuth);
    return bearing;
}

AngleMeasure GeoFunctionsLatLon::VertexAngle(const Location& p, const Location& q,
                                             const Location& r) const {
    const InverseSolution toQ = SolveInverse(p, q);
    const InverseSolution toR = SolveInverse(p, r);
    if (!(toQ.distance > 0.0) || !(toR.distance > 0.0))
        return InvalidAngle;
    return AngleMeasure(toQ.azimuth).Difference(AngleMeasure(toR.azimuth));
}

void GeoFunctionsLatLon::DistanceAndBearing(const Location& p, const Location& q,
                                            LengthMeasure& distance, AngleMeasure& bearing) const {
    const InverseSolution solution = SolveInverse(p, q);
    distance.Set(LengthMetre, solution.distance);
    bearing.Set(AngleRadian, solution.azimuth);
}

Location GeoFunctionsLatLon::MoveByRotatedOffsets(const Location& origin, const AngleMeasure& angle,
                                                  const LengthMeasure& first,
                                                  const LengthMeasure& second) const {
    const double along = first.Get(LengthMetre);
    const double across = second.Get(LengthMetre);
    const double azimuth = angle.Get(AngleRadian, false);
    // Over a pole the line turns back, so the second offset may follow the first only when it
    // is 0.
    Location intermediate;
    Location result;
    if (SolveDirect(origin, along, azimuth, false, across == 0.0, intermediate) &&
        SolveDirect(intermediate, across, angle.Perpendicular().Get(AngleRadian, false), false,
                    true, result))
        return result;
    const double theta = std::atan2(across, along) + azimuth;
    const double r = std::sqrt(along * along + across * across);
    return MoveOnSphere(origin, r * std::cos(theta), r * std::sin(theta));
}

Location GeoFunctionsLatLon::MoveByOffsets(const Location& origin, const LengthMeasure& xOffset,
                                           const LengthMeasure& yOffset) const {
    const double east = xOffset.Get(LengthMetre);
    const double north = yOffset.Get(LengthMetre);
    const double d = std::sqrt(east * east + north * north);
    Location result;
    if (SolveDirect(origin, d, std::atan2(east, north), true, true, result))
        return result;
    return MoveOnSphere(origin, north, east);
}

Location GeoFunctionsLatLon::MoveByDistanceAndBearing(const Location& origin,
                                                      const LengthMeasure& distance,
                                                      const AngleMeasure& bearing) const {
    const double s = distance.Get(LengthMetre);
    const double azimuth = bearing.Get(AngleRadian, false);
    Location result;
    if (SolveDirect(origin, s, azimuth, false, true, result))
        return result;
    return MoveOnSphere(origin, s * std::cos(azimuth), s * std::sin(azimuth));
}

void GeoFunctionsLatLon::GetOffsets(const Location& p, const Location& q, LengthMeasure& xOffset,
                                    LengthMeasure& yOffset, bool absolute) const {
    const InverseSolution solution = SolveInverse(p, q);
    xOffset.Set(LengthMetre, solution.east);
    yOffset.Set(LengthMetre, solution.north);
    if (!absolute)
        return;
    xOffset.Set(LengthMetre, std::fabs(xOffset.Get(LengthMetre)));
    yOffset.Set(LengthMetre, std::fabs(yOffset.Get(LengthMetre)));
}

Location GeoFunctionsLatLon::Interpolate(const Location& p, const Location& q, double t) const {
    const Real dLambda = ReduceLongitudeDifference(Real(q.x) - Real(p.x));
    return Location(static_cast<double>(ReduceLongitudeDifference(p.x + dLambda * t)),
                    p.y + (q.y - p.y) * t);
}

Location GeoFunctionsLatLon::ClosestPointOnSegment(const Location& p, const Location& a,
                                                   const Location& b, bool clamp) const {
    // b and p on a's side of the 180th meridian, so that the segment is the short way.
    const Location nearB(static_cast<double>(NearestTurn(b.x, a.x)), b.y);
    const Location nearP(static_cast<double>(NearestTurn(p.x, a.x)), p.y);
    // Longitudes scaled by the cosine of p's latitude make the plane roughly conformal.
    double k = std::cos(p.y);
    if (k == 0.0)
        k = 1.0;
    Location foot = FootOfPerpendicular(nearP, a, nearB, k);
    if (clamp)
        foot = ClampToSegment(foot, a, nearB);
    foot.x = static_cast<double>(ReduceLongitudeDifference(foot.x));
    return foot;
}
