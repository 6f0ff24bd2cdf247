#include "search/score/HitScore.h"

#include "foundation/measures/AngleMeasure.h"
#include "foundation/numeric/SaturatingCast.h"
#include "foundation/text/StringUtils.h"
#include "search/names/ImageName.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr double FrameWidth = 2032.0;
constexpr double FrameHeight = 3056.0;
constexpr std::int64_t FrameCentreX = 1016;
constexpr std::int64_t FrameCentreY = 1528;
// The favoured point of an oblique frame is (1016, 1018); its squared distance from the frame's
// far corner (0, 3056).
constexpr std::int64_t ObliqueFavouredY = 1018;
constexpr double ObliqueCornerDistanceSquared = 5185700.0;
constexpr double ObliqueRowBand = 2037.3333333333333;
constexpr double ObliqueRowFactor = 0.0004908376963350785; // 1 / ObliqueRowBand
constexpr double EdgeMargin = 200.0;
constexpr double EdgeBonus = 5.0;
constexpr double EdgeFactor = 0.005;
constexpr double ObliqueBonus = 100.0;
constexpr double NeighborhoodBonus = 1000.0;
// Cardinal terms by direction index: north, east, south, west.
constexpr double CardinalTerms[4] = {30000.0, 10000.0, 40000.0, 20000.0};

double FiniteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// The value truncated toward zero and held to the 32-bit range of a pixel position, made
// symmetric about zero.
std::int64_t PixelPosition(double value) {
    constexpr std::int32_t limit = std::numeric_limits<std::int32_t>::max();
    return std::max(-limit, SaturatingCast<std::int32_t>(value));
}

// Distance from (px, py) to (cx, cy), the squares and their sum in 64 bits (unsigned, since
// two squares of 32-bit differences can pass the signed range).
double PixelDistance(std::int64_t px, std::int64_t py, std::int64_t cx, std::int64_t cy) {
    const auto dx = static_cast<std::uint64_t>(px > cx ? px - cx : cx - px);
    const auto dy = static_cast<std::uint64_t>(py > cy ? py - cy : cy - py);
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

double ObliqueBase(std::int64_t px, std::int64_t py) {
    const double cornerDistance = std::sqrt(ObliqueCornerDistanceSquared);
    const double d = PixelDistance(px, py, FrameCentreX, ObliqueFavouredY);
    const double row =
        static_cast<double>(py > ObliqueFavouredY ? py - ObliqueFavouredY : ObliqueFavouredY - py);
    return (cornerDistance - d) / cornerDistance + (ObliqueRowBand - row) * ObliqueRowFactor;
}

double OtherBase(const WarehouseHitData& hit, std::int64_t px, std::int64_t py) {
    std::wstring code;
    MetaDataNameForImage(hit.Name, CompassDirectionText(AngleMeasure(hit.ShotAzimuth)), code);
    if (MatchTypeCode(L"OM..", code) || MatchTypeCode(L"SR..", code)) {
        const double r = hit.Resolution * 1000.0;
        return r > 1.0 ? 0.1 / r : 0.1;
    }
    const double d = PixelDistance(px, py, FrameCentreX, FrameCentreY);
    return d >= 1.0 ? 1.0 / d : 1.0;
}

double EdgeTerm(double x, double y) {
    const double m = std::min({x * FrameWidth, std::trunc((1.0 - x) * FrameWidth),
                               std::trunc(y * FrameHeight), std::trunc((1.0 - y) * FrameHeight)});
    return m > EdgeMargin ? EdgeBonus : m * EdgeFactor;
}

} // namespace

double ComputeHitScore(const WarehouseHitData& hit, bool cardinal) {
    const double x = FiniteOrZero(hit.Crosshair.x);
    const double y = FiniteOrZero(hit.Crosshair.y);
    const std::int64_t px = PixelPosition(x * FrameWidth);
    const std::int64_t py = PixelPosition((1.0 - y) * FrameHeight);
    const bool oblique = EqualsNoCase(hit.Type, L"Oblique");

    double score = oblique ? ObliqueBase(px, py) : OtherBase(hit, px, py);
    if (cardinal && hit.DirectionIndex >= 0 && hit.DirectionIndex <= 3)
        score += CardinalTerms[hit.DirectionIndex];
    score += EdgeTerm(x, y);
    if (oblique)
        score += ObliqueBonus;
    if (EqualsNoCase(hit.Level, L"Neighborhood"))
        score += NeighborhoodBonus;
    return score;
}
