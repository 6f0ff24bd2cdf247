// Codes and message texts of the JPEG module (base 23000).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QVTJPEG {

enum StringID : std::int32_t {
    JPEGBase = 23000,
    OutOfMemory = 23001,
    ExceptionCaught = 23002,
    LibraryError = 23003,
    InvalidFile = 23004,
    NotJPEGFile = 23005,
    AlreadyInitialized = 23006,
    NotInitialized = 23007,
    InvalidImageData = 23008,
    ReadDenied = 23009,
    LoadFailed = 23010,
    SaveFailed = 23011,
    NotLoaded = 23012,
    InternalError = 23013,
    InvalidHandle = 23014,
    ImageMapAccessFailed = 23015,
    ImageAccessFailed = 23016,
    ImageDataNotFound = 23017,
    DIBDataFailed = 23018,
    InvalidImageParameter = 23019,
    SaveDepthTooLow = 23020,
    AsyncRequestFailed = 23021,
    ProcessingHalted = 23022,
    ThreadCreateFailed = 23023,
};

// The text of a code of this module; empty outside the table.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);

} // namespace QVTJPEG
