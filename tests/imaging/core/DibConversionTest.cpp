/*
 * Tests the DIB conversion helpers. These widen 8-bit palette and 16-bit pixel data to 24-bit
 * rows, read the channel masks and shifts a header implies, and copy a GDI bitmap into an
 * ImageBitmap. Header and Bytes build the BITMAPINFO and pixel buffer each conversion receives.
 * ConvertDibTo24Bit updates both the header fields and the buffer, so the tests check each. Pixel
 * bytes follow the order blue, green, red, and every row is padded to a multiple of four bytes.
 */
#include "imaging/core/DibConversion.h"
#include "imaging/core/ImagingMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using QVTImaging::PixelBuffer;

namespace {

// A 40-byte info header with one plane and every size and colour count zero, so the conversion
// must work the sizes out itself.
std::shared_ptr<BITMAPINFO> Header(LONG width, LONG height, WORD bitCount, DWORD compression = 0) {
    auto info = std::make_shared<BITMAPINFO>();
    info->bmiHeader = BITMAPINFOHEADER{40, width, height, 1, bitCount, compression, 0, 0, 0, 0, 0};
    return info;
}

// Copies the listed bytes into a new buffer of exactly that size.
PixelBuffer Bytes(std::initializer_list<BYTE> bytes) {
    PixelBuffer buffer = PixelBuffer::Allocate(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return buffer;
}

TEST(ConvertDibTo24Bit, LeavesDeepBitmapsAlone) {
    auto header = Header(1, 1, 32);
    PixelBuffer bits = Bytes({1, 2, 3, 4});
    const BYTE* before = bits.get();
    // 32-bit data is already deep enough: the call succeeds and changes neither the buffer nor the
    // bit count.
    ASSERT_TRUE(QVTImaging::ConvertDibTo24Bit(header, bits, nullptr).IsSuccess());
    EXPECT_EQ(bits.get(), before);
    EXPECT_EQ(header->bmiHeader.biBitCount, 32);
}

TEST(ConvertDibTo24Bit, WidensPaletteIndices) {
    auto header = Header(3, 2, 8);
    header->bmiHeader.biClrUsed = 256;
    RGBQUAD palette[256] = {};
    palette[1] = RGBQUAD{10, 20, 30, 0};
    palette[200] = RGBQUAD{200, 100, 50, 0};
    // Each row holds three indices plus one pad byte: the first row is 1, 200, 0 and the second
    // 200, 1, 1.
    PixelBuffer bits = Bytes({1, 200, 0, 0, 200, 1, 1, 0});
    ASSERT_TRUE(QVTImaging::ConvertDibTo24Bit(header, bits, palette).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biBitCount, 24);
    // Each 24-bit row is 9 bytes padded to 12, so two rows take 24 bytes. The palette count is
    // cleared because the result needs no palette.
    EXPECT_EQ(header->bmiHeader.biSizeImage, 24u);
    EXPECT_EQ(header->bmiHeader.biClrUsed, 0u);
    ASSERT_EQ(bits.size(), 24u);
    // Palette entries are copied in their own byte order, and index 0 gives the all-zero entry.
    const BYTE expected[24] = {10,  20,  30, 200, 100, 50, 0,  0,  0,  0, 0, 0,
                               200, 100, 50, 10,  20,  30, 10, 20, 30, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bits.get(), expected, 24), 0);
}

TEST(ConvertDibTo24Bit, Widens555WordsToFullRange) {
    auto header = Header(3, 1, 16);
    // Pure red, pure green at half strength (16 of 31), pure blue.
    PixelBuffer bits = Bytes({0x00, 0x7C, 0x00, 0x02, 0x1F, 0x00, 0, 0});
    ASSERT_TRUE(QVTImaging::ConvertDibTo24Bit(header, bits, nullptr).IsSuccess());
    // Each 5-bit channel is stretched to the range 0 to 255: 31 becomes 255 and 16 becomes 132.
    // The 6-byte input row becomes 9 bytes plus 3 of padding.
    const BYTE expected[12] = {0, 0, 255, 0, 132, 0, 255, 0, 0, 0, 0, 0};
    ASSERT_EQ(bits.size(), 12u);
    EXPECT_EQ(std::memcmp(bits.get(), expected, 12), 0);
}

// A colour table whose first three 32-bit words are the red, green and blue masks.
std::vector<RGBQUAD> MaskTable(DWORD red, DWORD green, DWORD blue) {
    // Three DWORDs overlay the first three RGBQUAD entries, so the masks occupy the table's first
    // 12 bytes.
    std::vector<RGBQUAD> table(256);
    const DWORD masks[3] = {red, green, blue};
    std::memcpy(table.data(), masks, sizeof masks);
    return table;
}

TEST(ConvertDibTo24Bit, WidensBitFieldWordsThroughTheMasksOfTheColourTable) {
    const struct {
        const char* name;
        DWORD masks[3];
        BYTE pixels[8]; // red, green, blue, white
    } cases[] = {
        {"5-6-5", {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}},
        {"5-5-5", {0x7C00, 0x03E0, 0x001F}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto header = Header(4, 1, 16, BI_BITFIELDS);
        std::vector<RGBQUAD> table = MaskTable(c.masks[0], c.masks[1], c.masks[2]);
        // The header's single colour entry gets only the first mask; all three reach the
        // conversion through the table pointer.
        header->bmiColors[0] = table[0];
        PixelBuffer bits = PixelBuffer::Allocate(8);
        std::memcpy(bits.get(), c.pixels, 8);
        ASSERT_TRUE(QVTImaging::ConvertDibTo24Bit(header, bits, table.data()).IsSuccess());
        EXPECT_EQ(header->bmiHeader.biBitCount, 24);
        // Both layouts give the same four colours, since 0xFFFF in 5-6-5 and 0x7FFF in 5-5-5 are
        // both white.
        const BYTE expected[12] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
        ASSERT_EQ(bits.size(), 12u);
        EXPECT_EQ(std::vector<BYTE>(bits.get(), bits.get() + 12),
                  std::vector<BYTE>(expected, expected + 12));
    }
}

TEST(ConvertDibTo24Bit, BitFieldDataWithoutItsColourTableIsRefused) {
    auto header = Header(1, 1, 16, BI_BITFIELDS);
    PixelBuffer bits = Bytes({0x00, 0xF8, 0, 0});
    const BYTE* before = bits.get();
    // Without a table the masks are unknown, and the call fails before touching the buffer or the
    // header.
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(header, bits, nullptr).Code(),
              QVTImaging::InvalidParameter);
    EXPECT_EQ(bits.get(), before);
    EXPECT_EQ(header->bmiHeader.biBitCount, 16);
}

TEST(ConvertDibTo24Bit, RefusesUnusableInput) {
    PixelBuffer bits = Bytes({0, 0, 0, 0});
    // Refused in turn: no header, an empty buffer, 8-bit data without a palette, and a negative
    // (top-down) height.
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(nullptr, bits, nullptr).Code(),
              QVTImaging::InvalidParameter);
    PixelBuffer none;
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(Header(1, 1, 8), none, nullptr).Code(),
              QVTImaging::InvalidParameter);
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(Header(1, 1, 8), bits, nullptr).Code(),
              QVTImaging::InvalidParameter);
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(Header(1, -1, 16), bits, nullptr).Code(),
              QVTImaging::InvalidParameter);
    // Two rows of 4 bytes do not fit in 4 bytes; the header learns the size all the same.
    auto header = Header(2, 2, 16);
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(header, bits, nullptr).Code(),
              QVTImaging::InvalidParameter);
    // The size, 2 rows of 4 bytes, is stored in the header before the buffer check fails.
    EXPECT_EQ(header->bmiHeader.biSizeImage, 8u);
    // 4-bit data ends as ExceptionCaught rather than InvalidParameter.
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(Header(1, 1, 4), bits, nullptr).Code(),
              QVTImaging::ExceptionCaught);
}

