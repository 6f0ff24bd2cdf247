/*
 * Gives each trailer code its text and builds failure statuses from those texts. The row table is
 * the only source of the texts. GetMessageText looks a code up in it, and every Failure overload
 * fetches the text for its code and passes it to MakeStatus with any arguments and any inner
 * status to nest.
 */
#include "imagemodel/trailers/TrailerMessages.h"
#include "foundation/status/MessageTable.h"

namespace QVTTrailer {
namespace {

// One row per code from 20000 through 20029 in order; 20008 and 20015 have empty text, so their
// statuses carry no message.
const MessageTableRow kRows[] = {
    {20000, L"Trailers"},
    {20001, L"Not enough memory to satisfy the request."},
    {20002, L"Unable to read from the resource."},
    {20003, L"Unable to read the identity field."},
    {20004, L"Unable to read the size field."},
    {20005, L"Unable to read the file cap."},
    {20006, L"Unable to read the elevation data."},
    {20007, L"Unable to read thumbnail data."},
    {20008, L""},
    {20009, L"Unable to write to the resource."},
    {20010, L"Unable to write the identity field."},
    {20011, L"Unable to write the size field."},
    {20012, L"Unable to write the file cap."},
    {20013, L"Unable to write the elevation data."},
    {20014, L"Unable to write thumbnail data."},
    {20015, L""},
    {20016, L"Unable to reposition the resource."},
    {20017, L"Unable to get the current position of the resource."},
    {20018, L"The resource isn't able to read in the required amount of data."},
    {20019, L"The resource isn't able to write the required amount of data."},
    {20020, L"The resource isn't large enough to be valid."},
    {20021, L"The resource type isn't a Quorvantel resource."},
    {20022, L"Unable to get the size of the resource."},
    {20023, L"Unable to set the size of the resource."},
    {20024, L"An elevation grid has not been loaded."},
    {20025, L"Unable to set thumbnail data."},
    {20026, L"The ground plane dimensions are invalid."},
    {20027, L"Unable to copy the data."},
    {20028, L"The initialization of the ground plane failed."},
    {20029, L"The meta data count is incorrect."},
};

// Holds the table at 30 rows, one for each enum value from 20000 to 20029; adding or dropping a
// row without changing this count stops the build.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 30);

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

// The inner status is nested under the new one, so a caller sees this module's code with the lower
// failure, such as a stream's, beneath it.
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), argument1, inner);
}

ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1, StatusArgument argument2,
                            ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), argument1, argument2, inner);
}

} // namespace QVTTrailer
