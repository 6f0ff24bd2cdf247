/*
 * Tests the header builder and ImageBitmap, a DIB holder whose header, stride and pixel buffer are
 * set by Create, CreateForWriting, CreateRaw, AllocateRaw, the Attach calls, Assign and Reset.
 * Rows are padded to four bytes, so stride and biSizeImage follow from width, bit count and
 * height, and the tests pin those numbers. Pixels are stored bottom-up, while PixelAddress counts
 * rows from the top and returns null outside the image or the buffer. Attach and Assign share a
 * PixelBuffer instead of copying it, and the failing calls shown leave the earlier state in place.
 */
#include "imaging/core/ImageBitmap.h"
#include "imaging/core/ImagingMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using QVTImaging::ImageBitmap;
using QVTImaging::PixelBuffer;

namespace {

// True when every one of the first count bytes equals value, and also true for a count of zero.
bool AllBytesAre(const BYTE* bytes, std::size_t count, BYTE value) {
    return std::all_of(bytes, bytes + count, [value](BYTE b) { return b == value; });
}

// Allocates size bytes and sets each of them to value, so tests can tell the caller's bytes from
// freshly created white pixels.
PixelBuffer FilledBuffer(std::uint32_t size, BYTE value) {
    PixelBuffer buffer = PixelBuffer::Allocate(size);
    std::memset(buffer.get(), value, size);
    return buffer;
}

TEST(MakeBitmapHeader, SizesTheRowsWhicheverWayTheyRun) {
    struct Case {
        std::uint32_t width;
        std::int32_t height;
        WORD bitCount;
        DWORD compression;
        DWORD sizeImage;
    };
    // Each sizeImage is the padded row length times the magnitude of height, so a negative
    // top-down height gives the same size as a positive one.
    const Case cases[] = {
        {5, 3, 24, BI_RGB, 48},            // 15-byte rows padded to 16
        {5, -3, 24, BI_RGB, 48},           // top-down: the same rows
        {3, 2, 32, 3, 24},                 // the compression is kept
        {9, 2, 1, BI_RGB, 8},              // 2-byte rows padded to 4
        {0x10000, 0x10000, 32, BI_RGB, 0}, // 2^34 bytes, kept to 32 bits
    };
    // SCOPED_TRACE tags every failure inside the loop with the case's dimensions, because one loop
    // covers all the rows of the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bitCount);
        const BITMAPINFOHEADER header =
            QVTImaging::MakeBitmapHeader(c.width, c.height, c.bitCount, c.compression);
        // A BITMAPINFOHEADER is 40 bytes, and the builder sets no resolution or palette counts, so
        // those fields must stay zero.
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, static_cast<LONG>(c.width));
        EXPECT_EQ(header.biHeight, c.height);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, c.bitCount);
        EXPECT_EQ(header.biCompression, c.compression);
        // For the last case a row is 0x10000 times 4 bytes, and 2^16 rows give 2^34, which wraps
        // to 0 in the 32-bit field.
        EXPECT_EQ(header.biSizeImage, c.sizeImage);
        EXPECT_EQ(header.biXPelsPerMeter, 0);
        EXPECT_EQ(header.biYPelsPerMeter, 0);
        EXPECT_EQ(header.biClrUsed, 0u);
        EXPECT_EQ(header.biClrImportant, 0u);
    }
}

TEST(ImageBitmap, NewBitmapIsEmptyAndZeroed) {
    ImageBitmap bitmap;
    EXPECT_EQ(bitmap.Bits(), nullptr);
    EXPECT_EQ(bitmap.Stride(), 0u);
    // 44 bytes is sizeof(BITMAPINFO): the 40-byte header plus its single RGBQUAD, so the whole
    // structure, colour slot included, starts zeroed.
    EXPECT_TRUE(AllBytesAre(reinterpret_cast<const BYTE*>(&bitmap.Info()), 44, 0));
    EXPECT_FALSE(bitmap.IsRawBuffer());
    EXPECT_EQ(bitmap.RawLength(), 0u);
}

