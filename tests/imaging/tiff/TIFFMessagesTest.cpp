/*
 * Checks that GetMessageText maps this module's codes to their wide texts, from the module name at
 * 24000 through 24023, and answers an empty string for 23999 and 24024, just outside.
 */
#include "imaging/tiff/TIFFMessages.h"

#include <gtest/gtest.h>

TEST(TIFFMessages, TableHoldsTheModuleCodes) {
    EXPECT_EQ(QVTTIFF::GetMessageText(24000), L"QVTTIFF");
    EXPECT_EQ(QVTTIFF::GetMessageText(24005), L"The file is not a recognized TIFF file type.");
    EXPECT_EQ(QVTTIFF::GetMessageText(24020),
              L"The color depth of the image needs to be 24 or greater.");
    EXPECT_EQ(QVTTIFF::GetMessageText(24021),
              L"Unable to process the asyncronous request due to internal error.");
    EXPECT_EQ(QVTTIFF::GetMessageText(24023), L"Unable to create thread.");
    EXPECT_EQ(QVTTIFF::GetMessageText(24024), L"");
    EXPECT_EQ(QVTTIFF::GetMessageText(23999), L"");
}
