/*
 * Tests the drawing message table and the Failure helper, which builds a status from a code, its
 * table text and one argument.
 */
#include "drawing/canvas/DrawingMessages.h"

#include <gtest/gtest.h>

using namespace QVTDrawing;

// Codes 26000 to 26010 have texts; codes just outside that range answer an empty string.
TEST(DrawingMessagesTest, TableHoldsTheModuleTexts) {
    EXPECT_EQ(GetMessageText(26000), L"Canvas");
    EXPECT_EQ(GetMessageText(26001), L"The class instance has not been initialized.");
    EXPECT_EQ(GetMessageText(26005), L"A failure occurred while drawing.");
    EXPECT_EQ(GetMessageText(26010), L"Unable to complete the request.");
    EXPECT_EQ(GetMessageText(25999), L"");
    EXPECT_EQ(GetMessageText(26011), L"");
}

TEST(DrawingMessagesTest, FailuresCarryCodeTextAndArgument) {
    ReturnStatusPoolPtr status = Failure(RequestNotCompleted, 87);
    EXPECT_EQ(status.Code(), 26010);
    EXPECT_EQ(status.Message(), L"Unable to complete the request.");
    EXPECT_EQ(status->argument1.value, 87);
}
