/*
 * Checks the default font and the defaults that a new Attributes starts with.
 */
#include "drawing/annotations/Attributes.h"

#include <gtest/gtest.h>

#include <cwchar>

using QuorvantelInternalUseOnlyTypes::Attributes;
using QuorvantelInternalUseOnlyTypes::GetDefaultFont;

TEST(AttributesTest, DefaultFontIsArialOfHeight16) {
    LOGFONTW font{};
    // The height is set to 99 first, so a 16 afterwards shows that GetDefaultFont wrote it.
    font.lfHeight = 99;
    EXPECT_TRUE(GetDefaultFont(font));
    EXPECT_EQ(font.lfHeight, 16);
    EXPECT_EQ(std::wcscmp(font.lfFaceName, L"Arial"), 0);
}

TEST(AttributesTest, DefaultsAsDocumented) {
    const Attributes attributes;
    EXPECT_EQ(attributes.value, 0);
    EXPECT_EQ(attributes.colours[1], 0xFFFFFFu);
    EXPECT_EQ(attributes.widths[0], 1);
    EXPECT_EQ(attributes.scale, 0.0);
    EXPECT_EQ(attributes.flags[0], 1);
    EXPECT_EQ(attributes.flags[2], 1);
    EXPECT_EQ(attributes.flags[1], 0);
    EXPECT_EQ(attributes.font.lfHeight, 16);
}
