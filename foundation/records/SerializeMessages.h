// Codes and message texts of the record functions (base 11500).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

enum SerializeStringID : std::int32_t {
    SerializeBase = 11500,
    SerializeReadFailed = 11501,
    SerializeWriteFailed = 11502,
};

// The text of a code 11500 to 11502; empty outside.
std::wstring GetSerializeMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr SerializeFailure(SerializeStringID code, ReturnStatusPoolPtr& inner);