TEST(ImageBitmap, CreateMakesWhiteBitmapsOf24And32Bits) {
    ImageBitmap bitmap;
    // Flag 1 selects 24 bits, so 10 pixels take 30 bytes, padded to a 32-byte stride; 3 rows give
    // 96 bytes, all set to white.
    ASSERT_TRUE(bitmap.Create(10, 3, 1).IsSuccess());
    EXPECT_EQ(bitmap.Stride(), 32u);
    EXPECT_EQ(bitmap.Header().biSizeImage, 96u);
    EXPECT_EQ(bitmap.Header().biSize, 40u);
    EXPECT_EQ(bitmap.Header().biPlanes, 1);
    EXPECT_EQ(bitmap.BitCount(), 24);
    EXPECT_EQ(bitmap.Header().biCompression, BI_RGB);
    EXPECT_EQ(bitmap.GetPixelDataSize(), 96u);
    EXPECT_TRUE(AllBytesAre(bitmap.Bits(), 96, 0xFF));

    // With 32 bits, 10 pixels take exactly 40 bytes and need no padding.
    ASSERT_TRUE(bitmap.Create(10, 3, 0).IsSuccess());
    EXPECT_EQ(bitmap.Stride(), 40u);
    EXPECT_EQ(bitmap.BitCount(), 32);
    EXPECT_EQ(bitmap.BytesPerPixel(), 4u);
    ASSERT_TRUE(bitmap.Create(10, 3, 7).IsSuccess()); // any flag but 1 selects 32 bits
    EXPECT_EQ(bitmap.BitCount(), 32);
}

TEST(ImageBitmap, CreateForWritingLeavesThePixelsAndWhitensTheRowPadding) {
    ImageBitmap bitmap;
    // Only each row's padding byte at offset 15 is set to white; the 15 pixel bytes before it are
    // left for the caller to write.
    ASSERT_TRUE(bitmap.CreateForWriting(5, 3, 1).IsSuccess()); // 15 bytes of pixels a row of 16
    EXPECT_EQ(bitmap.Stride(), 16u);
    EXPECT_EQ(bitmap.Header().biSizeImage, 48u);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(bitmap.Bits()[row * 16 + 15], 0xFF) << row;
    ImageBitmap same;
    ASSERT_TRUE(same.Create(5, 3, 1).IsSuccess());
    // Whitening the pixel bytes by hand must produce the same bytes and the same header that
    // Create makes, so the two calls differ only in who fills the pixels.
    for (std::uint32_t row = 0; row < 3; ++row)
        std::memset(bitmap.PixelSpan(row, 0, 5), 0xFF, 15);
    EXPECT_EQ(std::memcmp(bitmap.Bits(), same.Bits(), 48), 0);
    EXPECT_EQ(std::memcmp(&bitmap.Info(), &same.Info(), sizeof(BITMAPINFO)), 0);
    // 100000 by 100000 at 3 bytes a pixel is far past the cap, so it fails as OutOfMemory, as in
    // the Create test below.
    EXPECT_EQ(bitmap.CreateForWriting(100000, 100000, 1).Code(), QVTImaging::OutOfMemory);
}

TEST(ImageBitmap, CreateRefusesSizesPastTheCapBeforeAllocating) {
    ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 4, 1).IsSuccess());
    BYTE* before = bitmap.Bits();
    // Each pair exceeds the limit: a huge area, a width past 32 signed bits, that width with zero
    // height, and a height past the signed range.
    for (auto [width, height] : {std::pair{100000u, 100000u}, std::pair{0xFFFFFFFFu, 1u},
                                 std::pair{0x80000000u, 0u}, std::pair{1u, 0x80000000u}}) {
        ReturnStatusPoolPtr status = bitmap.Create(width, height, 1);
        EXPECT_EQ(status.Code(), QVTImaging::OutOfMemory) << width << " x " << height;
        // The old buffer and width survive each refusal, which shows the size check runs before
        // the existing bitmap is released or replaced.
        EXPECT_EQ(bitmap.Bits(), before);
        EXPECT_EQ(bitmap.Width(), 4);
    }
}

TEST(ImageBitmap, PixelAddressCountsRowsFromTheTop) {
    ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(5, 3, 1).IsSuccess());
    const std::uint32_t stride = bitmap.Stride();
    // In a bottom-up DIB the top row is stored last, so row 0 of three starts at 2 × stride.
    EXPECT_EQ(bitmap.PixelAddress(0, 0), bitmap.Bits() + 2 * stride);
    EXPECT_EQ(bitmap.PixelAddress(2, 0), bitmap.Bits());
    // Row 1 of 3 is stored at index 1, which is one stride in, and column 4 at 3 bytes a pixel
    // adds 12.
    EXPECT_EQ(bitmap.PixelAddress(1, 4), bitmap.Bits() + stride + 12);
    // Row 3, column 5 and column -1 all fall outside the 5 by 3 image, and a default bitmap has no
    // pixels at all, so each gives null.
    EXPECT_EQ(bitmap.PixelAddress(3, 0), nullptr);
    EXPECT_EQ(bitmap.PixelAddress(0, 5), nullptr);
    EXPECT_EQ(bitmap.PixelAddress(0, -1), nullptr);
    EXPECT_EQ(ImageBitmap().PixelAddress(0, 0), nullptr);
}

