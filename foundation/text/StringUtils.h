// Conversions between wide strings and 8-bit strings in the thread's ANSI code page, and case
// folding of wide strings.
#pragma once

#include <string>

// 8-bit text to wide text (CP_THREAD_ACP); false when the conversion fails. An empty input
// gives an empty output.
bool ToWide(const std::string& input, std::wstring& output);
// Copies; always true.
bool ToWide(const std::wstring& input, std::wstring& output);
// Wide text to 8-bit text (CP_THREAD_ACP, no default character); false when it fails.
bool ToNarrow(const std::wstring& input, std::string& output);

// ASCII letters to lower (upper) case in place; always true.
bool ToLower(std::wstring& text);
bool ToUpper(std::wstring& text);
// Whole strings equal when case is ignored (the same folding as _wcsnicmp).
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);
