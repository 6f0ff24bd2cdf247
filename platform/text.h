// Wide/narrow text conversion: MultiByteToWideChar and WideCharToMultiByte.
//
// 8-bit text is Windows-1252 through a fixed table, independent of the locale: CP_ACP,
// CP_THREAD_ACP and 1252 all name it. The table is lossless both ways: the five bytes that
// Windows-1252 leaves undefined map to U+0081, U+008D, U+008F, U+0090 and U+009D and back.
// CP_UTF8 is UTF-8. Wide strings hold one Unicode character per wchar_t.
#pragma once

#include "platform/kernel.h"

#include <string>
#include <string_view>

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_WINDOWS_1252 = 1252;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// Converts count bytes (-1: up to and including the terminating zero) into wide characters.
// With wideCount 0 answers the characters needed; otherwise the characters written, or 0
// with the last error set (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
// ERROR_NO_UNICODE_TRANSLATION for bad UTF-8 under MB_ERR_INVALID_CHARS; without that flag a
// bad UTF-8 sequence becomes U+FFFD).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* multiByte, int count, LPWSTR wide,
                        int wideCount);

// Converts count wide characters (-1: up to and including the terminating zero) into bytes.
// With multiByteCount 0 answers the bytes needed. A character that Windows-1252 lacks becomes
// the default character ('?' when none is given) and sets usedDefaultChar; for CP_UTF8 both
// must be null, and a character that is no Unicode scalar becomes U+FFFD (or fails with
// ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int count, char* multiByte,
                        int multiByteCount, const char* defaultChar, BOOL* usedDefaultChar);

namespace platform {

// UTF-8 of a wide string; false when it holds a value that is no Unicode scalar.
bool WideToUtf8(const std::wstring& wide, std::string& utf8);
// Wide string of UTF-8 text; bad sequences become U+FFFD.
std::wstring Utf8ToWide(const std::string& utf8);
// The UTF-16 units of a value up to U+10FFFF: a surrogate pair above U+FFFF, else the value.
void AppendUtf16(char32_t value, std::u16string& units);
// UTF-16 of a wide string; a value that is no Unicode scalar becomes U+FFFD.
std::u16string WideToUtf16(const std::wstring& wide);
// Wide string of UTF-16 text; false, and wide partly filled, on a surrogate without its pair.
bool Utf16ToWide(std::u16string_view units, std::wstring& wide);

} // namespace platform
