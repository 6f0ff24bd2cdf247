// Codes and message texts of the stream module (base 19000).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QuorIO {

enum StringID : std::int32_t {
    IOBase = 19000,
    OutOfMemory = 19001,
    ExceptionCaught = 19002,
    NotSupported = 19003,
    NotInitialized = 19004,
    RequestFailed = 19005,
    InvalidParameter = 19006,
    PathNotSpecified = 19007,
    NotOpened = 19008,
    ShortRead = 19009,
    ShortWrite = 19010,
    ConversionFailed = 19011,
    InvalidElementSize = 19012,
    ReadFailed = 19013,
    WriteFailed = 19014,
    AlreadyInitialized = 19015,
    AccessFailed = 19016,
    PartialInformation = 19017,
    InitializationFailed = 19018,
};

// The text of a code of this module; empty outside the table.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr MakeIOStatus(StringID code);
ReturnStatusPoolPtr MakeIOStatus(StringID code, StatusArgument argument1);
ReturnStatusPoolPtr MakeIOStatus(StringID code, ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr MakeIOStatus(StringID code, StatusArgument argument1,
                                 ReturnStatusPoolPtr& inner);

} // namespace QuorIO
