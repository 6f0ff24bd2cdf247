// Integer division for the code-stream's reference grid, where coordinates of reduced
// resolutions and tile edges round towards plus or minus infinity (divisors above 0).
#pragma once

#include <cstdint>

namespace QVTJPEG2000Internal {

inline std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

inline std::int64_t CeilDiv(std::int64_t value, std::int64_t divisor) {
    return -FloorDiv(-value, divisor);
}

inline std::int64_t CeilDivPow2(std::int64_t value, int power) {
    return CeilDiv(value, std::int64_t{1} << power);
}

} // namespace QVTJPEG2000Internal
