/*
 * Keeps the module's message table and builds its statuses. Each MakeIOStatus overload looks up
 * the text for its code and passes it to MakeStatus, along with a numeric argument, an inner
 * status, or both.
 */
#include "foundation/io/QuorIOMessages.h"
#include "foundation/status/MessageTable.h"

namespace QuorIO {
namespace {

// Each row pairs a code of the StringID enum with its text, from 19000 through 19018.
const MessageTableRow kRows[] = {
    {19000, L"I/O"},
    {19001, L"There isn't enough memory available to satisfy the request."},
    {19002, L"An exception occurred while processing the request."},
    {19003, L"The method is not supported."},
    {19004, L"The class has not been initialized."},
    {19005, L"The specified request has failed."},
    {19006, L"An invalid parameter was specified."},
    {19007, L"The resource path has not been specified."},
    {19008, L"The resource has not been opened."},
    {19009, L"The resource cannot read in the requested amount of data."},
    {19010, L"The resource cannot write the requested amount of data."},
    {19011, L"Unable to convert the resource element."},
    {19012, L"The size of the resource element is not valid."},
    {19013, L"Attempt to read the object failed."},
    {19014, L"Attempt to write the object failed."},
    {19015, L"The class instance is in an initialized state already."},
    {19016, L"Unable to access requested information."},
    {19017, L"Only part of the information was retrieved."},
    {19018, L"The initialization attempt has failed."},
};

// The build fails if a row is added or removed without updating this count, which keeps the table
// matched to the 19 codes of the enum.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 19);

} // namespace

std::wstring GetMessageText(std::int32_t code) {
    // LookupMessageText searches the rows for the code.
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr MakeIOStatus(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

ReturnStatusPoolPtr MakeIOStatus(StringID code, StatusArgument argument1) {
    return MakeStatus(code, GetMessageText(code), argument1);
}

ReturnStatusPoolPtr MakeIOStatus(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

ReturnStatusPoolPtr MakeIOStatus(StringID code, StatusArgument argument1,
                                 ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), argument1, inner);
}

} // namespace QuorIO
