/*
 * Maps each code of the BMP module to its wide-string message and wraps a code in a failure status
 * that carries that text. The table pairs codes 25000 to 25023 with their texts; GetMessageText
 * hands the table and the code to LookupMessageText, and both Failure overloads build their status
 * from the code and the looked-up text.
 */
#include "imaging/bmp/BMPMessages.h"
#include "foundation/status/MessageTable.h"

namespace QVTBMP {
namespace {

const MessageTableRow kRows[] = {
    {25000, L"QVTBMP"},
    {25001, L"Not enough memory available to satisfy the request."},
    {25002, L"An unexpected exception was caught."},
    {25003, L"A library error occurred while processing the BMP image."},
    {25004, L"The specified filename specifies an invalid file."},
    {25005, L"The file is not a recognized BMP file type."},
    {25006, L"The class instance has already been initialized."},
    {25007, L"The class instance has not been initialized."},
    {25008, L"Invalid image data parameter specified."},
    {25009, L"Read permission is denied."},
    {25010, L"Unable to load image."},
    {25011, L"Unable to save the image."},
    {25012, L"The image hasn't been loaded yet."},
    {25013, L"An unrecoverable internal error occurred."},
    {25014, L"The specified image handle is invalid."},
    {25015, L"Error occured when trying to access internal image map."},
    {25016, L"Error occured when trying to access image."},
    {25017, L"The image data associated with the handle was not found."},
    {25018, L"Unable to retrieve DIB data of image."},
    {25019, L"Invalid image parameter specified on call."},
    {25020, L"The color depth of the image needs to be 24 or greater."},
    {25021, L"Unable to process the asyncronous request due to internal error."},
    {25022, L"Image processing was halted."},
    {25023, L"Unable to create thread."},
};

// Pins the row count at 24, one for each StringID from 25000 to 25023; adding or removing a row
// fails the build until this count changes with it.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 24);

} // namespace

std::wstring GetMessageText(std::int32_t code) {
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr Failure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

// The inner status goes to MakeStatus together with the code and its text, so the new failure is
// built on top of it.
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

} // namespace QVTBMP
