// SaturatingCast<To>(value): a number converted to an integer type, held to that type's range
// instead of wrapping or (for a floating-point value out of range) being undefined.
//
// - From an integer: the same value where `To` holds it, else the nearer of To's limits.
// - From a floating-point value: truncated toward zero (2.7 gives 2, -2.7 gives -2, -0.0 gives
//   0), a value past a limit or an infinity gives that limit, and a value that is not a number
//   gives 0. A caller that wants another answer for NaN tests for it first.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

template <std::integral To, typename From>
requires std::integral<From> || std::floating_point<From>
constexpr To SaturatingCast(From value) {
    using Limits = std::numeric_limits<To>;
    if constexpr (std::integral<From>) {
        if (std::cmp_less(value, Limits::min()))
            return Limits::min();
        if (std::cmp_greater(value, Limits::max()))
            return Limits::max();
        return static_cast<To>(value);
    } else {
        if (std::isnan(value))
            return 0;
        // Both limits are powers of two (or one less, for max): min is exact as a double, and
        // max + 1 is the first value past the range.
        constexpr auto lowest = static_cast<From>(Limits::min());
        constexpr auto pastHighest = static_cast<From>(Limits::max() / 2 + 1) * From{2};
        if (value <= lowest)
            return Limits::min();
        if (value >= pastHighest)
            return Limits::max();
        return static_cast<To>(value);
    }
}
