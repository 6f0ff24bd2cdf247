// Failures of the JPEG 2000 module: its code with the code's own text.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/jpeg2000/JPEG2000Messages.h"

namespace QVTJPEG2000 {

inline ReturnStatusPoolPtr Failure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

inline ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

inline ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument) {
    return MakeStatus(code, GetMessageText(code), argument);
}

} // namespace QVTJPEG2000
