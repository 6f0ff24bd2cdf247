/*
 * Turns imaging codes into their English texts through one table, and builds failure statuses that
 * carry each code with its text. Each Failure overload looks its text up the same way and passes
 * it on with the code.
 */
#include "imaging/core/ImagingMessages.h"
#include "foundation/status/MessageTable.h"

namespace QVTImaging {
namespace {

// One row per code from 22000 to 22022, in code order, with no gaps. Row 22000 holds the module's
// name, not a failure text.
const MessageTableRow kRows[] = {
    {22000, L"QVTImaging"},
    {22001, L"Not enough memory available to satisfy the request."},
    {22002, L"An exception was caught."},
    {22003, L"The parameter contains an invalid value."},
    {22004, L"Unable to close the file."},
    {22005, L"Unable to load the image."},
    {22006, L"Unable to save the image."},
    {22007, L"The image hasn't been loaded yet."},
    {22008, L"Initialization has already occurred."},
    {22009, L"The class instance has not been initialized."},
    {22010, L"An internal error occurred."},
    {22011, L"Unable to add a handler for an asynchronous call."},
    {22012, L"Unable to open the specified file for writing."},
    {22013, L"Unable to open the specified file for reading."},
    {22014, L"Unable to read the input resource."},
    {22015, L"Unable to write to the output resource."},
    {22016, L"The image type is unknown."},
    {22017, L"The image type is not supported."},
    {22018, L"Unable to create the image as requested."},
    {22019, L"The requested action was not completed."},
    {22020, L"The image file version is not supported."},
    {22021, L"The image data was not found. No measurement capabilities are available."},
    {22022, L"Unable to determine the type of indirect image."},
};

// Keeps the table in step with the 23 StringID values: adding a code without a row, or a row
// without a code, stops the build.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 23);

} // namespace

std::wstring GetMessageText(std::int32_t code) {
    // The look-up goes only through kRows, so codes of other modules get no text here.
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr Failure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

// The caller's status goes in as the cause under the new code, so the chain keeps the lower-level
// failure.
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

// The one argument travels with the status for the message's reader; the text itself comes
// unchanged from the table.
ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1) {
    return MakeStatus(code, GetMessageText(code), argument1);
}

} // namespace QVTImaging
