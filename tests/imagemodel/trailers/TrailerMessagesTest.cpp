/*
 * Checks the trailer message table. Code 20000 holds the module name, listed codes hold their
 * texts, and rows without text or codes outside the table give an empty string. Failure builds a
 * status with the given code, its table message and the passed cause as its inner status.
 */
#include "imagemodel/trailers/TrailerMessages.h"

#include <gtest/gtest.h>

TEST(TrailerMessagesTest, TableHoldsTheModuleNameAndTexts) {
    EXPECT_EQ(QVTTrailer::GetMessageText(20000), L"Trailers");
    EXPECT_EQ(QVTTrailer::GetMessageText(20002), L"Unable to read from the resource.");
    EXPECT_EQ(QVTTrailer::GetMessageText(20021), L"The resource type isn't a Quorvantel resource.");
    EXPECT_EQ(QVTTrailer::GetMessageText(20029), L"The meta data count is incorrect.");
}

TEST(TrailerMessagesTest, RowsWithoutTextAndCodesOutsideAreEmpty) {
    for (int code : {20008, 20015, 19999, 20030})
        EXPECT_EQ(QVTTrailer::GetMessageText(code), L"") << code;
}

TEST(TrailerMessagesTest, FailureCarriesArgumentAndCause) {
    ReturnStatusPoolPtr cause = QVTTrailer::Failure(QVTTrailer::SeekFailed);
    ReturnStatusPoolPtr status = QVTTrailer::Failure(QVTTrailer::ReadFailed, L"Flags", cause);
    EXPECT_EQ(status.Code(), 20002);
    EXPECT_EQ(status.Message(), L"Unable to read from the resource.");
    EXPECT_EQ(status->inner.Code(), 20016);
}
