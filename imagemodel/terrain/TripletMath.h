// Three-vector arithmetic for the ground-plane mesh: sums, differences, scaling, dot and cross
// products over XYZTriplet.
//
// XYZTriplet's own comparisons look at x and y only, so triplets are never compared with ==
// here; these helpers always carry all three coordinates.
#pragma once

#include "foundation/geometry/XYPair.h"

namespace QuorvantelInternalUseOnlyTypes {

using Triplet = XYZTriplet<double>;

inline Triplet Sum(const Triplet& a, const Triplet& b) {
    return Triplet(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline Triplet Difference(const Triplet& a, const Triplet& b) {
    return Triplet(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline Triplet Scaled(const Triplet& a, double factor) {
    return Triplet(a.x * factor, a.y * factor, a.z * factor);
}

inline double Dot(const Triplet& a, const Triplet& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
inline Triplet Cross(const Triplet& a, const Triplet& b) {
    return Triplet(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

} // namespace QuorvantelInternalUseOnlyTypes
