// Finding the tiled copy of an image tree: the folder of 256 x 256 tiles that corresponds to
// the folder of an image.
//
// The tiled tree's root is found, in this order, from a "-WHS" or "-LIB" marker folder in the
// image path (its sibling "<marker folder>-Tiled"), from a "TiledImagesPath.txt" pointer file
// in the image's folder or any folder above it (line 1 the untiled root, line 2 the tiled
// root), or from a sibling "<folder>-Tiled" of the image path or of any folder above it. The
// image's folders below that root are then looked up in the tiled tree one by one, falling
// back to their first run of digits ("2004-03" finds "2004") and backing up to earlier
// folders when a later one is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QVTImaging {

// The name of the pointer file looked for in the image's folder and the folders above it.
inline constexpr const wchar_t* TiledImagesPathFileName = L"TiledImagesPath.txt";
// The most bytes of the pointer file that are read; its two lines must end within them.
inline constexpr std::uint32_t MaxTiledImagesPathFileBytes = 65536;
// The most folder levels climbed and lookup steps taken by one search.
inline constexpr std::size_t MaxTiledFolderSearchSteps = 4096;

// The tile folder for the image at imagePath (without trailing separator), or the image's own
// folder (PathDirectory, with its trailing separator) when no tiled copy is found.
std::wstring FindTiledImagesFolder(const std::wstring& imagePath);

// The two lines of a pointer file: false when it cannot be read, when a line does not end
// within MaxTiledImagesPathFileBytes, or when a line is empty or holds a control character.
bool ReadTiledImagesPathFile(const std::wstring& filePath, std::wstring& imageRoot,
                             std::wstring& tiledRoot);

// The first run of decimal digits of the text; the text itself when it has none.
std::wstring FirstDigitRun(const std::wstring& text);

} // namespace QVTImaging
