// The measure types together with the location that stands for "no answer".
#pragma once

#include "foundation/measures/AngleMeasure.h"
#include "foundation/measures/AreaMeasure.h"
#include "foundation/measures/LengthMeasure.h"
#include "foundation/geometry/XYPair.h"

#include <limits>

// A location whose two coordinates are not a number: what a move answers when it cannot.
inline constexpr Location NoLocation{std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN()};
