#include "imaging/tiled/TileGrid.h"

#include "foundation/text/PathUtils.h"
#include "platform/crt.h"

#include <cmath>
#include <utility>

namespace QVTImaging {
namespace {

constexpr double kInverseTileSize = 0.00390625; // 1 / 256
// A far edge within 0.99 pixel past the start of a column or row does not reach into it.
constexpr double kFarEdgeTolerance = 0.0038671875;
constexpr std::size_t kLevelFolderLength = 50;

// The grid step of a coordinate, truncated toward zero; 0 for a value that is not a number.
double GridStep(double coordinate) {
    return std::isnan(coordinate) ? 0.0 : std::trunc(coordinate * kInverseTileSize);
}

unsigned int HoldToGrid(double step, unsigned int count) {
    if (step <= 0.0)
        return 0;
    if (step >= static_cast<double>(count - 1))
        return count - 1;
    return static_cast<unsigned int>(step);
}

// The first and last step along one axis, ordered and held to the grid, with the far edge
// tolerance applied.
std::pair<unsigned int, unsigned int> AxisRange(double low, double high, unsigned int count) {
    double first = GridStep(low);
    double last = GridStep(high);
    if (first > last)
        std::swap(first, last);
    const unsigned int from = HoldToGrid(first, count);
    unsigned int to = HoldToGrid(last, count);
    if (high * kInverseTileSize - static_cast<double>(to) <= kFarEdgeTolerance && to > from)
        --to;
    return {from, to};
}

} // namespace

std::uint64_t TilesFor(std::uint64_t pixels) {
    return (pixels + TileSize - 1) / TileSize;
}

std::wstring TileExtension(ImageTypes tileType) {
    switch (tileType) {
    case ImageTypeJPEG2000:
        return L".jp2";
    case ImageTypeTIFF:
        return L".tif";
    case ImageTypeBMP:
        return L".bmp";
    default:
        return L".jpg";
    }
}

std::wstring TileNameStem(const std::wstring& imagePath, int level) {
    std::wstring stem = PathDirectory(imagePath);
    if (level == -1)
        return stem + PathFileName(imagePath, true);
    wchar_t folder[kLevelFolderLength + 1] = {};
    const int written = _snwprintf(folder, kLevelFolderLength, L"%d\\", level);
    if (written > 0)
        stem.append(folder, static_cast<std::size_t>(written));
    return stem;
}

std::wstring TileName(const std::wstring& stem, int level, unsigned int column, unsigned int row,
                      const std::wstring& extension) {
    if (level == -1)
        return stem + L"." + std::to_wstring(column) + std::to_wstring(row) + extension;
    return stem + std::to_wstring(column) + L"-" + std::to_wstring(row) + extension;
}

void ListTilesInGrid(const ImageRectangle& rectangle, unsigned int columns, unsigned int rows,
                     std::vector<unsigned int>& tiles) {
    tiles.clear();
    if (columns == 0 || rows == 0)
        return;
    const auto [c0, c1] = AxisRange(rectangle.min.x, rectangle.max.x, columns);
    const auto [r0, r1] = AxisRange(rectangle.min.y, rectangle.max.y, rows);
    tiles.reserve(static_cast<std::size_t>(c1 - c0 + 1) * (r1 - r0 + 1));
    for (unsigned int c = c0; c <= c1; ++c)
        for (unsigned int r = r0; r <= r1; ++r)
            tiles.push_back(r * columns + c);
}

} // namespace QVTImaging
