/*
 * Tracks, for each 64 by 64 pixel block of an image, the layer key of what has been decoded there,
 * one uint32 per block stored row by row in entries. Create sizes the grid and has to come first:
 * without a map, IsRegionLoaded answers false, while FindMissingRegion and ForEachMissingPart
 * treat the whole box as missing. RangeOf turns a pixel box into block indices by floor division
 * and clips them to the grid, and each query then scans those blocks row by row. MarkBlocksLoaded
 * raises only blocks it covers completely, so a partly decoded block still counts as missing.
 */
#include "imaging/loaders/LoadedBlockMap.h"

#include <algorithm>
#include <limits>
#include <new>

namespace QVTImaging {
namespace {

constexpr std::uint32_t kAllLayers = std::numeric_limits<std::uint32_t>::max();

// Rounds toward negative infinity, where C++ division truncates: -1 / 64 is 0 with remainder -1,
// so the result is -1. For 130 it gives 2. Only BlockSide, a positive number, is passed as the
// divisor.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

} // namespace

std::uint32_t LoadedBlockMap::LayersKey(int layers) {
    return layers <= 0 ? kAllLayers : static_cast<std::uint32_t>(layers);
}

PixelBox LoadedBlockMap::AlignToBlocks(const PixelBox& box) {
    if (box.IsEmpty())
        return box;
    PixelBox aligned;
    aligned.minX = FloorDiv(box.minX, BlockSide) * BlockSide;
    aligned.minY = FloorDiv(box.minY, BlockSide) * BlockSide;
    // For example, x from 70 to 130 becomes 64 to 191, and a minX of -5 becomes -64.
    aligned.maxX = FloorDiv(box.maxX, BlockSide) * BlockSide + BlockSide - 1;
    aligned.maxY = FloorDiv(box.maxY, BlockSide) * BlockSide + BlockSide - 1;
    return aligned;
}

bool LoadedBlockMap::Create(std::uint32_t width, std::uint32_t height) {
    Clear();
    if (width == 0 || height == 0)
        return false;
    // The rounding up is done in 64 bits so that adding 63 to a width near the uint32 limit cannot
    // overflow. For example, a width of 130 gives 3 columns.
    const std::uint32_t newColumns =
        static_cast<std::uint32_t>((std::uint64_t{width} + BlockSide - 1) / BlockSide);
    const std::uint32_t newRows =
        static_cast<std::uint32_t>((std::uint64_t{height} + BlockSide - 1) / BlockSide);
    const std::uint64_t count = std::uint64_t{newColumns} * newRows;
    // The trailing () zero-fills the array, so every block starts out as never decoded.
    std::uint32_t* made = new (std::nothrow) std::uint32_t[count]();
    if (made == nullptr)
        return false;
    // The fields are set only after the allocation succeeds, so a failed Create leaves the map as
    // Clear left it.
    entries.reset(made);
    columns = newColumns;
    rows = newRows;
    imageWidth = width;
    imageHeight = height;
    return true;
}

void LoadedBlockMap::Clear() {
    entries.reset();
    columns = 0;
    rows = 0;
    imageWidth = 0;
    imageHeight = 0;
}

bool LoadedBlockMap::CopyFrom(const LoadedBlockMap& other) {
    // Returning early here matters, because Clear would otherwise drop the source's entries before
    // they were copied. Create gives this map its own buffer, so the two maps never share entries.
    if (this == &other)
        return true;
    Clear();
    if (!other.entries)
        return true;
    if (!Create(other.imageWidth, other.imageHeight))
        return false;
    std::copy_n(other.entries.get(), std::size_t{columns} * rows, entries.get());
    return true;
}

std::uint32_t LoadedBlockMap::At(std::uint32_t column, std::uint32_t row) const {
    if (!entries || column >= columns || row >= rows)
        return 0;
    return entries[std::size_t{row} * columns + column];
}

void LoadedBlockMap::SetAll(int layers) {
    if (!entries)
        return;
    std::fill_n(entries.get(), std::size_t{columns} * rows, LayersKey(layers));
}

LoadedBlockMap::BlockRange LoadedBlockMap::RangeOf(const PixelBox& box) const {
    BlockRange range;
    if (!entries || box.IsEmpty())
        return range;
    range.firstColumn = std::max<std::int64_t>(FloorDiv(box.minX, BlockSide), 0);
    // With a width of 150 (3 columns), x from -10 to 200 gives columns max(-1, 0) = 0 to min(3, 2)
    // = 2. A box that lies wholly to the right of the image gives first > last, so every loop over
    // the range does nothing.
    range.lastColumn = std::min<std::int64_t>(FloorDiv(box.maxX, BlockSide), columns - 1);
    range.firstRow = std::max<std::int64_t>(FloorDiv(box.minY, BlockSide), 0);
    range.lastRow = std::min<std::int64_t>(FloorDiv(box.maxY, BlockSide), rows - 1);
    return range;
}

PixelBox LoadedBlockMap::BlockPixels(std::int64_t column, std::int64_t row) const {
    PixelBox block;
    block.minX = column * BlockSide;
    block.minY = row * BlockSide;
    // The last block is cut to the image: column 2 at a width of 150 covers 128 to min(191, 149) =
    // 149.
    block.maxX = std::min<std::int64_t>(block.minX + BlockSide - 1, std::int64_t{imageWidth} - 1);
    block.maxY = std::min<std::int64_t>(block.minY + BlockSide - 1, std::int64_t{imageHeight} - 1);
    return block;
}

bool LoadedBlockMap::Missing(std::int64_t column, std::int64_t row, std::uint32_t key) const {
    // There is no bounds check, so callers pass only indices taken from RangeOf on an existing
    // map. A block counts as missing only when its key is strictly smaller; a stored 5 satisfies a
    // request for 3, and the all-layers key satisfies any request.
    return entries[static_cast<std::size_t>(row * columns + column)] < key;
}

bool LoadedBlockMap::IsRegionLoaded(const PixelBox& box, int layers) const {
    if (!entries)
        return false;
    const BlockRange range = RangeOf(box);
    const std::uint32_t key = LayersKey(layers);
    // An empty box, or one lying wholly outside the image, gives an empty range, so the answer is
    // true.
    for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row)
        for (std::int64_t column = range.firstColumn; column <= range.lastColumn; ++column)
            if (Missing(column, row, key))
                return false;
    return true;
}

