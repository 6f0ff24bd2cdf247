// Failures of the shared types module (base 21000) with the module's message text, as the
// terrain queries and the camera model report them.
#pragma once

#include "foundation/measures/TypesMessages.h"
#include "foundation/status/ReturnStatus.h"

namespace QuorvantelInternalUseOnlyTypes {

inline ReturnStatusPoolPtr TypesFailure(QVTTypes::StringID code) {
    return MakeStatus(code, QVTTypes::GetMessageText(code));
}

inline ReturnStatusPoolPtr TypesFailure(QVTTypes::StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, QVTTypes::GetMessageText(code), inner);
}

} // namespace QuorvantelInternalUseOnlyTypes