TEST(ImageBitmap, AttachSharesTheCallersBuffer) {
    PixelBuffer buffer = FilledBuffer(24, 0x11);
    ImageBitmap bitmap;
    // The third argument ends up in biCompression and flag 1 gives 24 bits: 3 pixels take 9 bytes,
    // padded to a 12-byte stride, and 2 rows give 24 bytes.
    ASSERT_TRUE(bitmap.AttachWithCompression(3, 2, 5, 1, buffer).IsSuccess());
    EXPECT_EQ(bitmap.Bits(), buffer.get());
    EXPECT_EQ(bitmap.Stride(), 12u);
    EXPECT_EQ(bitmap.Header().biCompression, 5u);
    EXPECT_EQ(bitmap.Header().biSizeImage, 24u);
    // A 2 by 3 image at 32 bits also needs 24 bytes, so the same buffer fits, and plain Attach
    // resets the compression to BI_RGB.
    ASSERT_TRUE(bitmap.Attach(2, 3, 0, buffer).IsSuccess());
    EXPECT_EQ(bitmap.BitCount(), 32);
    EXPECT_EQ(bitmap.Header().biCompression, BI_RGB);
    // The count of two is this test's handle plus the bitmap's, so the re-attach shares the buffer
    // and does not copy it.
    EXPECT_EQ(buffer.use_count(), 2);
}

TEST(ImageBitmap, AttachRefusesShortBuffersAndNegativeHeights) {
    PixelBuffer buffer = FilledBuffer(23, 0);
    ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(1, 1, 1).IsSuccess());
    // 23 bytes is one short of the 24 that 3 by 2 at 24 bits needs, and an empty PixelBuffer is
    // refused in the same way.
    EXPECT_EQ(bitmap.Attach(3, 2, 1, buffer).Code(), QVTImaging::InvalidParameter);
    EXPECT_EQ(bitmap.Attach(3, 2, 1, PixelBuffer()).Code(), QVTImaging::InvalidParameter);
    EXPECT_EQ(bitmap.Attach(3, -2, 1, FilledBuffer(24, 0)).Code(), QVTImaging::InvalidParameter);
    // The initializer follows the field order of BITMAPINFOHEADER, so this is 3 wide, -2 high, 1
    // plane, 24 bits, BI_RGB.
    BITMAPINFOHEADER header{40, 3, -2, 1, 24, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bitmap.AttachWithHeader(header, FilledBuffer(24, 0)).Code(),
              QVTImaging::InvalidParameter);
    EXPECT_EQ(bitmap.Width(), 1); // unchanged
}

TEST(ImageBitmap, AttachWithHeaderKeepsTheHeaderAndRecomputesTheSize) {
    // biSizeImage is given as 12345 on purpose; the bitmap replaces it with the 24 bytes it
    // computes, but keeps the other fields, such as the resolution.
    BITMAPINFOHEADER header{40, 3, 2, 1, 24, 0, 12345, 3780, 3780, 0, 0};
    PixelBuffer buffer = FilledBuffer(24, 0);
    ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.AttachWithHeader(header, buffer).IsSuccess());
    EXPECT_EQ(bitmap.Header().biSizeImage, 24u);
    EXPECT_EQ(bitmap.Header().biXPelsPerMeter, 3780);
    EXPECT_EQ(bitmap.Stride(), 12u);
    EXPECT_TRUE(bitmap.Buffer().SharesWith(buffer));
}

TEST(ImageBitmap, ResetFillsTheInfoWithFFAndAssignFromItEmpties) {
    ImageBitmap reset;
    ASSERT_TRUE(reset.Create(4, 4, 1).IsSuccess());
    // Reset drops the pixels and fills the header and colour slot with 0xFF bytes, so a reset
    // bitmap can be told apart from a new, zeroed one.
    reset.Reset();
    EXPECT_EQ(reset.Bits(), nullptr);
    std::shared_ptr<BITMAPINFO> info = reset.GetBitmapInfo();
    ASSERT_TRUE(info);
    EXPECT_TRUE(AllBytesAre(reinterpret_cast<const BYTE*>(info.get()), 44, 0xFF));

    ImageBitmap target;
    ASSERT_TRUE(target.Create(2, 2, 1).IsSuccess());
    // Assigning from a bitmap with no pixels empties the target and zeroes its info instead of
    // copying the source's 0xFF bytes.
    target.Assign(reset);
    EXPECT_EQ(target.Bits(), nullptr);
    EXPECT_EQ(target.Stride(), 0u);
    EXPECT_TRUE(AllBytesAre(reinterpret_cast<const BYTE*>(&target.Info()), 44, 0));
}

