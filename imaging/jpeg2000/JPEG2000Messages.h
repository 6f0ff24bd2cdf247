// Codes and message texts of the JPEG 2000 module (base 15000).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QVTJPEG2000 {

enum StringID : std::int32_t {
    JPEG2000Base = 15000,
    OutOfMemory = 15001,
    ExceptionCaught = 15002,
    LibraryError = 15003,
    InvalidFile = 15004,
    NotJPEG2000File = 15005,
    AlreadyInitialized = 15006,
    NotInitialized = 15007,
    InvalidImageData = 15008,
    ReadDenied = 15009,
    LoadFailed = 15010,
    NotLoaded = 15011,
    InternalError = 15012,
    InterfaceInitFailed = 15013,
    InvalidHandle = 15014,
    ImageMapAccessFailed = 15015,
    ImageAccessFailed = 15016,
    ImageDataNotFound = 15017,
    DIBDataFailed = 15018,
    InvalidImageParameter = 15019,
    SaveDepthTooLow = 15020,
    AsyncRequestFailed = 15021,
    ProcessingHalted = 15022,
    ThreadCreateFailed = 15023,
};

// The text of a code of this module; empty outside the table.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1);

} // namespace QVTJPEG2000
