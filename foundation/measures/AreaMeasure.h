// An area: a value with the unit it is held in, under the same rules as a length.
//
// Units run from -1 (acre) to 8; unit 0 means "none" and passes values unchanged. An area whose
// value is not a number stands for "impossible".
#pragma once

#include "foundation/measures/LengthMeasure.h"

#include <limits>

// The area unit codes. Operations take a unit as an int so that a code from outside is checked
// against this range.
enum AreaUnit : int {
    AreaAcre = -1,
    AreaNone = 0, // values pass every conversion unchanged
    AreaSquareMetre = 1,
    AreaSquareKilometre = 2,
    AreaSquareCentimetre = 3,
    AreaSquareFoot = 4,
    AreaSquareStatuteMile = 5,
    AreaSquareInch = 6,
    AreaSquareYard = 7,
    AreaSquareNauticalMile = 8,
};

inline constexpr int MinAreaUnit = AreaAcre;
inline constexpr int MaxAreaUnit = AreaSquareNauticalMile;

// Square metres per unit, from AreaAcre at index 0 to AreaSquareNauticalMile; the units from the
// square foot on are the squares of the length units.
inline constexpr double AreaUnitFactors[MaxAreaUnit - MinAreaUnit + 1] = {
    4046.8564224,
    1.0,
    1.0,
    1000000.0,
    0.0001,
    LengthUnitFactors[LengthFoot] * LengthUnitFactors[LengthFoot],
    LengthUnitFactors[LengthStatuteMile] * LengthUnitFactors[LengthStatuteMile],
    LengthUnitFactors[LengthInch] * LengthUnitFactors[LengthInch],
    LengthUnitFactors[LengthYard] * LengthUnitFactors[LengthYard],
    LengthUnitFactors[LengthNauticalMile] * LengthUnitFactors[LengthNauticalMile],
};

// Square metres per unit for a unit from -1 to 8.
constexpr double AreaUnitFactor(int unit) {
    return AreaUnitFactors[unit - MinAreaUnit];
}

class AreaMeasure {
public:
    constexpr AreaMeasure() = default;
    constexpr AreaMeasure(int unit, double value) { Set(unit, value); }

    // A unit (an AreaUnit code) outside -1 to 8 is ignored; an area without a unit adopts any
    // given unit.
    constexpr void Set(int unit, double value) {
        if (!IsAreaUnit(unit))
            return;
        if (this->unit == AreaNone)
            this->unit = static_cast<AreaUnit>(unit);
        if (unit == AreaNone || unit == this->unit) {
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
        if (unit == AreaNone || this->unit == AreaNone || unit == this->unit)
            return value;
        return value * (AreaUnitFactor(this->unit) / AreaUnitFactor(unit));
    }

    constexpr AreaUnit GetUnit() const { return unit; }

private:
    static constexpr bool IsAreaUnit(int unit) {
        return unit >= MinAreaUnit && unit <= MaxAreaUnit;
    }

    double value = 0.0;
    AreaUnit unit = AreaNone;
};

inline constexpr AreaMeasure InvalidArea{AreaNone, std::numeric_limits<double>::quiet_NaN()};
