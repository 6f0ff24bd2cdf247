/*
 * Maps the module's codes, from 24000 to 24023, to their texts, and builds failure statuses that
 * carry a code together with its text. GetMessageText looks a code up in the table, and both
 * Failure overloads use it, one of them also chaining an inner status.
 */
#include "imaging/tiff/TIFFMessages.h"
#include "foundation/status/MessageTable.h"

namespace QVTTIFF {
namespace {

const MessageTableRow kRows[] = {
    {24000, L"QVTTIFF"},
    {24001, L"Not enough memory available to satisfy the request."},
    {24002, L"An unexpected exception was caught."},
    {24003, L"A library error occurred while processing the TIFF image."},
    {24004, L"The specified filename specifies an invalid file."},
    {24005, L"The file is not a recognized TIFF file type."},
    {24006, L"The class instance has already been initialized."},
    {24007, L"The class instance has not been initialized."},
    {24008, L"Invalid image data parameter specified."},
    {24009, L"Read permission is denied."},
    {24010, L"Unable to load image."},
    {24011, L"Unable to save the image."},
    {24012, L"The image hasn't been loaded yet."},
    {24013, L"An unrecoverable internal error occurred."},
    {24014, L"The specified image handle is invalid."},
    {24015, L"Error occured when trying to access internal image map."},
    {24016, L"Error occured when trying to access image."},
    {24017, L"The image data associated with the handle was not found."},
    {24018, L"Unable to retrieve DIB data of image."},
    {24019, L"Invalid image parameter specified on call."},
    {24020, L"The color depth of the image needs to be 24 or greater."},
    {24021, L"Unable to process the asyncronous request due to internal error."},
    {24022, L"Image processing was halted."},
    {24023, L"Unable to create thread."},
};

// The assertion keeps the table at 24 rows, one for each code from 24000 to 24023, so adding a
// code without its text fails to compile.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 24);

} // namespace

// A code with no row in the table yields empty text.
std::wstring GetMessageText(std::int32_t code) {
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr Failure(StringID code) {
    return MakeStatus(code, GetMessageText(code));
}

// The inner status, such as a WriteImage failure wrapped by SaveImage, is chained beneath the new
// code.
ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    return MakeStatus(code, GetMessageText(code), inner);
}

} // namespace QVTTIFF