TEST(GetChannelMasks, FollowsBitCountAndCompression) {
    const std::vector<RGBQUAD> table = MaskTable(0xF800, 0x07E0, 0x001F);
    // 8-bit and 24-bit headers give full byte masks whatever their compression value, and plain
    // 16-bit gives 5-5-5 masks even with a table. Bit fields take their masks from the table and
    // their shifts from the lowest set bits. 4, 12 and 48 bits and a null header clear everything.
    struct Case {
        std::shared_ptr<BITMAPINFO> header;
        const RGBQUAD* colourTable;
        QVTImaging::ChannelMasks expected;
    } cases[] = {
        {Header(1, 1, 8), nullptr, {0xFF, 0xFF, 0xFF, 0, 0, 0}},
        {Header(1, 1, 24, 7), nullptr, {0xFF, 0xFF, 0xFF, 0, 0, 0}},
        {Header(1, 1, 16), nullptr, {0x7C00, 0x03E0, 0x001F, 10, 5, 0}},
        {Header(1, 1, 16), table.data(), {0x7C00, 0x03E0, 0x001F, 10, 5, 0}},
        // Bit fields: three 32-bit words of the colour table, unknown without it.
        {Header(1, 1, 16, BI_BITFIELDS), table.data(), {0xF800, 0x07E0, 0x001F, 11, 5, 0}},
        {Header(1, 1, 16, BI_BITFIELDS), nullptr, {0, 0, 0, 32, 32, 32}},
        {Header(1, 1, 32, BI_BITFIELDS), table.data(), {0xF800, 0x07E0, 0x001F, 11, 5, 0}},
        {Header(1, 1, 32), nullptr, {0xFF, 0xFF, 0xFF, 0, 0, 0}},
        {Header(1, 1, 32, BI_BITFIELDS), nullptr, {0, 0, 0, 32, 32, 32}},
        {Header(1, 1, 4), nullptr, {}},
        {Header(1, 1, 12), nullptr, {}},
        {Header(1, 1, 48), nullptr, {}},
        {nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        // Every field starts at 1, so each expected zero shows that the call wrote it.
        QVTImaging::ChannelMasks masks{1, 1, 1, 1, 1, 1};
        if (c.colourTable)
            QVTImaging::GetChannelMasks(c.header.get(), c.colourTable, masks);
        else
            QVTImaging::GetChannelMasks(c.header.get(), masks);
        EXPECT_EQ(masks.red, c.expected.red);
        EXPECT_EQ(masks.green, c.expected.green);
        EXPECT_EQ(masks.blue, c.expected.blue);
        EXPECT_EQ(masks.redShift, c.expected.redShift);
        EXPECT_EQ(masks.greenShift, c.expected.greenShift);
        EXPECT_EQ(masks.blueShift, c.expected.blueShift);
    }
}

TEST(LowestSetBit, CountsTrailingZeros) {
    // Zero has no set bit and gives 32, which is why bit-field masks without a table report shifts
    // of 32.
    EXPECT_EQ(QVTImaging::LowestSetBit(0), 32);
    EXPECT_EQ(QVTImaging::LowestSetBit(1), 0);
    EXPECT_EQ(QVTImaging::LowestSetBit(0x0C), 2);
    EXPECT_EQ(QVTImaging::LowestSetBit(0x80000000u), 31);
}

TEST(BitmapFromHbitmap, ReadsAGdiBitmapAs24BitRows) {
    // Top row: red, green; bottom row: blue, white (4 bytes each: blue, green, red, unused).
    const BYTE pixels[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    // CreateBitmap takes the top row first, and the fourth byte of each 32-bit pixel is unused.
    HBITMAP handle = CreateBitmap(2, 2, 1, 32, pixels);
    ASSERT_NE(handle, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    QVTImaging::ImageBitmap target;
    ASSERT_TRUE(QVTImaging::BitmapFromHbitmap(dc, handle, target).IsSuccess());
    // The result is 24-bit whatever the source depth, and its row 0 is the top row. Top-right is
    // therefore green and bottom-left blue, in blue, green, red order.
    EXPECT_EQ(target.BitCount(), 24);
    EXPECT_EQ(target.Width(), 2);
    const BYTE* topRight = target.PixelAddress(0, 1);
    const BYTE* bottomLeft = target.PixelAddress(1, 0);
    EXPECT_EQ(std::vector<BYTE>(topRight, topRight + 3), (std::vector<BYTE>{0, 255, 0}));
    EXPECT_EQ(std::vector<BYTE>(bottomLeft, bottomLeft + 3), (std::vector<BYTE>{255, 0, 0}));
    DeleteObject(handle);
    DeleteDC(dc);
}

TEST(BitmapFromHbitmap, RefusesHandlesThatAreNotBitmaps) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP deleted = CreateBitmap(1, 1, 1, 32, nullptr);
    DeleteObject(deleted);
    QVTImaging::ImageBitmap target;
    // A null handle, a device-context handle cast to a bitmap, and an already deleted bitmap are
    // all refused.
    for (HBITMAP handle : {static_cast<HBITMAP>(nullptr), reinterpret_cast<HBITMAP>(dc), deleted})
        EXPECT_EQ(QVTImaging::BitmapFromHbitmap(dc, handle, target).Code(),
                  QVTImaging::InvalidParameter);
    // Refused calls leave the target without pixel memory.
    EXPECT_EQ(target.Bits(), nullptr);
    DeleteDC(dc);
}

} // namespace
