/*
 * Checks that the Types table maps codes 21000 through 21094 to texts by their position from
 * 21000. Codes below or above that range, negative codes and both int32 limits give an empty
 * string. The second test ties named enumerators to the same rows.
 */
#include "foundation/measures/TypesMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageTable, LooksUpTypesTextsByPosition) {
    struct Case {
        std::int32_t code;
        const wchar_t* text;
    } cases[] = {
        {21000, L"Types"},
        {21003, L"Initialization has not occured yet."},
        {21034, L"An exception was caught."},
        {21039, L"N"},
        {21054, L"N"},
        {21061, L"NW"},
        {21094, L"Wire-frame Rotation"},
        {21095, L""},
        {20999, L""},
        {-21000, L""},
        {INT32_MIN, L""},
        {INT32_MAX, L""},
    };
    // Each failure prints its code, so a wrong row is easy to locate.
    for (const auto& c : cases)
        EXPECT_EQ(QVTTypes::GetMessageText(c.code), c.text) << c.code;
}

TEST(MessageTable, EnumerationMatchesTheTable) {
    EXPECT_EQ(QVTTypes::GetMessageText(QVTTypes::ExceptionCaught), L"An exception was caught.");
    EXPECT_EQ(QVTTypes::GetMessageText(QVTTypes::CompassSE), L"SE");
    EXPECT_EQ(QVTTypes::GetMessageText(QVTTypes::ToolWireFrameRotation), L"Wire-frame Rotation");
}

} // namespace
