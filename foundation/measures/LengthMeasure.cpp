/*
 * Compares two lengths once the other has been read in this length's unit; a NaN on either side
 * falls through to 1.
 */
#include "foundation/measures/LengthMeasure.h"

#include <cmath>

int LengthMeasure::Compare(const LengthMeasure& other, double tolerance) const {
    const double theirs = other.Get(unit);
    if (value == theirs)
        return 0;
    if (tolerance != 0.0 && std::fabs(value - theirs) < tolerance)
        return 0;
    if (value < theirs)
        return -1;
    return 1;
}
