// Codes and message texts of the trailer module (base 20000, module name "Trailers").
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace QVTTrailer {

enum StringID : std::int32_t {
    TrailerBase = 20000,
    OutOfMemory = 20001,
    ReadFailed = 20002,
    IdentityReadFailed = 20003,
    SizeReadFailed = 20004,
    FileCapReadFailed = 20005,
    ElevationReadFailed = 20006,
    ThumbnailReadFailed = 20007,
    Unused20008 = 20008,
    WriteFailed = 20009,
    IdentityWriteFailed = 20010,
    SizeWriteFailed = 20011,
    FileCapWriteFailed = 20012,
    ElevationWriteFailed = 20013,
    ThumbnailWriteFailed = 20014,
    Unused20015 = 20015,
    SeekFailed = 20016,
    PositionFailed = 20017,
    ShortRead = 20018,
    ShortWrite = 20019,
    ResourceTooSmall = 20020,
    NotQuorvantelResource = 20021,
    SizeUnknown = 20022,
    SetSizeFailed = 20023,
    ElevationGridNotLoaded = 20024,
    ThumbnailSetFailed = 20025,
    GroundPlaneDimensionsInvalid = 20026,
    CopyFailed = 20027,
    GroundPlaneInitFailed = 20028,
    MetaDataCountIncorrect = 20029,
};

// The text of a code of this module; empty outside the table (and for 20008 and 20015).
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1, ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1, StatusArgument argument2,
                            ReturnStatusPoolPtr& inner);

} // namespace QVTTrailer
