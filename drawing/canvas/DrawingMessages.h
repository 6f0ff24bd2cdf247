// Codes and message texts of the drawing module (base 26000, module name "Canvas").
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QVTDrawing {

enum StringID : std::int32_t {
    DrawingBase = 26000,
    NotInitialized = 26001,
    InvalidDeviceContext = 26002,
    InvalidParameters = 26003,
    OutOfMemory = 26004,
    DrawingFailed = 26005,
    ExceptionCaught = 26006,
    NoUniqueId = 26007,
    ItemNotFound = 26008,
    RetrieveFailed = 26009,
    RequestNotCompleted = 26010,
};

// The text of a code of this module; empty outside 26000 to 26010.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);

} // namespace QVTDrawing
