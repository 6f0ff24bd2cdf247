#include "imaging/tiled/TiledImagesFolder.h"

#include "foundation/io/QuorFile.h"
#include "foundation/io/QuorMemory.h"
#include "foundation/text/PathUtils.h"
#include "foundation/text/StringUtils.h"
#include "platform/crt.h"
#include "platform/file.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace QVTImaging {
namespace {

constexpr const wchar_t* kWarehouseMarker = L"-WHS";
constexpr const wchar_t* kLibraryMarker = L"-LIB";
constexpr const wchar_t* kTiledSuffix = L"-Tiled";
constexpr std::size_t kTiledSuffixLength = 6;

// Existence as _waccess(path, 0) answers it, from the folder listings the search has read.
bool Exists(platform::PathLookup& lookup, const std::wstring& path) {
    return !path.empty() && lookup.Exists(path);
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

bool IsDrive(const std::wstring& path) {
    const wchar_t c = path.empty() ? 0 : path[0];
    return path.size() == 2 && ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'));
}

void CutTrailingSeparator(std::wstring& path) {
    if (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
}

// Cuts the last separator and all but one of a run before it: "a//" and "a/" name one folder,
// so a run of separators is climbed in one step.
void CutTrailingSeparatorRun(std::wstring& path) {
    CutTrailingSeparator(path);
    while (path.size() >= 2 && IsSeparator(path.back()) && IsSeparator(path[path.size() - 2]))
        path.pop_back();
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() &&
           _wcsnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// The root folder named by a marker: the path up to the first '/' after the marker's last
// occurrence, else up to the first '\' after it; without either, the whole path, or with
// endAtMarker the path up to the end of the marker.
bool RootAtMarker(const std::wstring& path, const wchar_t* marker, bool endAtMarker,
                  std::wstring& root) {
    const std::size_t at = path.rfind(marker);
    if (at == std::wstring::npos)
        return false;
    const std::size_t markerEnd = at + std::char_traits<wchar_t>::length(marker);
    std::size_t end = path.find(L'/', markerEnd);
    if (end == std::wstring::npos)
        end = path.find(L'\\', markerEnd);
    if (end == std::wstring::npos)
        end = endAtMarker ? markerEnd : path.size();
    root = path.substr(0, end);
    return true;
}

bool FindThroughMarker(platform::PathLookup& lookup, const std::wstring& imagePath,
                       const wchar_t* marker, bool endAtMarker, std::wstring& imageRoot,
                       std::wstring& tiledRoot) {
    if (!RootAtMarker(imagePath, marker, endAtMarker, imageRoot))
        return false;
    if (!Exists(lookup, imageRoot + kTiledSuffix))
        return false;
    tiledRoot = imageRoot + kTiledSuffix;
    return true;
}

// Looks for the pointer file in the image's folder, then in each folder above it.
bool FindThroughPointerFile(platform::PathLookup& lookup, const std::wstring& imagePath,
                            std::wstring& imageRoot, std::wstring& tiledRoot) {
    std::wstring folder = imagePath;
    for (std::size_t step = 0; step < MaxTiledFolderSearchSteps && !folder.empty(); ++step) {
        const std::size_t before = folder.size();
        folder.resize(PathDirectoryLength(folder));
        const std::wstring file = folder + TiledImagesPathFileName;
        std::wstring lineOne;
        std::wstring lineTwo;
        if (Exists(lookup, file) && ReadTiledImagesPathFile(file, lineOne, lineTwo)) {
            imageRoot = lineOne;
            if (Exists(lookup, lineTwo)) {
                tiledRoot = lineTwo;
                return true;
            }
        }
        CutTrailingSeparatorRun(folder);
        if (IsDrive(folder) || folder.size() >= before)
            folder.clear();
    }
    return false;
}

// Looks for "<path>-Tiled" for the image path itself, then for each folder above it.
bool FindSiblingFolder(platform::PathLookup& lookup, const std::wstring& imagePath,
                       std::wstring& imageRoot, std::wstring& tiledRoot) {
    std::wstring path = imagePath;
    for (std::size_t step = 0; step < MaxTiledFolderSearchSteps && !path.empty(); ++step) {
        const std::wstring candidate = path + kTiledSuffix;
        const std::size_t before = path.size();
        path.resize(PathDirectoryLength(path));
        CutTrailingSeparatorRun(path);
        if (Exists(lookup, candidate)) {
            tiledRoot = candidate;
            imageRoot = candidate.substr(0, candidate.size() - kTiledSuffixLength);
            return true;
        }
        if (IsDrive(path) || path.size() >= before)
            path.clear();
    }
    return false;
}

// The image's folder moved from the untiled root into the tiled root.
bool MapIntoTiledTree(const std::wstring& imagePath, const std::wstring& imageRoot,
                      const std::wstring& tiledRoot, std::wstring& mapped) {
    if (!StartsWithNoCase(imagePath, imageRoot))
        return false;
    mapped = tiledRoot + imagePath.substr(imageRoot.size());
    if (!PathExtension(mapped).empty())
        mapped.resize(PathDirectoryLength(mapped)); // drops the file name
    CutTrailingSeparator(mapped);
    return true;
}

// Moves the folders below the marker folder (or all folders) from the end of the path to the
// front of the list, top folder first.
std::vector<std::wstring> CollectFolders(std::wstring& path) {
    std::deque<std::wstring> folders;
    for (std::size_t step = 0; step < MaxTiledFolderSearchSteps; ++step) {
        const std::wstring name = PathFileName(path, false);
        if (name.empty() || name.find(kWarehouseMarker) != std::wstring::npos ||
            name.find(kLibraryMarker) != std::wstring::npos)
            break;
        folders.push_front(name);
        std::size_t keep = path.size() - name.size();
        if (keep > 0 && IsSeparator(path[keep - 1]))
            --keep;
        path.resize(keep);
    }
    return {folders.begin(), folders.end()};
}

// The path cut before its last '\', or its last '/' when it has none.
std::wstring CutLastComponent(const std::wstring& path) {
    std::size_t at = path.rfind(L'\\');
    if (at == std::wstring::npos)
        at = path.rfind(L'/');
    return at == std::wstring::npos ? path : path.substr(0, at);
}

std::wstring AllDigits(const std::wstring& text) {
    std::wstring digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), IsDigit);
    return digits;
}

// Looks for an earlier folder that exists under its digits alone, climbing from the folder
// before index; answers the index to go on from, or 0 when there is none.
std::size_t BackUp(platform::PathLookup& lookup, const std::vector<std::wstring>& folders,
                   std::size_t index, std::wstring& path, std::wstring& lastMatch) {
    std::wstring climbed = path;
    for (std::size_t j = index; j-- > 0;) {
        climbed = CutLastComponent(climbed);
        const std::wstring candidate = climbed + L"\\" + AllDigits(folders[j]);
        if (!lastMatch.empty() && StartsWithNoCase(candidate, lastMatch))
            continue;
        if (Exists(lookup, candidate)) {
            lastMatch = candidate;
            path = candidate;
            return j + 1;
        }
    }
    return 0;
}

// Follows the folders down the tiled tree from path; false when they cannot be matched.
bool ResolveFolders(platform::PathLookup& lookup, const std::vector<std::wstring>& folders,
                    std::wstring& path) {
    std::wstring lastMatch;
    std::size_t index = 0;
    for (std::size_t step = 0; index < folders.size(); ++step) {
        if (step >= MaxTiledFolderSearchSteps)
            return false;
        std::wstring candidate = path + L"\\" + folders[index];
        if (path.empty() || path == L"\\" || path == L"/" || Exists(lookup, candidate)) {
            path = candidate;
            ++index;
            continue;
        }
        candidate = path + L"\\" + FirstDigitRun(folders[index]);
        if (Exists(lookup, candidate)) {
            path = candidate;
            ++index;
            continue;
        }
        if (index == 0)
            return false;
        index = BackUp(lookup, folders, index, path, lastMatch);
        if (index == 0)
            return false;
    }
    return true;
}

// The image path cut after its first folder that does not exist, or the whole path when each
// folder does: a folder below a missing one holds no pointer file and has no tiled sibling, so
// the searches climbing the path may start there.
std::wstring UpToFirstMissingFolder(platform::PathLookup& lookup, const std::wstring& imagePath) {
    for (std::size_t at = 1; at < imagePath.size(); ++at) {
        if (!IsSeparator(imagePath[at]) || IsSeparator(imagePath[at - 1]))
            continue;
        const std::wstring folder = imagePath.substr(0, at);
        if (!IsDrive(folder) && !Exists(lookup, folder))
            return folder;
    }
    return imagePath;
}

bool IsUsableFolderLine(const std::wstring& line) {
    return !line.empty() &&
           std::none_of(line.begin(), line.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

} // namespace

std::wstring FirstDigitRun(const std::wstring& text) {
    const auto first = std::find_if(text.begin(), text.end(), IsDigit);
    if (first == text.end())
        return text;
    const auto last = std::find_if_not(first, text.end(), IsDigit);
    return std::wstring(first, last);
}

bool ReadTiledImagesPathFile(const std::wstring& filePath, std::wstring& imageRoot,
                             std::wstring& tiledRoot) {
    QuorIO::QuorFile file;
    std::uint32_t size = 0;
    if (!file.SetPath(filePath).IsSuccess() || !file.Open().IsSuccess() ||
        !file.GetSize(size).IsSuccess())
        return false;
    std::string head(std::min(size, MaxTiledImagesPathFileBytes), '\0');
    std::uint32_t got = 0;
    if (!head.empty() &&
        !file.Read(head.data(), static_cast<std::uint32_t>(head.size()), got).IsSuccess())
        return false;
    head.resize(got);
    (void)file.Close(); // everything needed is read

    QuorIO::QuorMemory lines(head.data(), got);
    std::string first;
    std::string second;
    std::uint32_t position = 0;
    if (!lines.ReadLine(first).IsSuccess() || !lines.ReadLine(second).IsSuccess() ||
        !lines.GetPosition(position).IsSuccess())
        return false;
    // A second line cut off by the cap is no path.
    const bool secondLineEnded = position > 0 && head[position - 1] == '\n';
    if (size > got && !secondLineEnded)
        return false;
    if (!ToWide(first, imageRoot) || !ToWide(second, tiledRoot))
        return false;
    return IsUsableFolderLine(imageRoot) && IsUsableFolderLine(tiledRoot);
}

std::wstring FindTiledImagesFolder(const std::wstring& imagePath) {
    const std::wstring ownFolder = PathDirectory(imagePath);
    platform::PathLookup lookup; // every folder is listed at most once per search
    std::wstring imageRoot;
    std::wstring tiledRoot;
    bool found =
        FindThroughMarker(lookup, imagePath, kWarehouseMarker, false, imageRoot, tiledRoot) ||
        FindThroughMarker(lookup, imagePath, kLibraryMarker, true, imageRoot, tiledRoot);
    if (!found) {
        const std::wstring climbFrom = UpToFirstMissingFolder(lookup, imagePath);
        found = FindThroughPointerFile(lookup, climbFrom, imageRoot, tiledRoot) ||
                FindSiblingFolder(lookup, climbFrom, imageRoot, tiledRoot);
    }
    if (!found)
        return ownFolder;

    std::wstring path;
    if (!MapIntoTiledTree(imagePath, imageRoot, tiledRoot, path))
        return ownFolder;
    const std::vector<std::wstring> folders = CollectFolders(path);
    if (!ResolveFolders(lookup, folders, path))
        return ownFolder;
    return path;
}

} // namespace QVTImaging
