/*
 * Checks that DirectionLetters returns one shared table whose first five entries are N, E, S, W
 * and O.
 */
#include "foundation/measures/DirectionLetters.h"

#include <gtest/gtest.h>

TEST(DirectionLettersTest, FourDirectionsThenOrtho) {
    const auto& letters = DirectionLetters();
    EXPECT_EQ(letters[0], L"N");
    EXPECT_EQ(letters[1], L"E");
    EXPECT_EQ(letters[2], L"S");
    EXPECT_EQ(letters[3], L"W");
    EXPECT_EQ(letters[4], L"O");
    EXPECT_EQ(&letters, &DirectionLetters());
}
