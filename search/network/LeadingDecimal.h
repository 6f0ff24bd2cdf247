// Numbers in the text of a network answer.
#pragma once

#include <string>

// The decimal number at the start of the text, independent of the locale: leading white space
// skipped, then the longest prefix of the form [sign] digits [. digits] [e [sign] digits]
// ("3.5abc" gives 3.5, ".5" 0.5). 0.0 when there is none, and for "inf", "nan", hexadecimal
// forms and values too large for a double.
double ParseLeadingDecimal(const std::wstring& text);
