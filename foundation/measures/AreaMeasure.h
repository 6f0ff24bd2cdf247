// An area: a value with the unit it is held in, under the same rules as a length.
//
// Units run from -1 (acre) to 8; unit 0 means "none" and passes values unchanged. An area whose
// value is not a number stands for "impossible".
#pragma once

#include "foundation/measures/LengthMeasure.h"

#include <limits>

inline constexpr int MinAreaUnit = -1;
inline constexpr int MaxAreaUnit = 8;

// Square metres per unit, from unit -1 (acre) at index 0 to unit 8 (square nautical mile):
// acre, none, square metre, square kilometre, square centimetre, then the squares of the
// length units 4 to 8.
inline constexpr double AreaUnitFactors[MaxAreaUnit - MinAreaUnit + 1] = {
    4046.8564224,
    1.0,
    1.0,
    1000000.0,
    0.0001,
    LengthUnitFactors[4] * LengthUnitFactors[4],
    LengthUnitFactors[5] * LengthUnitFactors[5],
    LengthUnitFactors[6] * LengthUnitFactors[6],
    LengthUnitFactors[7] * LengthUnitFactors[7],
    LengthUnitFactors[8] * LengthUnitFactors[8],
};

// Square metres per unit for a unit from -1 to 8.
constexpr double AreaUnitFactor(int unit) {
    return AreaUnitFactors[unit - MinAreaUnit];
}

class AreaMeasure {
public:
    constexpr AreaMeasure() = default;
    constexpr AreaMeasure(int unit, double value) { Set(unit, value); }

    // A unit outside -1 to 8 is ignored; an area without a unit adopts any given unit.
    constexpr void Set(int unit, double value) {
        if (!IsAreaUnit(unit))
            return;
        if (this->unit == 0)
            this->unit = unit;
        if (unit == 0 || unit == this->unit) {
            this->value = value;
            return;
        }
        this->value = value * (AreaUnitFactor(unit) / AreaUnitFactor(this->unit));
    }

    // The value in a unit: not a number for a unit outside -1 to 8 (tested first), unchanged
    // when the units agree or either is 0.
    constexpr double Get(int unit) const {
        if (!IsAreaUnit(unit))
            return std::numeric_limits<double>::quiet_NaN();
        if (unit == 0 || this->unit == 0 || unit == this->unit)
            return value;
        return value * (AreaUnitFactor(this->unit) / AreaUnitFactor(unit));
    }

    constexpr int GetUnit() const { return unit; }

private:
    static constexpr bool IsAreaUnit(int unit) {
        return unit >= MinAreaUnit && unit <= MaxAreaUnit;
    }

    double value = 0.0;
    int unit = 0;
};

inline constexpr AreaMeasure InvalidArea{0, std::numeric_limits<double>::quiet_NaN()};
