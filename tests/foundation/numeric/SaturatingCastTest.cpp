/*
 * Checks that SaturatingCast converts floating-point and integer values to another integer type by
 * truncating toward zero and clamping to the target's range instead of wrapping. A value that is
 * not a number becomes zero. Most tests are tables that pair an input with its expected result and
 * a label, and the label is printed when a case fails. The last test checks that the conversion
 * can be evaluated at compile time.
 */
#include "foundation/numeric/SaturatingCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Named limits, so the tables read as boundaries rather than raw numbers.
constexpr int IntMin = std::numeric_limits<int>::min();
constexpr int IntMax = std::numeric_limits<int>::max();
constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// One row of the double table; what is streamed into the failure message so a failing row can be
// identified.
struct DoubleCase {
    const char* what;
    double value;
    int expected;
};

// For example, 2147483647.9 truncates to 2147483647, which is IntMax itself, while 2147483648.0 is
// already past it and clamps to IntMax. Both signs of NaN must give 0 rather than either limit.
TEST(SaturatingCast, DoubleToIntTruncatesTowardZeroAndHoldsToTheRange) {
    const DoubleCase cases[] = {
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 0},
        {"positive fraction", 2.7, 2},
        {"negative fraction", -2.7, -2},
        {"just below one", 0.999999, 0},
        {"just above minus one", -0.999999, 0},
        {"largest int", 2147483647.0, IntMax},
        {"largest int and a fraction", 2147483647.9, IntMax},
        {"one past the largest", 2147483648.0, IntMax},
        {"smallest int", -2147483648.0, IntMin},
        {"smallest int less a fraction", -2147483648.9, IntMin},
        {"one below the smallest", -2147483649.0, IntMin},
        {"huge", 1e300, IntMax},
        {"huge negative", -1e300, IntMin},
        {"infinity", Infinity, IntMax},
        {"negative infinity", -Infinity, IntMin},
        {"not a number", NaN, 0},
        {"negative not a number", -NaN, 0},
    };
    for (const DoubleCase& c : cases)
        EXPECT_EQ(SaturatingCast<int>(c.value), c.expected) << c.what;
}

// 4294967295.5 truncates to exactly the unsigned maximum, and 9.3e18 lies beyond the int64
// maximum. The negative int64 case is a power of two that a double holds exactly, so it must come
// back unchanged. The last two rows pass float rather than double inputs.
TEST(SaturatingCast, DoubleToUnsignedAndWideTypes) {
    EXPECT_EQ(SaturatingCast<unsigned>(-0.5), 0u);
    EXPECT_EQ(SaturatingCast<unsigned>(-Infinity), 0u);
    EXPECT_EQ(SaturatingCast<unsigned>(NaN), 0u);
    EXPECT_EQ(SaturatingCast<unsigned>(255.9), 255u);
    EXPECT_EQ(SaturatingCast<unsigned>(4294967295.5), std::numeric_limits<unsigned>::max());
    EXPECT_EQ(SaturatingCast<unsigned>(1e20), std::numeric_limits<unsigned>::max());
    EXPECT_EQ(SaturatingCast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(SaturatingCast<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(SaturatingCast<std::int64_t>(-4611686018427387904.0), -4611686018427387904);
    EXPECT_EQ(SaturatingCast<std::uint64_t>(Infinity), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(SaturatingCast<std::int16_t>(40000.0f), 32767);
    EXPECT_EQ(SaturatingCast<std::int16_t>(-40000.0f), -32768);
}

struct IntegerCase {
    const char* what;
    long long value;
    int expected;
};

// Each value is cast twice, once as long long and once as std::int64_t, so that both source types
// are covered on platforms where they are distinct types.
TEST(SaturatingCast, WideIntegerToIntHoldsToTheRange) {
    const IntegerCase cases[] = {
        {"zero", 0, 0},
        {"small negative", -5, -5},
        {"largest int", IntMax, IntMax},
        {"one past the largest", 2147483648LL, IntMax},
        {"smallest int", IntMin, IntMin},
        {"one below the smallest", -2147483649LL, IntMin},
        {"largest long long", std::numeric_limits<long long>::max(), IntMax},
        {"smallest long long", std::numeric_limits<long long>::min(), IntMin},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(SaturatingCast<int>(c.value), c.expected) << c.what;
        EXPECT_EQ(SaturatingCast<int>(static_cast<std::int64_t>(c.value)), c.expected) << c.what;
    }
}

// Casting between unsigned and signed types must clamp. A size_t above IntMax gives IntMax, and
// any negative source gives 0 rather than a large wrapped value.
TEST(SaturatingCast, UnsignedAndSignedMeetWithoutWrapping) {
    EXPECT_EQ(SaturatingCast<int>(std::size_t{0}), 0);
    EXPECT_EQ(SaturatingCast<int>(std::size_t{2147483647}), IntMax);
    EXPECT_EQ(SaturatingCast<int>(std::size_t{2147483648}), IntMax);
    EXPECT_EQ(SaturatingCast<int>(std::numeric_limits<std::size_t>::max()), IntMax);
    EXPECT_EQ(SaturatingCast<int>(std::numeric_limits<unsigned>::max()), IntMax);
    EXPECT_EQ(SaturatingCast<unsigned>(-1), 0u);
    EXPECT_EQ(SaturatingCast<unsigned>(std::int64_t{-1} << 40), 0u);
    EXPECT_EQ(SaturatingCast<unsigned>(std::int64_t{1} << 40),
              std::numeric_limits<unsigned>::max());
    EXPECT_EQ(SaturatingCast<std::uint8_t>(300), 255);
    EXPECT_EQ(SaturatingCast<std::uint8_t>(-3), 0);
}

// The static_asserts are checked at compile time, so the body has nothing to test at run time and
// SUCCEED only records a pass.
TEST(SaturatingCast, UsableInConstantExpressions) {
    static_assert(SaturatingCast<int>(5000000000LL) == IntMax);
    static_assert(SaturatingCast<unsigned>(-7) == 0u);
    SUCCEED();
}

} // namespace
