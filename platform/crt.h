// C run-time names of the platform: case folding, case-insensitive comparison, file access
// tests, bounded wide formatting and the not-a-number test.
#pragma once

#include <cstddef>

// Lowers (raises) the ASCII letters of a zero-terminated string in place, as in the "C"
// locale; answers the string.
wchar_t* _wcslwr(wchar_t* text);
wchar_t* _wcsupr(wchar_t* text);

// Compares at most count characters with ASCII letters folded to lower case; answers a
// negative, zero or positive value.
int _wcsnicmp(const wchar_t* left, const wchar_t* right, std::size_t count);

// 0 when the file or folder exists (mode 0) and can be written (2), read (4) or both (6);
// -1 otherwise, with errno set. The path is looked up as CreateFileW looks it up.
int _waccess(const wchar_t* path, int mode);

// Formats into at most count characters. Conversions read as on Windows: %s and %c take wide
// text, %S and %C 8-bit text. Answers the characters written; when the text fills the buffer
// exactly no terminator is added, and when it does not fit the answer is -1.
int _snwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);

// Nonzero for a value that is not a number.
int _isnan(double value);
