// A length: a value with the unit it is held in.
//
// The first Set with a non-zero unit fixes the unit; later values are converted into it.
// Unit 0 means "none": its values pass every conversion unchanged. A length whose value is
// not a number stands for "impossible".
#pragma once

#include <limits>

// Metres per unit, by unit: none, metre, kilometre, centimetre, international foot, statute
// mile, inch, yard, nautical mile.
inline constexpr int LengthUnitCount = 9;
inline constexpr double LengthUnitFactors[LengthUnitCount] = {
    1.0, 1.0, 1000.0, 0.01, 0.3048, 1609.344, 0.0254, 0.9144, 1852.0,
};

class LengthMeasure {
public:
    constexpr LengthMeasure() = default;
    constexpr LengthMeasure(int unit, double value) { Set(unit, value); }

    // A unit outside 0 to 8 is ignored.
    constexpr void Set(int unit, double value) {
        if (!IsLengthUnit(unit))
            return;
        if (this->unit == 0)
            this->unit = unit;
        if (unit == 0 || unit == this->unit) {
            this->value = value;
            return;
        }
        this->value = value * (LengthUnitFactors[unit] / LengthUnitFactors[this->unit]);
    }
    constexpr void SetMetres(double value) { Set(1, value); }

    // The value in a unit: unchanged when the units agree or either is 0, not a number for a
    // unit outside 0 to 8.
    constexpr double Get(int unit) const {
        if (unit == this->unit || unit == 0 || this->unit == 0)
            return value;
        if (!IsLengthUnit(unit))
            return std::numeric_limits<double>::quiet_NaN();
        return value * (LengthUnitFactors[this->unit] / LengthUnitFactors[unit]);
    }

    // 0 when equal (or closer than a non-zero tolerance), -1 when this is shorter, else 1;
    // the other is first read in this length's unit.
    int Compare(const LengthMeasure& other, double tolerance) const;

    constexpr int GetUnit() const { return unit; }

private:
    static constexpr bool IsLengthUnit(int unit) { return unit >= 0 && unit < LengthUnitCount; }

    double value = 0.0;
    int unit = 0;
};

inline constexpr LengthMeasure InvalidLength{0, std::numeric_limits<double>::quiet_NaN()};
