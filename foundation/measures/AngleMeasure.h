// Angles held in radians, the angle units, the normalisation every measurement uses and the
// eight-point compass word of a bearing.
//
// A stored angle always lies in (-2pi, 2pi]: values outside are folded by the remainder of a
// division by 2pi. Geographic bearings are azimuths clockwise from north; planar angles run
// counter-clockwise from the x axis. An angle that is not a number stands for "impossible".
#pragma once

#include <limits>
#include <numbers>
#include <string>

// The angle unit codes. Operations take a unit as an int so that a code from outside is checked
// against this range.
enum AngleUnit : int {
    AngleRadian = 0,
    AngleDegree = 1,
    AngleHundredthPi = 2,     // pi/100
    AngleDegreeBy21600 = 3,   // one degree / 21600 (not the arc minute)
    AngleDegreeBy1296000 = 4, // one degree / 1296000 (not the arc second)
};

// Radians per unit, indexed by AngleUnit.
inline constexpr int AngleUnitCount = AngleDegreeBy1296000 + 1;
inline constexpr double AngleUnitFactors[AngleUnitCount] = {
    1.0,
    std::numbers::pi / 180.0,
    std::numbers::pi / 100.0,
    std::numbers::pi / 3888000.0,
    std::numbers::pi / 233280000.0,
};

inline constexpr double QuarterPi = std::numbers::pi / 4.0;
inline constexpr double EighthPi = QuarterPi * 0.5;

// Reduces a value outside (-2pi, 2pi] by the remainder of 2pi, sets values closer to 0 than the
// dead band to 0, then brings the result into [0, 2pi] (positiveOnly) or (-pi, pi].
double NormalizeAngle(double value, bool positiveOnly, double deadBand);

class AngleMeasure {
public:
    constexpr AngleMeasure() = default;
    constexpr explicit AngleMeasure(double radians) : radians(radians) {
        if (radians <= -TwoPi || radians > TwoPi)
            this->radians = NormalizeAngle(radians, false, 0.0);
    }

    // A unit (an AngleUnit code) outside 0 to 4 leaves the angle unchanged.
    void Set(int unit, double value);
    void SetRadians(double value) { Set(AngleRadian, value); }
    // The angle in a unit, 2pi added to a negative angle first when positiveOnly is set; not a
    // number for a unit outside 0 to 4.
    double Get(int unit, bool positiveOnly) const;

    AngleMeasure Opposite() const;
    AngleMeasure Perpendicular() const;
    // The unsigned angle between two directions, in [0, pi].
    AngleMeasure Difference(const AngleMeasure& other) const;

    static const AngleMeasure& North();
    static const AngleMeasure& East();

private:
    static constexpr double TwoPi = 2.0 * std::numbers::pi;

    double radians = 0.0;
};

inline constexpr AngleMeasure NorthAngle{0.0};
inline constexpr AngleMeasure EastAngle{std::numbers::pi / 2.0};
inline constexpr AngleMeasure SouthAngle{std::numbers::pi};
inline constexpr AngleMeasure WestAngle{3.0 * std::numbers::pi / 2.0};
inline constexpr AngleMeasure ZeroAngle{0.0};
inline constexpr AngleMeasure InvalidAngle{std::numeric_limits<double>::quiet_NaN()};

// The compass word of a bearing ("N ", "NE", "E ", ... "NW"), always two characters; an angle
// that is not a number reads as north.
std::wstring CompassDirectionText(const AngleMeasure& angle);
