#include "imaging/core/DibConversion.h"
#include "imaging/core/ImagingMessages.h"

#include <gtest/gtest.h>

#include <cstring>

using QVTImaging::PixelBuffer;

namespace {

std::shared_ptr<BITMAPINFO> Header(LONG width, LONG height, WORD bitCount, DWORD compression = 0) {
    auto info = std::make_shared<BITMAPINFO>();
    info->bmiHeader = BITMAPINFOHEADER{40, width, height, 1, bitCount, compression, 0, 0, 0, 0, 0};
    return info;
}

PixelBuffer Bytes(std::initializer_list<BYTE> bytes) {
    PixelBuffer buffer = PixelBuffer::Allocate(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    return buffer;
}

TEST(ConvertDibTo24Bit, LeavesDeepBitmapsAlone) {
    auto header = Header(1, 1, 32);
    PixelBuffer bits = Bytes({1, 2, 3, 4});
    const BYTE* before = bits.get();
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
    PixelBuffer bits = Bytes({1, 200, 0, 0, 200, 1, 1, 0});
    ASSERT_TRUE(QVTImaging::ConvertDibTo24Bit(header, bits, palette).IsSuccess());
    EXPECT_EQ(header->bmiHeader.biBitCount, 24);
    EXPECT_EQ(header->bmiHeader.biSizeImage, 24u);
    EXPECT_EQ(header->bmiHeader.biClrUsed, 0u);
    ASSERT_EQ(bits.size(), 24u);
    const BYTE expected[24] = {10,  20,  30, 200, 100, 50, 0,  0,  0,  0, 0, 0,
                               200, 100, 50, 10,  20,  30, 10, 20, 30, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bits.get(), expected, 24), 0);
}

TEST(ConvertDibTo24Bit, Widens555WordsToFullRange) {
    auto header = Header(3, 1, 16);
    // Pure red, pure green at half strength (16 of 31), pure blue.
    PixelBuffer bits = Bytes({0x00, 0x7C, 0x00, 0x02, 0x1F, 0x00, 0, 0});
    ASSERT_TRUE(QVTImaging::ConvertDibTo24Bit(header, bits, nullptr).IsSuccess());
    const BYTE expected[12] = {0, 0, 255, 0, 132, 0, 255, 0, 0, 0, 0, 0};
    ASSERT_EQ(bits.size(), 12u);
    EXPECT_EQ(std::memcmp(bits.get(), expected, 12), 0);
}

TEST(ConvertDibTo24Bit, RefusesUnusableInput) {
    PixelBuffer bits = Bytes({0, 0, 0, 0});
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
    EXPECT_EQ(header->bmiHeader.biSizeImage, 8u);
    EXPECT_EQ(QVTImaging::ConvertDibTo24Bit(Header(1, 1, 4), bits, nullptr).Code(),
              QVTImaging::ExceptionCaught);
}

TEST(GetChannelMasks, FollowsBitCountAndCompression) {
    auto bitfields = Header(1, 1, 16, BI_BITFIELDS);
    bitfields->bmiColors[0] = RGBQUAD{0x03, 0x1C, 0xE0, 0};
    struct Case {
        std::shared_ptr<BITMAPINFO> header;
        QVTImaging::ChannelMasks expected;
    } cases[] = {
        {Header(1, 1, 8), {0xFF, 0xFF, 0xFF, 0, 0, 0}},
        {Header(1, 1, 24, 7), {0xFF, 0xFF, 0xFF, 0, 0, 0}},
        {Header(1, 1, 16), {0x7C00, 0x03E0, 0x001F, 10, 5, 0}},
        {bitfields, {0xE0, 0x1C, 0x03, 5, 2, 0}},
        {Header(1, 1, 32), {0xFF, 0xFF, 0xFF, 0, 0, 0}},
        {Header(1, 1, 32, BI_BITFIELDS), {0, 0, 0, 32, 32, 32}},
        {Header(1, 1, 4), {}},
        {Header(1, 1, 12), {}},
        {Header(1, 1, 48), {}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        QVTImaging::ChannelMasks masks{1, 1, 1, 1, 1, 1};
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
    EXPECT_EQ(QVTImaging::LowestSetBit(0), 32);
    EXPECT_EQ(QVTImaging::LowestSetBit(1), 0);
    EXPECT_EQ(QVTImaging::LowestSetBit(0x0C), 2);
    EXPECT_EQ(QVTImaging::LowestSetBit(0x80000000u), 31);
}

TEST(BitmapFromHbitmap, ReadsAGdiBitmapAs24BitRows) {
    // Top row: red, green; bottom row: blue, white (4 bytes each: blue, green, red, unused).
    const BYTE pixels[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    HBITMAP handle = CreateBitmap(2, 2, 1, 32, pixels);
    ASSERT_NE(handle, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    QVTImaging::ImageBitmap target;
    ASSERT_TRUE(QVTImaging::BitmapFromHbitmap(dc, handle, target).IsSuccess());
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
    for (HBITMAP handle : {static_cast<HBITMAP>(nullptr), reinterpret_cast<HBITMAP>(dc), deleted})
        EXPECT_EQ(QVTImaging::BitmapFromHbitmap(dc, handle, target).Code(),
                  QVTImaging::InvalidParameter);
    EXPECT_EQ(target.Bits(), nullptr);
    DeleteDC(dc);
}

} // namespace
