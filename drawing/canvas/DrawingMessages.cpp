/*
 * Maps this module's status codes to their message texts and builds failure statuses from them.
 * Each Failure overload looks the code's text up in the table and passes the code and text to
 * MakeStatus, with an optional argument or inner status.
 */
#include "drawing/canvas/DrawingMessages.h"

#include "foundation/status/MessageTable.h"

namespace QVTDrawing {
namespace {

const MessageTableRow kRows[] = {
    {26000, L"Canvas"},
    {26001, L"The class instance has not been initialized."},
    {26002, L"An invalid device context was specified."},
    {26003, L"Invalid parameters were specified."},
    {26004, L"Not enough memory available to satisfy the request."},
    {26005, L"A failure occurred while drawing."},
    {26006, L"An exception was caught."},
    {26007, L"Unable to obtain a unique ID."},
    {26008, L"Unable to find the specified item."},
    {26009, L"Unable to retrieve the object."},
    {26010, L"Unable to complete the request."},
};

// Eleven rows, one for each code from 26000 to 26010. Adding or dropping a row stops the build
// until this count is changed to match.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 11);

} // namespace

std::wstring GetMessageText(std::int32_t code) {
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr Failure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1) {
    return MakeStatus(code, GetMessageText(code), argument1);
}

ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

} // namespace QVTDrawing
