// Codes and message texts of the imaging module (base 22000).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QVTImaging {

enum StringID : std::int32_t {
    ImagingBase = 22000,
    OutOfMemory = 22001,
    ExceptionCaught = 22002,
    InvalidParameter = 22003,
    FileCloseFailed = 22004,
    ImageLoadFailed = 22005,
    ImageSaveFailed = 22006,
    ImageNotLoaded = 22007,
    AlreadyInitialized = 22008,
    NotInitialized = 22009,
    InternalError = 22010,
    HandlerAddFailed = 22011,
    OpenForWriteFailed = 22012,
    OpenForReadFailed = 22013,
    ResourceReadFailed = 22014,
    ResourceWriteFailed = 22015,
    ImageTypeUnknown = 22016,
    ImageTypeNotSupported = 22017,
    ImageCreateFailed = 22018,
    ActionNotCompleted = 22019,
    FileVersionNotSupported = 22020,
    ImageDataNotFound = 22021,
    IndirectTypeUnknown = 22022,
};

// The text of a code of this module; empty outside the table.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1);

} // namespace QVTImaging