PixelBox LoadedBlockMap::FindMissingRegion(const PixelBox& box, int layers) const {
    if (!entries)
        return box;
    const BlockRange range = RangeOf(box);
    const std::uint32_t key = LayersKey(layers);
    std::int64_t firstColumn = std::numeric_limits<std::int64_t>::max();
    std::int64_t longestRun = 0;
    std::int64_t firstRow = -1;
    // Trace: row 0 fully loaded, row 1 missing columns 1 to 2, row 2 missing column 3. Then
    // firstRow = 1, firstColumn = min(1, 3) = 1 and longestRun = max(2, 1) = 2, so the result
    // spans x 64 to 191 and y from 64 to the last pixel of the range's last row.
    for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row) {
        std::int64_t start = range.firstColumn;
        while (start <= range.lastColumn && !Missing(start, row, key))
            ++start;
        if (start > range.lastColumn)
            continue;
        std::int64_t end = start;
        while (end <= range.lastColumn && Missing(end, row, key))
            ++end;
        firstColumn = std::min(firstColumn, start);
        longestRun = std::max(longestRun, end - start);
        if (firstRow < 0)
            firstRow = row;
    }
    if (firstRow < 0)
        return PixelBox();
    PixelBox missing;
    missing.minX = firstColumn * BlockSide;
    missing.minY = firstRow * BlockSide;
    missing.maxX = std::min<std::int64_t>((firstColumn + longestRun) * BlockSide - 1,
                                          std::int64_t{imageWidth} - 1);
    missing.maxY =
        std::min<std::int64_t>((range.lastRow + 1) * BlockSide - 1, std::int64_t{imageHeight} - 1);
    return missing;
}

void LoadedBlockMap::MarkBlocksLoaded(const PixelBox& box, int layers) {
    const BlockRange range = RangeOf(box);
    const std::uint32_t key = LayersKey(layers);
    for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row) {
        for (std::int64_t column = range.firstColumn; column <= range.lastColumn; ++column) {
            const PixelBox block = BlockPixels(column, row);
            // The block is compared after BlockPixels has cut it to the image, so a box that ends
            // at the image edge (0 to 149 at a width of 150) still fully covers the trimmed block
            // 2.
            if (block.minX < box.minX || block.minY < box.minY || block.maxX > box.maxX ||
                block.maxY > box.maxY)
                continue; // only part of the block was decoded
            std::uint32_t& entry = entries[static_cast<std::size_t>(row * columns + column)];
            // Taking the max means a later decode with fewer layers never lowers a block's entry.
            entry = std::max(entry, key);
        }
    }
}

void LoadedBlockMap::ForEachMissingPart(const PixelBox& box, int layers,
                                        const std::function<void(const PixelBox&)>& visit) const {
    // An empty box produces no calls, even when there is no map.
    if (box.IsEmpty())
        return;
    if (!entries) {
        visit(box);
        return;
    }
    const BlockRange range = RangeOf(box);
    const std::uint32_t key = LayersKey(layers);
    for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row) {
        std::int64_t column = range.firstColumn;
        while (column <= range.lastColumn) {
            if (!Missing(column, row, key)) {
                ++column;
                continue;
            }
            const std::int64_t start = column;
            while (column <= range.lastColumn && Missing(column, row, key))
                ++column;
            PixelBox part;
            // Each part is clipped to the box, not to the image. For example, with the box's x
            // from 70 to 200 and columns 1 to 2 missing, the part's x runs from max(70, 64) = 70
            // to min(200, 191) = 191.
            part.minX = std::max(box.minX, start * BlockSide);
            part.maxX = std::min(box.maxX, column * BlockSide - 1);
            part.minY = std::max(box.minY, row * BlockSide);
            part.maxY = std::min(box.maxY, (row + 1) * BlockSide - 1);
            visit(part);
        }
    }
}

} // namespace QVTImaging
