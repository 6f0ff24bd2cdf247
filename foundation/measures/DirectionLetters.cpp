/*
 * One function-local static array, built on the first call and returned by reference.
 */
#include "foundation/measures/DirectionLetters.h"

const std::array<std::wstring, 5>& DirectionLetters() {
    static const std::array<std::wstring, 5> letters = {L"N", L"E", L"S", L"W", L"O"};
    return letters;
}
