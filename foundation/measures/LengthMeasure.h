// A length: a value with the unit it is held in.
//
// The first Set with a non-zero unit fixes the unit; later values are converted into it.
// Unit 0 means "none": its values pass every conversion unchanged. A length whose value is
// not a number stands for "impossible".
#pragma once

#include <limits>

// The length unit codes. Operations take a unit as an int so that a code from outside is
// checked against this range.
enum LengthUnit : int {
    LengthNone = 0, // values pass every conversion unchanged
    LengthMetre = 1,
    LengthKilometre = 2,
    LengthCentimetre = 3,
    LengthFoot = 4, // international foot
    LengthStatuteMile = 5,
    LengthInch = 6,
    LengthYard = 7,
    LengthNauticalMile = 8,
};

// Metres per unit, indexed by LengthUnit.
inline constexpr int LengthUnitCount = LengthNauticalMile + 1;
inline constexpr double LengthUnitFactors[LengthUnitCount] = {
    1.0, 1.0, 1000.0, 0.01, 0.3048, 1609.344, 0.0254, 0.9144, 1852.0,
};

class LengthMeasure {
public:
    constexpr LengthMeasure() = default;
    constexpr LengthMeasure(int unit, double value) { Set(unit, value); }

    // A unit (a LengthUnit code) outside 0 to 8 is ignored.
    constexpr void Set(int unit, double value) {
        if (!IsLengthUnit(unit))
            return;
        if (this->unit == LengthNone)
            this->unit = static_cast<LengthUnit>(unit);
        if (unit == LengthNone || unit == this->unit) {
            this->value = value;
            return;
        }
        this->value = value * (LengthUnitFactors[unit] / LengthUnitFactors[this->unit]);
    }
    constexpr void SetMetres(double value) { Set(LengthMetre, value); }

    // The value in a unit: unchanged when the units agree or either is 0, not a number for a
    // unit outside 0 to 8.
    constexpr double Get(int unit) const {
        if (unit == this->unit || unit == LengthNone || this->unit == LengthNone)
            return value;
        if (!IsLengthUnit(unit))
            return std::numeric_limits<double>::quiet_NaN();
        return value * (LengthUnitFactors[this->unit] / LengthUnitFactors[unit]);
    }

    // 0 when equal (or closer than a non-zero tolerance), -1 when this is shorter, else 1;
    // the other is first read in this length's unit.
    int Compare(const LengthMeasure& other, double tolerance) const;

    constexpr LengthUnit GetUnit() const { return unit; }

private:
    static constexpr bool IsLengthUnit(int unit) {
        return unit >= LengthNone && unit < LengthUnitCount;
    }

    double value = 0.0;
    LengthUnit unit = LengthNone;
};

inline constexpr LengthMeasure InvalidLength{LengthNone, std::numeric_limits<double>::quiet_NaN()};
