/*
 * Looks up the texts of codes 11500 to 11502 in the row table, and wraps an inner result in a
 * failure that carries the looked-up text.
 */
#include "foundation/records/SerializeMessages.h"
#include "foundation/status/MessageTable.h"

namespace {

const MessageTableRow kRows[] = {
    {11500, L"I/O"},
    {11501, L"Attempt to read the object failed."},
    {11502, L"Attempt to write the object failed."},
};

} // namespace

std::wstring GetSerializeMessageText(std::int32_t code) {
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr SerializeFailure(SerializeStringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetSerializeMessageText(code), inner);
}
