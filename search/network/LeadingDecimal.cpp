/*
 * Copies the accepted characters of the leading number into a narrow string and hands that to
 * std::from_chars, which ignores the locale. Each Take helper appends what it accepts and moves
 * position past it.
 */
#include "search/network/LeadingDecimal.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace {

bool IsSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Appends the digits from position on; answers how many there were.
std::size_t TakeDigits(const std::wstring& text, std::size_t& position, std::string& number) {
    const std::size_t start = position;
    while (position < text.size() && IsDigit(text[position]))
        number += static_cast<char>(text[position++]);
    return position - start;
}

void TakeSign(const std::wstring& text, std::size_t& position, std::string& number) {
    // A '+' is skipped rather than copied, because std::from_chars rejects a leading plus sign.
    if (position < text.size() && (text[position] == L'+' || text[position] == L'-')) {
        if (text[position] == L'-')
            number += '-';
        ++position;
    }
}

// The exponent part at position, appended only when it holds a digit.
void TakeExponent(const std::wstring& text, std::size_t position, std::string& number) {
    if (position >= text.size() || (text[position] != L'e' && text[position] != L'E'))
        return;
    std::string exponent = "e";
    ++position;
    TakeSign(text, position, exponent);
    // An 'e' without digits, as in "3e" or "3e+x", is left out, so the number stays 3.
    if (TakeDigits(text, position, exponent) > 0)
        number += exponent;
}

} // namespace

double ParseLeadingDecimal(const std::wstring& text) {
    std::size_t position = 0;
    while (position < text.size() && IsSpace(text[position]))
        ++position;
    std::string number;
    TakeSign(text, position, number);
    std::size_t digits = TakeDigits(text, position, number);
    if (position < text.size() && text[position] == L'.') {
        std::string fraction = ".";
        ++position;
        const std::size_t fractionDigits = TakeDigits(text, position, fraction);
        if (fractionDigits > 0)
            number += fraction;
        digits += fractionDigits;
    }
    // Without a digit on either side of the point there is no number, and the exponent is not
    // read: "e5" and "." give 0.0.
    if (digits == 0)
        return 0.0;
    TakeExponent(text, position, number);
    double value = 0.0;
    // "  -2.5e3x" reaches here as "-2.5e3" and gives -2500; "1e999" is out of range and gives 0.0.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}
