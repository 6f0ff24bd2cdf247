// The grid of a tiled image: 256 x 256 pixel tiles, tile index row x columns + column, the
// tiles that cover a rectangle, and the file name of each tile.
#pragma once

#include "foundation/geometry/XYBox.h"
#include "foundation/numeric/SaturatingCast.h"
#include "imaging/loaders/ImageLoader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QVTImaging {

inline constexpr unsigned int TileSize = 256;
// The largest grid a tiled loader builds (a 262144 x 262144 pixel image).
inline constexpr std::uint64_t MaxTileCount = std::uint64_t{1} << 20;

// Tiles needed to cover a length in pixels (64-bit, never wraps).
std::uint64_t TilesFor(std::uint64_t pixels);

// The extension of every tile of a type, with its dot: ".jp2", ".tif", ".bmp", else ".jpg".
std::wstring TileExtension(ImageTypes tileType);

// The part shared by every tile name: at level -1 the image path's folder and its file name
// without extension; at any other level the folder, the level and "\".
std::wstring TileNameStem(const std::wstring& imagePath, int level);

// The full name of a tile: at level -1 the stem, ".", column, row and extension with nothing
// between column and row (so names repeat from ten columns or rows on: column 1 of row 12 and
// column 11 of row 2 are both ".112"); at any other level the stem, column, "-", row and
// extension.
std::wstring TileName(const std::wstring& stem, int level, unsigned int column, unsigned int row,
                      const std::wstring& extension);

// A coordinate truncated toward zero and held to the range of the result; 0 for a value that
// is not a number (SaturatingCast under the grid's names).
inline int TruncateToInt(double value) {
    return SaturatingCast<int>(value);
}
inline unsigned int TruncateToUnsigned(double value) {
    return SaturatingCast<unsigned int>(value);
}

// The tiles of a grid that cover the rectangle, column by column, each column top to bottom.
// A far edge less than 0.99 pixel past the start of a column or row does not add it; corners
// outside the grid are held to its first or last column and row. Empty for an empty grid.
void ListTilesInGrid(const ImageRectangle& rectangle, unsigned int columns, unsigned int rows,
                     std::vector<unsigned int>& tiles);

} // namespace QVTImaging