TEST(ImageBitmap, AssignSharesPixelsSoChangesShowThroughBoth) {
    ImageBitmap source;
    // 3 pixels at 4 bytes give a 12-byte stride with no padding, and 3 rows give 36 bytes.
    ASSERT_TRUE(source.Create(3, 3, 0).IsSuccess());
    ImageBitmap copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Bits(), source.Bits());
    EXPECT_EQ(copy.Stride(), 12u);
    EXPECT_EQ(copy.Header().biSizeImage, 36u);
    // Assign hands over the same pixel buffer, so a write through the source is seen through the
    // copy.
    source.PixelAddress(1, 1)[0] = 0x42;
    EXPECT_EQ(copy.PixelAddress(1, 1)[0], 0x42);

    QVTTypes::Thumbnail thumbnail;
    // A Thumbnail takes Assign from an ImageBitmap and shares its pixels in the same way.
    thumbnail.Assign(source);
    EXPECT_EQ(thumbnail.Bits(), source.Bits());
}

TEST(ImageBitmap, RawBufferReportsItsLengthAndBoundsPixels) {
    ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 4, 1).IsSuccess());
    // AllocateRaw swaps in a buffer of the given length but keeps the 4 by 4, 24-bit header and
    // its 12-byte stride.
    bitmap.AllocateRaw(20);
    EXPECT_TRUE(bitmap.IsRawBuffer());
    EXPECT_EQ(bitmap.GetPixelDataSize(), 20u);
    EXPECT_EQ(bitmap.Width(), 4); // header and stride stay
    EXPECT_EQ(bitmap.Stride(), 12u);
    // The bottom row fits in 20 bytes; the rows above it do not.
    EXPECT_NE(bitmap.PixelAddress(3, 3), nullptr);
    // Row 2 is stored at byte 12, and column 2 adds 6, so the pixel would end at byte 21, past the
    // 20-byte buffer.
    EXPECT_EQ(bitmap.PixelAddress(2, 2), nullptr);
}

// CreateRaw answers as Create then AllocateRaw; below the bitmap's pixel data, as Create.
TEST(ImageBitmap, CreateRawIsCreateWithARawBufferOrCreateAlone) {
    ImageBitmap raw;
    // 60 bytes is more than the 48 that a 4 by 4 24-bit image needs, so the buffer is raw and the
    // header matches plain Create.
    ASSERT_TRUE(raw.CreateRaw(4, 4, 1, 60).IsSuccess());
    EXPECT_TRUE(raw.IsRawBuffer());
    EXPECT_EQ(raw.GetPixelDataSize(), 60u);
    EXPECT_EQ(raw.Width(), 4);
    EXPECT_EQ(raw.Height(), 4);
    EXPECT_EQ(raw.Stride(), 12u);
    ImageBitmap created;
    ASSERT_TRUE(created.Create(4, 4, 1).IsSuccess());
    EXPECT_EQ(std::memcmp(&raw.Info(), &created.Info(), sizeof(BITMAPINFO)), 0);

    ImageBitmap small;
    // 47 falls below the 48 bytes of pixel data, so the request is ignored and a normal white
    // buffer is made.
    ASSERT_TRUE(small.CreateRaw(4, 4, 1, 47).IsSuccess());
    EXPECT_FALSE(small.IsRawBuffer());
    ASSERT_EQ(small.GetPixelDataSize(), 48u);
    EXPECT_EQ(small.Bits()[47], 0xFF); // white, as Create makes it
}

TEST(ImageBitmap, CreateAfterARawBufferSizesThePixelsByTheNewHeader) {
    ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(4, 4, 1).IsSuccess());
    bitmap.AllocateRaw(20);
    // 64 pixels at 3 bytes give a 192-byte stride, and 64 rows give 12288 bytes, sized by the new
    // header and not the earlier raw length.
    ASSERT_TRUE(bitmap.Create(64, 64, 1).IsSuccess());
    EXPECT_FALSE(bitmap.IsRawBuffer());
    EXPECT_EQ(bitmap.GetPixelDataSize(), 64u * 192u);
    ASSERT_NE(bitmap.PixelAddress(63, 63), nullptr);
    // Writing every byte the header promises would overrun the buffer if it were still the earlier
    // 20-byte raw one.
    std::memset(bitmap.Bits(), 0, bitmap.GetPixelDataSize()); // every byte is there
}

TEST(ImageBitmap, GetBitmapInfoIsACopy) {
    ImageBitmap bitmap;
    ASSERT_TRUE(bitmap.Create(3, 2, 1).IsSuccess());
    std::shared_ptr<BITMAPINFO> info = bitmap.GetBitmapInfo();
    ASSERT_TRUE(info);
    // The returned BITMAPINFO starts equal to the bitmap's, but a change to it does not reach the
    // bitmap.
    EXPECT_EQ(std::memcmp(info.get(), &bitmap.Info(), sizeof(BITMAPINFO)), 0);
    info->bmiHeader.biWidth = 99;
    EXPECT_EQ(bitmap.Width(), 3);
}

} // namespace
