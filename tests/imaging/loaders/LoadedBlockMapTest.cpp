/*
 * Checks a grid that keeps one unsigned count per 64-pixel block of an image. Create sizes the
 * grid. MarkBlocksLoaded raises the count of each block that a pixel box covers entirely.
 * IsRegionLoaded, FindMissingRegion and ForEachMissingPart then ask which blocks of a box hold at
 * least a wanted count. A wanted count of -1 is stored and compared as 0xFFFFFFFF, so it outranks
 * every other count.
 */
#include "imaging/loaders/LoadedBlockMap.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using QVTImaging::LoadedBlockMap;
using QVTImaging::PixelBox;

PixelBox Box(std::int64_t minX, std::int64_t minY, std::int64_t maxX, std::int64_t maxY) {
    PixelBox box;
    box.minX = minX;
    box.minY = minY;
    box.maxX = maxX;
    box.maxY = maxY;
    return box;
}

constexpr std::uint32_t kAll = 0xFFFFFFFFu;

TEST(LoadedBlockMap, SizeCountsPartialBlocks) {
    LoadedBlockMap map;
    ASSERT_TRUE(map.Create(1000, 600));
    // 1000 / 64 = 15.6 and 600 / 64 = 9.4 are rounded up to 16 and 10, so the partial last column
    // and row get blocks of their own; (15, 9) is that corner block, still empty.
    EXPECT_EQ(map.Columns(), 16u);
    EXPECT_EQ(map.Rows(), 10u);
    EXPECT_EQ(map.At(15, 9), 0u);
    // A failed Create leaves the map empty rather than keeping the earlier 16 by 10 grid.
    EXPECT_FALSE(map.Create(0, 10));
    EXPECT_TRUE(map.IsEmpty());
}

TEST(LoadedBlockMap, AlignToBlocksWidensToWholeBlocks) {
    EXPECT_EQ(LoadedBlockMap::AlignToBlocks(Box(0, 0, 299, 299)), Box(0, 0, 319, 319));
    // 600 lies in block 9 (576 to 639), 899 in block 14 ending at 959, and 64 in block 1 ending at
    // 127.
    EXPECT_EQ(LoadedBlockMap::AlignToBlocks(Box(600, 10, 899, 64)), Box(576, 0, 959, 127));
    // Negative coordinates round down: -70 lies in block -2, which starts at -128.
    EXPECT_EQ(LoadedBlockMap::AlignToBlocks(Box(-70, -1, 0, 0)), Box(-128, -64, 63, 63));
}

TEST(LoadedBlockMap, LayerCountsCompareUnsignedWithAllLayersLargest) {
    LoadedBlockMap map;
    ASSERT_TRUE(map.Create(128, 64));
    map.SetAll(1);
    EXPECT_TRUE(map.IsRegionLoaded(Box(0, 0, 127, 63), 1));
    EXPECT_FALSE(map.IsRegionLoaded(Box(0, 0, 127, 63), -1));
    EXPECT_FALSE(map.IsRegionLoaded(Box(0, 0, 127, 63), 0)); // 0 asks for all layers too
    map.MarkBlocksLoaded(Box(0, 0, 63, 63), -1);
    EXPECT_EQ(map.At(0, 0), kAll);
    EXPECT_TRUE(map.IsRegionLoaded(Box(0, 0, 63, 63), 7));
    // A lower count never lowers an entry.
    map.MarkBlocksLoaded(Box(0, 0, 127, 63), 1);
    EXPECT_EQ(map.At(0, 0), kAll);
}

TEST(LoadedBlockMap, TheBlockOfTheLastRowAndColumnCounts) {
    LoadedBlockMap map;
    ASSERT_TRUE(map.Create(200, 200));
    map.MarkBlocksLoaded(Box(0, 0, 63, 63), -1);
    // Pixel 64 lies in the second block.
    EXPECT_FALSE(map.IsRegionLoaded(Box(0, 0, 64, 10), -1));
    EXPECT_TRUE(map.IsRegionLoaded(Box(0, 0, 63, 10), -1));
    // The box touches blocks (0,0) to (1,1). Row 0 misses column 1 and row 1 misses columns 0 and
    // 1, so the widest run spans both columns, and the answer includes the loaded block (0,0).
    EXPECT_EQ(map.FindMissingRegion(Box(0, 0, 64, 64), -1), Box(0, 0, 127, 127));
}

