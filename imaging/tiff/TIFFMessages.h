// Codes and message texts of the TIFF module (base 24000).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QVTTIFF {

enum StringID : std::int32_t {
    TIFFBase = 24000,
    OutOfMemory = 24001,
    ExceptionCaught = 24002,
    LibraryError = 24003,
    InvalidFile = 24004,
    NotTIFFFile = 24005,
    AlreadyInitialized = 24006,
    NotInitialized = 24007,
    InvalidImageData = 24008,
    ReadDenied = 24009,
    LoadFailed = 24010,
    SaveFailed = 24011,
    NotLoaded = 24012,
    InternalError = 24013,
    InvalidHandle = 24014,
    ImageMapAccessFailed = 24015,
    ImageAccessFailed = 24016,
    ImageDataNotFound = 24017,
    DIBDataFailed = 24018,
    InvalidImageParameter = 24019,
    DepthTooLow = 24020,
    AsyncRequestFailed = 24021,
    ProcessingHalted = 24022,
    ThreadCreateFailed = 24023,
};

// The text of a code of this module; empty outside the table.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);

} // namespace QVTTIFF
