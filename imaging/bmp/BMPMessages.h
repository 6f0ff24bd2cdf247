// Codes and message texts of the BMP module (base 25000).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QVTBMP {

enum StringID : std::int32_t {
    BMPBase = 25000,
    OutOfMemory = 25001,
    ExceptionCaught = 25002,
    LibraryError = 25003,
    InvalidFile = 25004,
    NotBMPFile = 25005,
    AlreadyInitialized = 25006,
    NotInitialized = 25007,
    InvalidImageData = 25008,
    ReadDenied = 25009,
    LoadFailed = 25010,
    SaveFailed = 25011,
    NotLoaded = 25012,
    InternalError = 25013,
    InvalidHandle = 25014,
    ImageMapAccessFailed = 25015,
    ImageAccessFailed = 25016,
    ImageDataNotFound = 25017,
    DIBDataFailed = 25018,
    InvalidImageParameter = 25019,
    DepthTooLow = 25020,
    AsyncRequestFailed = 25021,
    ProcessingHalted = 25022,
    ThreadCreateFailed = 25023,
};

// The text of a code of this module; empty outside the table.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);

} // namespace QVTBMP
