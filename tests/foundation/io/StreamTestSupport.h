// Helpers shared by the stream tests.
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>

// The first argument of a failure, or -1 for a success.
inline std::int64_t Argument1(const ReturnStatusPoolPtr& status) {
    return status.IsSuccess() ? -1 : status->argument1.value;
}

// The code of a failure's inner result, or 0 when it has none.
inline std::int32_t InnerCode(const ReturnStatusPoolPtr& status) {
    return status.IsSuccess() ? 0 : status->inner.Code();
}
