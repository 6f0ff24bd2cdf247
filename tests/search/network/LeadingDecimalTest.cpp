/*
 * ParseLeadingDecimal reads the longest plain decimal number at the start of a string, after
 * skipping leading whitespace. It returns 0 when there is no number, for hexadecimal, infinity and
 * NaN text, and for values that overflow or underflow a double.
 */
#include "search/network/LeadingDecimal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LeadingDecimal, ReadsTheLongestNumberAtTheStart) {
    const struct {
        const wchar_t* text;
        double value;
    } cases[] = {
        {L"3.5", 3.5},
        {L"3.5abc", 3.5},
        {L"  \t-0.25\n", -0.25},
        {L"+12", 12.0},
        {L".5", 0.5},
        {L"-.5x", -0.5},
        {L"7.", 7.0},
        {L"1e3", 1000.0},
        {L"1E-2 m", 0.01},
        {L"2e", 2.0},
        {L"2e+", 2.0},
        {L"2ex", 2.0},
        {L"1.5.6", 1.5},
        {L"0x1p3", 0.0},
        {L"", 0.0},
        {L"abc", 0.0},
        {L".", 0.0},
        {L"-", 0.0},
        {L"inf", 0.0},
        {L"-infinity", 0.0},
        {L"nan", 0.0},
        {L"NaN(1)", 0.0},
        {L"1e400", 0.0},
        {L"-1e400", 0.0},
        {L"1e-400", 0.0},
        {L"3,5", 3.0},
        {L"\u00a03", 0.0},
        {L"0.017453292519943295", 0.017453292519943295},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(ParseLeadingDecimal(c.text), c.value);
    }
}

} // namespace
