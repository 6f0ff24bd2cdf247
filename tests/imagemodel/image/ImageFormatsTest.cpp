/*
 * Checks ImageFormatToLoaderType and ImageFormatToStoredFormat against one table of format codes,
 * including unknown codes and the largest 32-bit value.
 */
#include "imagemodel/image/ImageFormats.h"

#include <gtest/gtest.h>

using namespace QVTImaging;

TEST(ImageFormatsTest, FormatCodesMapToLoaderTypesAndStoredCodes) {
    const struct {
        std::uint32_t format;
        ImageTypes loaderType;
        std::uint32_t stored;
    } rows[] = {
        {0, ImageTypeNone, 0}, {1, ImageTypeTIFF, 1},      {2, ImageTypeNone, 2},
        {3, ImageTypeJPEG, 3}, {4, ImageTypeNone, 4},      {5, ImageTypeNone, 5},
        {6, ImageTypeBMP, 6},  {7, ImageTypeNone, 7},      {8, ImageTypeJPEG2000, 8},
        {9, ImageTypeNone, 0}, {10, ImageTypeJPEG2000, 8}, {0xFFFFFFFF, ImageTypeNone, 0},
    };
    // The table shows that 10 loads as JPEG2000 but is stored as 8, and that 9 and 0xFFFFFFFF map
    // to no loader and store as 0.
    for (const auto& row : rows) {
        EXPECT_EQ(ImageFormatToLoaderType(row.format), row.loaderType) << row.format;
        EXPECT_EQ(ImageFormatToStoredFormat(row.format), row.stored) << row.format;
    }
}