TEST(LoadedBlockMap, FindMissingRegionTakesTheLongestRunFromTheFirstMissingRow) {
    LoadedBlockMap map;
    ASSERT_TRUE(map.Create(1000, 600));
    // Nothing decoded: the aligned box, cut to the image.
    EXPECT_EQ(map.FindMissingRegion(Box(0, 0, 299, 299), -1), Box(0, 0, 319, 319));
    // 900 and 500 widen down to 896 and 448, while the right and bottom edges, widened to 1023 and
    // 639, are cut to the image's last pixels 999 and 599.
    EXPECT_EQ(map.FindMissingRegion(Box(900, 500, 999, 599), -1), Box(896, 448, 999, 599));
    map.MarkBlocksLoaded(Box(0, 0, 319, 319), -1);
    EXPECT_TRUE(map.FindMissingRegion(Box(0, 0, 299, 299), -1).IsEmpty());
    EXPECT_EQ(map.FindMissingRegion(Box(600, 0, 899, 299), -1), Box(576, 0, 959, 319));
    // Row 0 misses columns 5 and 6, row 1 columns 3 to 6: start 3, width 4, rows 0 to 1.
    LoadedBlockMap runs;
    ASSERT_TRUE(runs.Create(1000, 600));
    runs.MarkBlocksLoaded(Box(0, 0, 319, 63), -1);
    runs.MarkBlocksLoaded(Box(0, 64, 191, 127), -1);
    EXPECT_EQ(runs.FindMissingRegion(Box(0, 0, 447, 127), -1), Box(192, 0, 447, 127));
    // Rows without a run above the first missing row are left out.
    EXPECT_EQ(runs.FindMissingRegion(Box(0, 0, 191, 191), -1), Box(0, 128, 191, 191));
}

TEST(LoadedBlockMap, OnlyBlocksCoveredEntirelyAreMarked) {
    LoadedBlockMap map;
    ASSERT_TRUE(map.Create(100, 100));
    map.MarkBlocksLoaded(Box(10, 0, 99, 99), -1);
    EXPECT_EQ(map.At(0, 0), 0u);
    // The last block ends at the image's edge.
    EXPECT_EQ(map.At(1, 1), kAll);
    // Block (0,0) rises from 0 to 2, and a box reaching outside the image covers every block.
    map.MarkBlocksLoaded(Box(-64, -64, 200, 200), 2);
    EXPECT_EQ(map.At(0, 0), 2u);
}

TEST(LoadedBlockMap, MissingPartsAreTheRunsOfMissingBlocksInTheBox) {
    LoadedBlockMap map;
    ASSERT_TRUE(map.Create(256, 64));
    map.MarkBlocksLoaded(Box(64, 0, 127, 63), -1);
    std::vector<PixelBox> parts;
    // Parts are cut to the box itself, not widened to blocks: column 0 gives 10 to 63, and the
    // missing columns 2 and 3 join into one part from 128 to 250.
    map.ForEachMissingPart(Box(10, 5, 250, 60), -1,
                           [&](const PixelBox& part) { parts.push_back(part); });
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], Box(10, 5, 63, 60));
    EXPECT_EQ(parts[1], Box(128, 5, 250, 60));
}

TEST(LoadedBlockMap, CopiesHaveEntriesOfTheirOwn) {
    LoadedBlockMap map;
    ASSERT_TRUE(map.Create(128, 128));
    LoadedBlockMap copy;
    ASSERT_TRUE(copy.CopyFrom(map));
    copy.SetAll(3);
    EXPECT_EQ(map.At(1, 1), 0u);
    EXPECT_EQ(copy.At(1, 1), 3u);
}

} // namespace
