/*
 * Tests for the numbered built-in logos and the helpers behind them. GetBuiltinLogo turns numbers
 * 1 to 5 into 24-bit grey bitmaps of rising size. Repeated calls, including calls from several
 * threads at once, hand back the same pixel buffer, and numbers outside 1 to 5 are rejected.
 * ScrambleLogoBytes undoes itself when applied twice, UnpackLogoBlob rejects blobs whose pixel
 * data is short, and SelectWatermarkLogo picks a logo by the space it has.
 */
#include "drawing/overlays/BuiltinLogos.h"
#include "drawing/canvas/DrawingMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace QVTDrawing;
using QVTImaging::ImageBitmap;

namespace {

struct LogoSize {
    LONG width;
    LONG height;
};
// Indexed by logo number minus one; every entry has a 3:2 width to height ratio.
constexpr LogoSize kSizes[] = {{48, 32}, {96, 64}, {150, 100}, {210, 140}, {300, 200}};

TEST(BuiltinLogos, EachLogoUnpacksToTwentyFourBitsOfRisingSize) {
    for (int number = 1; number <= 5; ++number) {
        ImageBitmap logo;
        ASSERT_TRUE(GetBuiltinLogo(number, logo).IsSuccess()) << number;
        EXPECT_EQ(logo.BitCount(), 24);
        EXPECT_EQ(logo.Width(), kSizes[number - 1].width);
        EXPECT_EQ(logo.Height(), kSizes[number - 1].height);
        // Neutral grey in the corner, a lighter and a darker side on the mark.
        const BYTE* corner = logo.PixelAddress(0, 0);
        // Only the blue byte is checked here; the loop below requires all three bytes to be equal,
        // so the corner is the grey 128.
        EXPECT_EQ(corner[0], 128);
        bool lighter = false, darker = false;
        for (LONG row = 0; row < logo.Height(); ++row)
            for (LONG column = 0; column < logo.Width(); ++column) {
                const BYTE* pixel = logo.PixelAddress(row, column);
                EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]);
                lighter = lighter || pixel[0] > 128;
                darker = darker || pixel[0] < 128;
            }
        EXPECT_TRUE(lighter && darker) << number;
    }
}

TEST(BuiltinLogos, LaterUsesShareTheUnpackedPixels) {
    ImageBitmap first, second;
    ASSERT_TRUE(GetBuiltinLogo(3, first).IsSuccess());
    ASSERT_TRUE(GetBuiltinLogo(3, second).IsSuccess());
    // Equal Bits pointers show that the second call reused the buffer unpacked by the first.
    EXPECT_EQ(first.Bits(), second.Bits());
}

TEST(BuiltinLogos, ThreadsAskingAtOnceShareOneUnpacking) {
    std::vector<ImageBitmap> logos(4);
    std::vector<std::thread> threads;
    for (ImageBitmap& logo : logos)
        threads.emplace_back([&logo] { EXPECT_TRUE(GetBuiltinLogo(2, logo).IsSuccess()); });
    for (std::thread& thread : threads)
        thread.join();
    for (const ImageBitmap& logo : logos)
        EXPECT_EQ(logo.Bits(), logos[0].Bits());
}

TEST(BuiltinLogos, UnknownNumberIsInvalid) {
    ImageBitmap logo;
    EXPECT_EQ(GetBuiltinLogo(0, logo).Code(), InvalidParameters);
    EXPECT_EQ(GetBuiltinLogo(6, logo).Code(), InvalidParameters);
}

TEST(BuiltinLogos, ScramblingTwiceGivesTheBytesBack) {
    std::vector<unsigned char> bytes(300);
    // The byte values wrap, which gives a varied pattern for the scramble to change.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> scrambled = bytes;
    ScrambleLogoBytes(scrambled);
    EXPECT_NE(scrambled, bytes);
    ScrambleLogoBytes(scrambled);
    EXPECT_EQ(scrambled, bytes);
}

// A scrambled blob of a 24-bit 2 x 2 bitmap, its pixel bytes cut to the given count.
std::vector<unsigned char> Blob24(std::size_t pixelBytes) {
    BITMAPINFOHEADER header = QVTImaging::MakeBitmapHeader(2, 2, 24);
    std::vector<unsigned char> bytes(sizeof header + pixelBytes, 0x80);
    std::memcpy(bytes.data(), &header, sizeof header);
    ScrambleLogoBytes(bytes);
    return bytes;
}

TEST(BuiltinLogos, RejectsShortBlobsAndBlobsWithoutPixels) {
    ImageBitmap out;
    const std::vector<unsigned char> tiny(43, 0);
    EXPECT_EQ(UnpackLogoBlob(tiny.data(), tiny.size(), out).Code(), OutOfMemory);
    // A 2 x 2 bitmap at 24 bits uses 6 pixel bytes per row, padded to 8, so it needs 16 pixel
    // bytes; 4 leaves the pixels incomplete.
    const std::vector<unsigned char> headerOnly = Blob24(4);
    EXPECT_TRUE(UnpackLogoBlob(headerOnly.data(), headerOnly.size(), out).Code() ==
                RequestNotCompleted);
    const std::vector<unsigned char> whole = Blob24(16);
    ASSERT_TRUE(UnpackLogoBlob(whole.data(), whole.size(), out).IsSuccess());
    EXPECT_EQ(out.Width(), 2);
}

TEST(SelectWatermarkLogo, TakesTheLargestLogoThatFitsStrictly) {
    struct Case {
        unsigned width, height;
        LONG expectedWidth;
    };
    // The fit is strict in both directions: 301 x 201 takes the 300 x 200 logo, but 300 x 201
    // falls to 210 because 300 is not less than 300. At 10 x 10, which fits no logo, the smallest
    // one, 48 wide, is still returned.
    const Case cases[] = {{1000, 700, 300}, {301, 201, 300}, {300, 201, 210}, {301, 200, 210},
                          {200, 200, 150},  {97, 65, 96},    {96, 64, 48},    {10, 10, 48}};
    for (const Case& c : cases) {
        ImageBitmap logo;
        ASSERT_TRUE(SelectWatermarkLogo(c.width, c.height, logo).IsSuccess());
        EXPECT_EQ(logo.Width(), c.expectedWidth) << c.width << " x " << c.height;
    }
}

} // namespace
