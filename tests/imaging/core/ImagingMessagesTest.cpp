/*
 * Tests the message tables of the imaging and JPEG modules by looking up every code and a few
 * codes just outside each table. Each module answers with the text for its own codes, and codes
 * 22000 and 23000 give the module's name. Any other number, including 0 and the int extremes,
 * gives an empty string and does not fail. A second test in each pair ties named enumerators to
 * their texts, so the enumeration and the table must stay in step.
 */
#include "imaging/core/ImagingMessages.h"
#include "imaging/jpeg/JPEGMessages.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// One lookup expectation: a numeric code and the exact wide text it must produce.
struct Case {
    std::int32_t code;
    const wchar_t* text;
};

TEST(ImagingMessages, EveryCodeHasItsText) {
    // The imaging table runs from 22000 to 22022; the entries after that are codes one past each
    // end of the table and extreme values, which must all map to an empty string.
    const Case cases[] = {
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
        {22023, L""},
        {21999, L""},
        {0, L""},
        {INT_MIN, L""},
        {INT_MAX, L""},
    };
    // The streamed code names the failing case, because all the lookups share one loop.
    for (const auto& c : cases)
        EXPECT_EQ(QVTImaging::GetMessageText(c.code), c.text) << c.code;
}

// Looking up through the enumerator names, and not raw numbers, fails if an enumerator's value
// drifts away from the position of its text in the table.
TEST(ImagingMessages, EnumerationMatchesTheTable) {
    EXPECT_EQ(QVTImaging::GetMessageText(QVTImaging::InvalidParameter),
              L"The parameter contains an invalid value.");
    EXPECT_EQ(QVTImaging::GetMessageText(QVTImaging::IndirectTypeUnknown),
              L"Unable to determine the type of indirect image.");
}

TEST(JPEGMessages, EveryCodeHasItsText) {
    // The JPEG table runs from 23000 to 23023, and the codes one past each end give empty text;
    // some texts keep their spelling as stored, since the lookup must match character for
    // character.
    const Case cases[] = {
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
        {23024, L""},
        {22999, L""},
        {INT_MIN, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVTJPEG::GetMessageText(c.code), c.text) << c.code;
}

// SaveDepthTooLow and ThreadCreateFailed are checked by name, against the texts listed for 23020
// and 23023 in the table above.
TEST(JPEGMessages, EnumerationMatchesTheTable) {
    EXPECT_EQ(QVTJPEG::GetMessageText(QVTJPEG::SaveDepthTooLow),
              L"The color depth of the save image needs to be 24 or greater.");
    EXPECT_EQ(QVTJPEG::GetMessageText(QVTJPEG::ThreadCreateFailed), L"Unable to create thread.");
}

} // namespace
