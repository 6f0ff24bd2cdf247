// Codes and message texts of the geometry objects (base 14000).
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <cstdint>
#include <string>

namespace GeometryObjects {

enum StringID : std::int32_t {
    GeometryObjectsBase = 14000,
    // 14001 to 14026: the display names of the geometry types (14000 + type value).
    TypeNameBase = 14000,
    VertexOutOfRange = 14027,
    InvalidVertexCount = 14028,
    PartOutOfRange = 14029,
    InvalidPartSize = 14030,
    ActionNotSupported = 14031,
    OutOfMemory = 14032,
    VertexResizeFailed = 14033,
    PartResizeFailed = 14034,
    ObjectReadFailed = 14035,
    ObjectWriteFailed = 14036,
    VertexSetFailed = 14037,
    PartStartSetFailed = 14038,
    RequestFailed = 14039,
    InvalidPolygonFile = 14040,
    InvalidParameter = 14041,
};

// The text of a code of this module; empty outside the table.
std::wstring GetMessageText(std::int32_t code);

// A failure of this module with its table's text.
ReturnStatusPoolPtr Failure(StringID code);
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1);
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1, ReturnStatusPoolPtr& inner);

} // namespace GeometryObjects
