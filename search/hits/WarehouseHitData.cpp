#include "search/hits/WarehouseHitData.h"

#include <cmath>

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double OneNinetieth = 0.011111111111111112;
constexpr double FullCircleDegrees = 360.0;
// Shifts the azimuth so that each side's quarter starts at a multiple of 90 degrees.
constexpr double QuarterShiftDegrees = 225.0;

} // namespace

std::int16_t DirectionIndexFromAzimuth(double radians) {
    double degrees = radians / RadiansPerDegree;
    if (!std::isfinite(degrees))
        degrees = 0.0;
    // The remainder keeps any finite azimuth to one step; it lies in (-360, 360).
    double shifted = std::fmod(degrees + QuarterShiftDegrees, FullCircleDegrees);
    if (shifted < 0.0)
        shifted += FullCircleDegrees;
    // A tiny negative remainder rounds to 360 when shifted; it is the start of the circle.
    if (shifted >= FullCircleDegrees)
        shifted = 0.0;
    const double quarter = std::trunc(shifted * OneNinetieth);
    // One ninetieth is rounded up, so a value just below 360 could reach 4.
    return static_cast<std::int16_t>(quarter > 3.0 ? 3.0 : quarter);
}

WarehouseHitData& WarehouseHitData::Assign(const WarehouseHitData& other) {
    if (this == &other)
        return *this;
    const LengthUnit unit = other.Length.GetUnit();
    Length.Set(unit, other.Length.Get(unit));
    ImageSize = other.ImageSize;
    Name = other.Name;
    Folder = other.Folder;
    Key = other.Key;
    Level = other.Level;
    Type = other.Type;
    ShotDate = other.ShotDate;
    Resolution = other.Resolution;
    ShotAzimuth = other.ShotAzimuth;
    DirectionIndex = other.DirectionIndex;
    Crosshair = other.Crosshair;
    HitScore = other.HitScore;
    Enabled = other.Enabled;
    IsNetwork = other.IsNetwork;
    WarehouseIndex = other.WarehouseIndex;
    return *this;
}
