// Fills the printf-style conversions of a stored message from three arguments only. The
// message is never handed to printf, so a '%' that came from outside reads nothing.
#pragma once

#include "foundation/status/ReturnStatus.h"

#include <string>

// Formats the message the way results display it: "%{n}" markers (n from 1 to 3) reorder
// the arguments, then the conversions are filled in turn. Markers beyond the third and
// conversions beyond the third argument are left as they stand.
std::wstring FormatStatusText(const std::wstring& message, const StatusArgument (&arguments)[3]);
