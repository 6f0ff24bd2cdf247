/*
 * Maps each code of this module to its text through a fixed table of rows. Every Failure overload
 * builds a status from the code and the table text, optionally chained to an inner status or
 * carrying one argument.
 */
#include "imaging/jpeg2000/JPEG2000Messages.h"
#include "foundation/status/MessageTable.h"

namespace QVTJPEG2000 {
namespace {

// The rows cover codes 15000 to 15023; the 15000 row holds the module name rather than a message.
const MessageTableRow kRows[] = {
    {15000, L"QVTJPEG2000"},
    {15001, L"Not enough memory available to satisfy the request."},
    {15002, L"An unexpected exception was caught."},
    {15003, L"A library error occurred while processing the JPEG 2000 image."},
    {15004, L"The specified filename specifies an invalid file."},
    {15005, L"The file is not a recognized JPEG 2000 file type."},
    {15006, L"The class instance has already been initialized."},
    {15007, L"The class instance has not been initialized."},
    {15008, L"Invalid image data parameter specified."},
    {15009, L"Read permission is denied."},
    {15010, L"Unable to load image."},
    {15011, L"The image hasn't been loaded yet."},
    {15012, L"An unrecoverable internal error occurred."},
    {15013, L"Unable to initialize JPEG 2000 internal interface."},
    {15014, L"The specified image handle is invalid."},
    {15015, L"Error occured when trying to access internal image map."},
    {15016, L"Error occured when trying to access image."},
    {15017, L"The image data associated with the handle was not found."},
    {15018, L"Unable to retrieve DIB data of image."},
    {15019, L"Invalid image parameter specified on call."},
    {15020, L"The color depth of the save image needs to be 24 or greater."},
    {15021, L"Unable to process the asyncronous request due to internal error."},
    {15022, L"Image processing was halted."},
    {15023, L"Unable to create thread."},
};

} // namespace

std::wstring GetMessageText(std::int32_t code) {
    // For example, code 15014 yields the invalid image handle text, and a code absent from the
    // rows yields an empty string.
    return LookupMessageText(kRows, code);
}

ReturnStatusPoolPtr Failure(StringID code) {
    // The text is looked up at the moment of failure, so the status carries the table text for
    // that code.
    return MakeStatus(code, GetMessageText(code));
}

ReturnStatusPoolPtr Failure(StringID code, ReturnStatusPoolPtr& inner) {
    // The inner status is handed to MakeStatus so the failure can carry the cause beneath it.
    return MakeStatus(code, GetMessageText(code), inner);
}

ReturnStatusPoolPtr Failure(StringID code, StatusArgument argument1) {
    return MakeStatus(code, GetMessageText(code), argument1);
}

} // namespace QVTJPEG2000
