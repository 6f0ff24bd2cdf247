// LoadedBlockMap: what the JPEG 2000 loader's whole-image buffer holds, one entry per 64 by 64
// pixel block of the image: the number of quality layers the buffer holds there, 0 when the
// block was never decoded. Layer counts are compared unsigned, and a count of 0 or less ("all
// layers") is stored as the largest value, so it satisfies every request.
//
// Block (c, r) covers the pixels 64c to 64c + 63 and 64r to 64r + 63, cut to the image.
// Pixel boxes are inclusive on both corners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace QVTImaging {

// A box of whole pixels, both corners inclusive.
struct PixelBox {
    std::int64_t minX = 0;
    std::int64_t minY = 0;
    std::int64_t maxX = -1;
    std::int64_t maxY = -1;

    bool IsEmpty() const { return minX > maxX || minY > maxY; }
    std::int64_t Width() const { return maxX - minX + 1; }
    std::int64_t Height() const { return maxY - minY + 1; }
    bool operator==(const PixelBox& other) const = default;
};

class LoadedBlockMap {
public:
    static constexpr std::int64_t BlockSide = 64;

    // The stored form of a requested layer count: 0 or less (all layers) is the largest value.
    static std::uint32_t LayersKey(int layers);
    // The box widened to the block grid: minimum corner down, maximum corner up to the last
    // pixel of its block.
    static PixelBox AlignToBlocks(const PixelBox& box);

    LoadedBlockMap() = default;
    // Maps are copied with CopyFrom, which can report a lack of memory.
    LoadedBlockMap(const LoadedBlockMap&) = delete;
    LoadedBlockMap& operator=(const LoadedBlockMap&) = delete;

    // A map of (width + 63) / 64 by (height + 63) / 64 blocks, every entry 0. False (and no
    // map) when the size is 0 or memory is short.
    bool Create(std::uint32_t imageWidth, std::uint32_t imageHeight);
    void Clear();
    // Becomes a copy of the other map with entries of its own; false (and no map) when memory
    // is short.
    bool CopyFrom(const LoadedBlockMap& other);
    bool IsEmpty() const { return !entries; }
    std::uint32_t Columns() const { return columns; }
    std::uint32_t Rows() const { return rows; }
    // The entry of a block; 0 outside the map.
    std::uint32_t At(std::uint32_t column, std::uint32_t row) const;
    // Every entry becomes the layer count (after a decode of the whole image).
    void SetAll(int layers);

    // Every block the box meets holds at least the layers. False without a map.
    bool IsRegionLoaded(const PixelBox& box, int layers) const;
    // The box of blocks to decode for the box at the layers, or an empty box when nothing is
    // missing: in each block row the first run of missing blocks; the box starts at the
    // smallest run start, is as wide as the longest run, and runs from the first row with a
    // run to the last row of the box. Cut to the image. Without a map every block is missing.
    PixelBox FindMissingRegion(const PixelBox& box, int layers) const;
    // Raises the entries of the blocks that the box covers entirely (within the image) to the
    // layers; blocks it covers in part keep their entries.
    void MarkBlocksLoaded(const PixelBox& box, int layers);
    // Calls visit with each part of the box that lies in blocks missing at the layers, one
    // call per run of missing blocks in a block row. Without a map the whole box is one part.
    void ForEachMissingPart(const PixelBox& box, int layers,
                            const std::function<void(const PixelBox&)>& visit) const;

private:
    struct BlockRange {
        std::int64_t firstColumn = 0;
        std::int64_t lastColumn = -1;
        std::int64_t firstRow = 0;
        std::int64_t lastRow = -1;
        bool IsEmpty() const { return firstColumn > lastColumn || firstRow > lastRow; }
    };

    // The blocks the box meets, cut to the map.
    BlockRange RangeOf(const PixelBox& box) const;
    PixelBox BlockPixels(std::int64_t column, std::int64_t row) const;
    bool Missing(std::int64_t column, std::int64_t row, std::uint32_t key) const;

    std::shared_ptr<std::uint32_t[]> entries;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t imageWidth = 0;
    std::uint32_t imageHeight = 0;
};

} // namespace QVTImaging
