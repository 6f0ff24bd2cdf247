/*
 * Implements Windows C run-time functions on top of the C library. Case folding and
 * case-insensitive comparison touch ASCII letters only. The access test goes through the
 * platform's path translation. Bounded wide formatting rewrites Windows conversion letters into
 * the forms that vswprintf reads.
 */
#include "platform/crt.h"
#include "platform/file.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Folds A–Z only; other letters, such as accented ones, pass through unchanged.
wchar_t LowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c;
}
wchar_t UpperAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c;
}

bool IsLengthModifier(wchar_t c) {
    return c == L'h' || c == L'l' || c == L'L' || c == L'q' || c == L'j' || c == L'z' ||
           c == L't' || c == L'w' || c == L'I';
}

// Rewrites a Windows wide format for the C library: %s/%c become %ls/%lc, %S/%C become %s/%c,
// %hs/%hc stay 8-bit, %ws/%wc are wide.
std::wstring TranslateFormat(const wchar_t* format) {
    std::wstring out;
    for (const wchar_t* p = format; *p != 0; ++p) {
        out += *p;
        if (*p != L'%')
            continue;
        // After a percent sign, a second percent sign is copied as an escaped percent.
        ++p;
        if (*p == L'%') {
            out += *p;
            continue;
        }
        // Flags, width and precision are copied through unchanged.
        while (*p != 0 && std::wcschr(L"-+ #0123456789.*", *p) != nullptr)
            out += *p++;
        std::wstring modifier;
        while (*p != 0 && IsLengthModifier(*p))
            modifier += *p++;
        // A format that ends inside a conversion stops here, keeping what was already copied.
        if (*p == 0)
            break;
        wchar_t conversion = *p;
        bool text = conversion == L's' || conversion == L'S';
        bool character = conversion == L'c' || conversion == L'C';
        // Other conversions keep their length modifiers, so %lld stays %lld.
        if (!text && !character) {
            out += modifier;
            out += conversion;
            continue;
        }
        // %s and %ws become %ls, %S and %hs become %s, and %C becomes %c. Any other modifier on s
        // or c is dropped.
        bool wide = modifier == L"l" || modifier == L"w" ||
                    (modifier.empty() && (conversion == L's' || conversion == L'c'));
        out += wide ? L"l" : L"";
        out += text ? L's' : L'c';
    }
    return out;
}

} // namespace

wchar_t* _wcslwr(wchar_t* text) {
    for (wchar_t* p = text; p != nullptr && *p != 0; ++p)
        *p = LowerAscii(*p);
    return text;
}

wchar_t* _wcsupr(wchar_t* text) {
    for (wchar_t* p = text; p != nullptr && *p != 0; ++p)
        *p = UpperAscii(*p);
    return text;
}

// Stops at the first difference or at a shared terminator, so _wcsnicmp(L"ABC", L"abd", 2) is 0.
int _wcsnicmp(const wchar_t* left, const wchar_t* right, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        wchar_t a = LowerAscii(left[i]);
        wchar_t b = LowerAscii(right[i]);
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            break;
    }
    return 0;
}

int _waccess(const wchar_t* path, int mode) {
    std::string native;
    if (path == nullptr || (mode & ~6) != 0) {
        errno = EINVAL;
        return -1;
    }
    // The path is case-resolved against the entries on disk; a path that resolves to empty is
    // treated as missing.
    if (!platform::NativePath(path, native) || native.empty()) {
        errno = ENOENT;
        return -1;
    }
    int flags = F_OK;
    if (mode & 2)
        flags |= W_OK;
    if (mode & 4)
        flags |= R_OK;
    // On failure, errno is left as access set it.
    return ::access(native.c_str(), flags) == 0 ? 0 : -1;
}

int _snwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    if (buffer == nullptr || format == nullptr)
        return -1;
    std::wstring translated = TranslateFormat(format);
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measure;
    va_copy(measure, arguments);
    // One more than the caller's room tells a text that fills it exactly from one too long.
    std::vector<wchar_t> scratch(count + 1);
    int written = std::vswprintf(scratch.data(), scratch.size(), translated.c_str(), measure);
    va_end(measure);
    va_end(arguments);
    // vswprintf fails when the text needs count + 1 characters or more. The buffer then gets count
    // characters of the scratch and no terminator. With count 5, hello returns 5 unterminated and
    // hello! returns -1.
    if (written < 0) {
        std::wmemcpy(buffer, scratch.data(), count);
        return -1;
    }
    std::wmemcpy(buffer, scratch.data(), static_cast<std::size_t>(written));
    // A terminator is added only when room remains.
    if (static_cast<std::size_t>(written) < count)
        buffer[written] = 0;
    return written;
}

int _isnan(double value) {
    return std::isnan(value) ? 1 : 0;
}
