/*
 * Converts, folds and compares angles held in radians, and names the compass sector of a bearing.
 * NormalizeAngle holds the folding rule, and Set and the operations pass their values through it.
 */
#include "foundation/measures/AngleMeasure.h"
#include "foundation/measures/TypesMessages.h"

#include <cmath>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr int CompassSectors = 8;

bool IsAngleUnit(int unit) {
    return unit >= AngleRadian && unit < AngleUnitCount;
}

} // namespace

double NormalizeAngle(double value, bool positiveOnly, double deadBand) {
    // Fold whole turns away; exactly 2pi is kept.
    if (value <= -TwoPi || value > TwoPi)
        value = std::fmod(value, TwoPi);
    if (deadBand > 0.0 && value != 0.0 && std::fabs(value) < deadBand)
        value = 0.0;
    if (positiveOnly) {
        if (value < 0.0)
            value += TwoPi;
        return value;
    }
    // Example: 4.0 lies inside (-2pi, 2pi], so it is not folded, but 4.0 > pi gives 4.0 - 2pi ≈
    // -2.28.
    if (value <= -Pi)
        value += TwoPi;
    else if (value > Pi)
        value -= TwoPi;
    return value;
}

void AngleMeasure::Set(int unit, double value) {
    if (!IsAngleUnit(unit))
        return;
    double x = value;
    // Example: 90 in degrees gives 90 * pi/180 = pi/2.
    if (unit != AngleRadian)
        x *= AngleUnitFactors[unit];
    if (x <= -TwoPi || x > TwoPi)
        x = NormalizeAngle(x, false, 0.0);
    radians = x;
}

double AngleMeasure::Get(int unit, bool positiveOnly) const {
    double v = radians;
    if (positiveOnly && v < 0.0)
        v += TwoPi;
    // Radians return before the unit check, so only another unit can answer not a number.
    if (unit == AngleRadian)
        return v;
    if (!IsAngleUnit(unit))
        return InvalidAngle.radians;
    return v / AngleUnitFactors[unit];
}

AngleMeasure AngleMeasure::Opposite() const {
    return AngleMeasure(NormalizeAngle(radians + Pi, false, 0.0));
}

AngleMeasure AngleMeasure::Perpendicular() const {
    return AngleMeasure(NormalizeAngle(radians + Pi / 2.0, false, 0.0));
}

AngleMeasure AngleMeasure::Difference(const AngleMeasure& other) const {
    const double a = NormalizeAngle(radians, true, 0.0);
    const double b = NormalizeAngle(other.radians, true, 0.0);
    const double d = NormalizeAngle(std::fabs(a - b), true, 0.0);
    // Both directions are first brought into [0, 2pi], then the shorter way round is kept.
    // Example: 0.1 and 6.2 give d = 6.1, so the answer is 2pi - 6.1 ≈ 0.18.
    return AngleMeasure(TwoPi - d >= d ? d : TwoPi - d);
}

const AngleMeasure& AngleMeasure::North() {
    return NorthAngle;
}

const AngleMeasure& AngleMeasure::East() {
    return EastAngle;
}

std::wstring CompassDirectionText(const AngleMeasure& angle) {
    // Adding pi/8 centres each pi/4 sector on its compass point. Example: east, pi/2, shifts to
    // 5pi/8, giving quotient 2.5 and sector 2. A shift to exactly 2pi gives quotient 8, which
    // falls back to sector 0.
    const double shifted = NormalizeAngle(angle.Get(AngleRadian, false) + EighthPi, true, 0.0);
    // The sector is tested as a double: a NaN or out-of-range quotient never reaches the
    // integer conversion.
    const double quotient = shifted / QuarterPi;
    int sector = 0;
    if (quotient >= 0.0 && quotient < CompassSectors)
        sector = static_cast<int>(quotient);
    std::wstring word = QVTTypes::GetMessageText(QVTTypes::CompassN + sector);
    if (word.empty())
        return L"  ";
    if (word.size() == 1)
        word += L' ';
    return word;
}
