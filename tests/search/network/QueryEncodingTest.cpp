/*
 * Checks that PercentEncodeQueryValue leaves letters, digits and path-like punctuation alone, but
 * escapes &, #, space, %, +, ?, =, control characters and non-ASCII characters. Non-ASCII
 * characters become their UTF-8 bytes in upper-case hex.
 */
#include "search/network/QueryEncoding.h"

#include <gtest/gtest.h>

TEST(QueryEncoding, PercentEncodesOnlyWhatWouldBreakTheQuery) {
    struct Case {
        std::wstring text;
        std::wstring encoded;
    };
    const Case cases[] = {
        {L"Plain_key-1.2~x/y\\z:@!*'()", L"Plain_key-1.2~x/y\\z:@!*'()"},
        {L"a&b#c d", L"a%26b%23c%20d"},
        {L"%+?=", L"%25%2B%3F%3D"},
        {std::wstring(L"\t\n\x7F", 3), L"%09%0A%7F"},
        {L"\u00e9\u20ac\U0001F600", L"%C3%A9%E2%82%AC%F0%9F%98%80"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentEncodeQueryValue(c.text), c.encoded);
}
