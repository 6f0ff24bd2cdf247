/*
 * Splits and combines Windows paths by scanning the text for '\', '/', ':' and '.'. The file name,
 * extension and directory all come from the last of these characters. Resolving climbs the base
 * folder one "..\" at a time above a root part that is never removed. Making a path relative walks
 * its prefix shared with the base and turns each folder left in the base into "..\".
 */
#include "foundation/text/PathUtils.h"

#include <algorithm>

namespace {

constexpr const wchar_t* kSeparators = L"\\/";
constexpr const wchar_t* kNameEnds = L":\\/";
constexpr const wchar_t* kExtensionEnds = L".\\/";
// Only the first four characters are searched, so a ':' later in a path is not taken as a drive
// colon.
constexpr std::size_t kDriveColonWindow = 4;

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

wchar_t LowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? c + (L'a' - L'A') : c;
}

bool SamePathCharacter(wchar_t a, wchar_t b) {
    return (IsSeparator(a) && IsSeparator(b)) || LowerAscii(a) == LowerAscii(b);
}

// The index just after the '.' that starts the extension, or npos when there is none.
std::size_t ExtensionStart(const std::wstring& path) {
    // For 'a.b\c' the last of these is the separator, so there is no extension; for 'name.' the
    // start equals the size, giving an empty extension that PathReplaceExtension still appends to.
    std::size_t last = path.find_last_of(kExtensionEnds);
    if (last == std::wstring::npos || path[last] != L'.')
        return std::wstring::npos;
    return last + 1;
}

bool StartsWithParent(const std::wstring& path, std::size_t at) {
    return path.compare(at, 3, L"..\\") == 0 || path.compare(at, 3, L"../") == 0;
}

// The length of the part of a folder path that climbing never removes: a UNC share, a drive
// with its separator, a leading separator, or the leading "..\" of a relative path.
std::size_t RootLength(const std::wstring& folder) {
    // For '\\srv\share\dir\' the separators after 'srv' and after 'share' are found, and the root
    // is '\\srv\share\'; with fewer separators the whole folder is root.
    if (folder.size() >= 2 && IsSeparator(folder[0]) && IsSeparator(folder[1])) {
        std::size_t server = folder.find_first_of(kSeparators, 2);
        std::size_t share =
            server == std::wstring::npos ? server : folder.find_first_of(kSeparators, server + 1);
        return share == std::wstring::npos ? folder.size() : share + 1;
    }
    // For 'C:\dir\' the colon is at 1 and the root is 'C:\' (length 3); a colon at index 0 counts
    // as none here.
    if (std::size_t colon = PathDriveColonIndex(folder); colon > 0)
        return colon + 1 + (colon + 1 < folder.size() && IsSeparator(folder[colon + 1]) ? 1 : 0);
    if (!folder.empty() && IsSeparator(folder[0]))
        return 1;
    std::size_t length = 0;
    while (StartsWithParent(folder, length))
        length += 3;
    return length;
}

bool IsRooted(const std::wstring& folder) {
    return (!folder.empty() && IsSeparator(folder[0])) || PathDriveColonIndex(folder) > 0;
}

// Removes the last folder of a folder path that ends with a separator.
void ClimbOneFolder(std::wstring& folder, std::size_t& root, bool rooted) {
    // At the root a rooted folder stays as it is, while a relative one gains another "..\" that
    // becomes part of its root.
    if (folder.size() <= root) {
        if (!rooted) {
            folder += L"..\\";
            root = folder.size();
        }
        return;
    }
    // The search starts before the trailing separator: 'C:\a\b\' finds the separator at 4 and
    // keeps 'C:\a\', while 'a\' finds none and becomes empty.
    std::size_t previous = folder.find_last_of(kSeparators, folder.size() - 2);
    std::size_t keep = previous == std::wstring::npos ? 0 : previous + 1;
    folder.resize(std::max(keep, root));
}

} // namespace

std::wstring PathFileName(const std::wstring& path, bool stripExtension) {
    std::size_t last = path.find_last_of(kNameEnds);
    std::wstring name = last == std::wstring::npos ? path : path.substr(last + 1);
    if (stripExtension) {
        std::size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos)
            name.resize(dot);
    }
    return name;
}

std::wstring PathExtension(const std::wstring& path) {
    std::size_t start = ExtensionStart(path);
    return start == std::wstring::npos ? std::wstring() : path.substr(start);
}

std::size_t PathDirectoryLength(const std::wstring& path) {
    return path.size() - PathFileName(path, false).size();
}

std::wstring PathDirectory(const std::wstring& path) {
    return path.substr(0, PathDirectoryLength(path));
}

std::size_t PathDriveColonIndex(const std::wstring& path) {
    std::size_t window = std::min(path.size(), kDriveColonWindow);
    for (std::size_t i = 0; i < window; ++i) {
        if (path[i] == L':')
            return i;
    }
    return 0;
}

std::wstring PathMakeAbsolute(const std::wstring& base, const std::wstring& path) {
    if (path.empty())
        return std::wstring();
    if (base.empty() || IsSeparator(path[0]) || PathDriveColonIndex(path) > 0)
        return path;
    std::wstring result = base;
    if (!IsSeparator(result.back()))
        result += L'\\';
    const bool rooted = IsRooted(result);
    std::size_t root = RootLength(result);
    std::size_t at = 0;
    // Example: base 'a' and path '..\..\x' give 'a\', then '', then '..\', and finally '..\x'.
    for (; StartsWithParent(path, at); at += 3)
        ClimbOneFolder(result, root, rooted);
    result.append(path, at, std::wstring::npos);
    return result;
}

std::wstring PathMakeRelative(const std::wstring& path, const std::wstring& base) {
    if (path.empty() || base.empty())
        return std::wstring();
    if (PathDirectoryLength(path) == 0)
        return path;
    std::size_t shared = std::min(path.size(), base.size());
    std::size_t walked = 0;
    std::size_t afterSeparator = 0;
    // afterSeparator marks the end of the last folder both share, so a partly shared name is never
    // split.
    for (; walked < shared && SamePathCharacter(path[walked], base[walked]); ++walked) {
        if (IsSeparator(path[walked]))
            afterSeparator = walked + 1;
    }
    if (walked == 0)
        return path; // nothing in common
    std::wstring baseFolder = PathDirectory(base.substr(afterSeparator));
    std::wstring result;
    // Each separator left in the base's folder is one folder to climb. For path 'C:\a\b\f.txt' and
    // base 'C:\a\c\g.txt', the shared part is 'C:\a\' and the base folder left is 'c\', so the
    // result is '..\b\f.txt'.
    for (wchar_t c : baseFolder) {
        if (IsSeparator(c))
            result += L"..\\";
    }
    result.append(path, afterSeparator, std::wstring::npos);
    return result;
}

void PathReplaceExtension(std::wstring& path, const std::wstring& extension) {
    std::size_t start = ExtensionStart(path);
    if (start != std::wstring::npos)
        path.replace(start, std::wstring::npos, extension);
}
