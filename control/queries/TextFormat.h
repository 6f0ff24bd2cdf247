// Formatting of the control's own resource texts ("%d", "%f", "%.3f", "%s", ...) with typed
// arguments. The formats are the string table's, never outside text.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

namespace ViewerText {

// "%s" takes a wide string here.
inline std::wstring WideFormat(std::wstring format) {
    for (std::size_t at = format.find(L"%s"); at != std::wstring::npos;
         at = format.find(L"%s", at + 3))
        format.replace(at, 2, L"%ls");
    return format;
}

// The format filled with the arguments (wide strings passed as const wchar_t*).
template <class... Arguments>
std::wstring Format(const std::wstring& format, Arguments... arguments) {
    const std::wstring wide = WideFormat(format);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const int written = std::swprintf(buffer.data(), buffer.size(), wide.c_str(), arguments...);
        if (written >= 0 && static_cast<std::size_t>(written) < buffer.size())
            return std::wstring(buffer.data(), static_cast<std::size_t>(written));
        if (buffer.size() >= 65536)
            return std::wstring();
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace ViewerText
