/*
 * Maps the module's status codes to their message texts and builds failure statuses from them.
 * Failure looks up the text for its code and can chain an inner status under it as the cause.
 */
#include "imaging/jpeg/JPEGMessages.h"
#include "foundation/status/MessageTable.h"

namespace QVTJPEG {
namespace {

// One row per code from 23000 to 23023, in the same order as StringID; LookupMessageText searches
// the table by code.
const MessageTableRow kRows[] = {
    {23000, L"QVTJPEG"},
    {23001, L"Not enough memory available to satisfy the request."},
    {23002, L"An unexpected exception was caught."},
    {23003, L"A library error occurred while processing the JPEG image."},
    {23004, L"The specified filename specifies an invalid file."},
    {23005, L"The file is not a recognized JPEG file type."},
    {23006, L"The class instance has already been initialized."},
    {23007, L"The class instance has not been initialized."},
    {23008, L"Invalid image data parameter specified."},
    {23009, L"Read permission is denied."},
    {23010, L"Unable to load image."},
    {23011, L"Unable to save the image."},
    {23012, L"The image hasn't been loaded yet."},
    {23013, L"An unrecoverable internal error occurred."},
    {23014, L"The specified image handle is invalid."},
    {23015, L"Error occured when trying to access internal image map."},
    {23016, L"Error occured when trying to access image."},
    {23017, L"The image data associated with the handle was not found."},
    {23018, L"Unable to retrieve DIB data of image."},
    {23019, L"Invalid image parameter specified on call."},
    {23020, L"The color depth of the save image needs to be 24 or greater."},
    {23021, L"Unable to process the asyncronous request due to internal error."},
    {23022, L"Image processing was halted."},
    {23023, L"Unable to create thread."},
};

// Holds the table to 24 rows, one per StringID value, so adding or dropping a row without the
// other fails to compile.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 24);

} // namespace

std::wstring GetMessageText(std::int32_t code) {
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr Failure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

// The inner status is kept as the cause under this module's code, for example 23010 over a library
// failure.
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

} // namespace QVTJPEG
