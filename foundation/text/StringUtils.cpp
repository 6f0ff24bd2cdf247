/*
 * Converts between 8-bit text in the thread's ANSI code page and wide text with the Win32
 * conversion calls, and folds or compares the case of wide strings through the C runtime.
 */
#include "foundation/text/StringUtils.h"

#include "platform/crt.h"
#include "platform/text.h"

#include <limits>

bool ToWide(const std::string& input, std::wstring& output) {
    output.clear();
    if (input.empty())
        return true;
    // The conversion calls take an int length, so longer input is refused before the cast.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    int inputLength = static_cast<int>(input.size());
    // The first call passes no buffer and answers the size of the result; the second call writes
    // into a string of that size.
    int size =
        MultiByteToWideChar(CP_THREAD_ACP, MB_PRECOMPOSED, input.data(), inputLength, nullptr, 0);
    if (size == 0)
        return true;
    output.resize(static_cast<std::size_t>(size));
    int written = MultiByteToWideChar(CP_THREAD_ACP, MB_PRECOMPOSED, input.data(), inputLength,
                                      output.data(), size);
    // A failed write leaves no partial text in the output.
    if (written == 0) {
        output.clear();
        return false;
    }
    output.resize(static_cast<std::size_t>(written));
    return true;
}

bool ToWide(const std::wstring& input, std::wstring& output) {
    output = input;
    return true;
}

bool ToNarrow(const std::wstring& input, std::string& output) {
    output.clear();
    if (input.empty())
        return true;
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    int inputLength = static_cast<int>(input.size());
    int size = WideCharToMultiByte(CP_THREAD_ACP, 0, input.data(), inputLength, nullptr, 0, nullptr,
                                   nullptr);
    if (size == 0)
        return false;
    output.resize(static_cast<std::size_t>(size));
    int written = WideCharToMultiByte(CP_THREAD_ACP, 0, input.data(), inputLength, output.data(),
                                      size, nullptr, nullptr);
    if (written == 0) {
        output.clear();
        return false;
    }
    output.resize(static_cast<std::size_t>(written));
    return true;
}

bool ToLower(std::wstring& text) {
    // The buffer is changed in place; as a C string routine, it stops at the first null character
    // the string holds.
    _wcslwr(text.data());
    return true;
}

bool ToUpper(std::wstring& text) {
    _wcsupr(text.data());
    return true;
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    // Sizes are compared first, so comparing a.size() characters covers both whole strings.
    return a.size() == b.size() && _wcsnicmp(a.c_str(), b.c_str(), a.size()) == 0;
}
