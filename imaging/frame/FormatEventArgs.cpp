/*
 * Copies a status chain record by record, so each holder gets its own chain.
 */
#include "imaging/frame/FormatEventArgs.h"

namespace QVTImaging {

ReturnStatusPoolPtr CopyStatus(const ReturnStatusPoolPtr& status) {
    const ReturnStatusInfo* record = status.get();
    if (record == nullptr)
        return {};
    // The inner chain is copied first, recursively; the depth equals the chain's length.
    ReturnStatusPoolPtr inner = CopyStatus(record->inner);
    ReturnStatusPoolPtr copy = MakeStatus(record->code, record->message);
    // Set gives the copy every argument and the freshly copied inner chain.
    copy->Set(record->code, record->message, record->argument1, record->argument2,
              record->argument3, &inner);
    return copy;
}

} // namespace QVTImaging
