/*
 * Checks GetMessageText for codes from 14000. Codes within the table give their row text. 14025 is
 * a row with no text, and codes before 14000 or past 14041 give an empty string.
 */
#include "foundation/shapes/GeoObjectMessages.h"

#include <gtest/gtest.h>

namespace {

using GeometryObjects::GetMessageText;

TEST(GeoObjectMessagesTest, TableRowsAndCodesOutsideIt) {
    EXPECT_EQ(GetMessageText(14000), L"GemoetryObjects");
    EXPECT_EQ(GetMessageText(14001), L"Point");
    EXPECT_EQ(GetMessageText(14021), L"Spline Curve");
    EXPECT_EQ(GetMessageText(14024), L"Icon Box");
    // An empty answer here comes from a code between filled rows, so an empty string does not
    // prove a code lies outside the table.
    EXPECT_EQ(GetMessageText(14025), L"");
    EXPECT_EQ(GetMessageText(14026), L"Four Point Polygon");
    EXPECT_EQ(GetMessageText(14033), L"Unable to set the size of the verticies.");
    EXPECT_EQ(GetMessageText(14041), L"An invalid parameter was specified");
    EXPECT_EQ(GetMessageText(14042), L"");
    EXPECT_EQ(GetMessageText(13999), L"");
}

} // namespace
