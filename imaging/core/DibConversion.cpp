/*
 * Widens 8-bit palette data and 16-bit DIB pixel data to 24-bit blue-green-red rows, works out the
 * per-channel masks and shifts of a DIB header, and reads a GDI bitmap into an ImageBitmap.
 * ConvertDibTo24Bit checks the header, buffer size and palette, gets the masks from
 * GetChannelMasks, fills a new 24-bit buffer row by row through WidenPaletteRow or WidenWordRow,
 * and then rewrites the header fields to match. WidenChannel and Channel scale a masked field of
 * any width to 0..255. BitmapFromHbitmap sizes the target with Create and lets GetDIBits fill its
 * bits through a copy of the target's header.
 */
#include "imaging/core/DibConversion.h"
#include "imaging/core/ImagingMessages.h"
#include "platform/kernel.h"

#include <bit>
#include <cstring>

namespace QVTImaging {
namespace {

// A channel value of the mask's width scaled to 0..255, rounded.
BYTE WidenChannel(std::uint32_t value, DWORD mask, int shift) {
    // maximum is the field's largest value: mask 0x03E0 with shift 5 gives 31 (5 bits), and a
    // value of 16 becomes (16*255 + 15) / 31 = 132. Fields of 8 bits or more keep their top 8 bits
    // instead. A shift of 32, which comes from an empty mask, gives 0 and avoids an undefined
    // shift.
    const std::uint32_t maximum = shift >= 32 ? 0 : mask >> shift;
    if (maximum == 0)
        return 0;
    const int width = std::bit_width(maximum);
    if (width >= 8)
        return static_cast<BYTE>(value >> (width - 8));
    return static_cast<BYTE>((value * 255 + maximum / 2) / maximum);
}

std::uint32_t Channel(std::uint32_t pixel, DWORD mask, int shift) {
    // The same guard applies: shifting a 32-bit value by 32 is undefined, so an empty mask gives
    // 0.
    return shift >= 32 ? 0 : (pixel & mask) >> shift;
}

// Each source byte indexes the palette, so 8-bit data needs 256 entries. Entries are written blue,
// green, red, the 24-bit DIB byte order.
void WidenPaletteRow(const BYTE* from, BYTE* to, LONG width, const RGBQUAD* palette) {
    for (LONG x = 0; x < width; ++x, to += 3) {
        const RGBQUAD& entry = palette[from[x]];
        to[0] = entry.rgbBlue;
        to[1] = entry.rgbGreen;
        to[2] = entry.rgbRed;
    }
}

void WidenWordRow(const BYTE* from, BYTE* to, LONG width, const ChannelMasks& masks) {
    for (LONG x = 0; x < width; ++x, to += 3, from += 2) {
        // 16-bit pixels are little-endian, low byte first.
        const std::uint32_t pixel = from[0] | (from[1] << 8);
        to[0] =
            WidenChannel(Channel(pixel, masks.blue, masks.blueShift), masks.blue, masks.blueShift);
        to[1] = WidenChannel(Channel(pixel, masks.green, masks.greenShift), masks.green,
                             masks.greenShift);
        to[2] = WidenChannel(Channel(pixel, masks.red, masks.redShift), masks.red, masks.redShift);
    }
}

} // namespace

int LowestSetBit(std::uint32_t value) {
    // countr_zero returns 32 for 0; the shift guards in WidenChannel and Channel depend on that.
    return std::countr_zero(value);
}

bool HasBitFields(const BITMAPINFO* header) {
    if (!header)
        return false;
    const WORD bitCount = header->bmiHeader.biBitCount;
    const DWORD compression = header->bmiHeader.biCompression;
    // 16-bit data with any compression other than BI_RGB counts as bit fields, while 32-bit data
    // needs exactly BI_BITFIELDS.
    return (bitCount == 16 && compression != BI_RGB) ||
           (bitCount == 32 && compression == BI_BITFIELDS);
}

void GetChannelMasks(const BITMAPINFO* header, ChannelMasks& masks) {
    GetChannelMasks(header, nullptr, masks);
}

void GetChannelMasks(const BITMAPINFO* header, const RGBQUAD* colourTable, ChannelMasks& masks) {
    // Masks are reset first, so any path that sets nothing, such as a null header or a 1- or 4-bit
    // count, leaves every mask and shift at 0.
    masks = ChannelMasks{};
    if (!header)
        return;
    const WORD bitCount = header->bmiHeader.biBitCount;
    if (HasBitFields(header)) {
        // Red, green and blue masks: three little-endian 32-bit words, not one entry.
        DWORD words[3] = {};
        // Without a colour table the words stay 0, so each mask is 0 and each shift 32, and
        // WidenChannel then gives 0 for every channel.
        if (colourTable)
            std::memcpy(words, colourTable, sizeof words);
        masks.red = words[0];
        masks.green = words[1];
        masks.blue = words[2];
        masks.redShift = LowestSetBit(masks.red);
        masks.greenShift = LowestSetBit(masks.green);
        masks.blueShift = LowestSetBit(masks.blue);
    } else if (bitCount == 8 || bitCount == 24 || bitCount == 32) {
        masks.red = masks.green = masks.blue = 0xFF;
    } else if (bitCount == 16) {
        // 16 bits without bit fields is 5-5-5: red in bits 10..14, green in bits 5..9, blue in
        // bits 0..4.
        masks = ChannelMasks{0x7C00, 0x03E0, 0x001F, 10, 5, 0};
    }
}

ReturnStatusPoolPtr ConvertDibTo24Bit(const std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits,
                                      const RGBQUAD* palette) {
    if (!header || !bits)
        return Failure(InvalidParameter);
    BITMAPINFOHEADER& info = header->bmiHeader;
    // This returns before any size or palette check, so 24- and 32-bit data passes through
    // untouched.
    if (info.biBitCount >= 24)
        return SuccessStatus();
    if (info.biWidth < 0 || info.biHeight < 0)
        return Failure(InvalidParameter);
    const auto width = static_cast<std::uint64_t>(info.biWidth);
    const auto height = static_cast<std::uint64_t>(info.biHeight);
    // Example: 8 bits at width 10 is 10 bytes, rounded up to 12; 16 bits at width 10 is 20 bytes,
    // already a multiple of 4.
    const std::uint64_t sourceStride = RowStride(info.biBitCount, width);
    const std::uint64_t sourceSize = sourceStride * height;
    // The source size must fit the DWORD field biSizeImage. It is written to the header before the
    // checks that follow, so a later failure returns with the field already set.
    if (sourceSize > 0xFFFFFFFFu)
        return Failure(InvalidParameter);
    info.biSizeImage = static_cast<DWORD>(sourceSize);
    if ((info.biBitCount == 8 || HasBitFields(header.get())) && !palette)
        return Failure(InvalidParameter);
    if (!bits.Covers(sourceSize))
        return Failure(InvalidParameter);
    // Only 8- and 16-bit data continues; the other counts below 24 fail with the ExceptionCaught
    // code.
    if (info.biBitCount != 8 && info.biBitCount != 16)
        return Failure(ExceptionCaught);

    ChannelMasks masks;
    GetChannelMasks(header.get(), palette, masks);
    const std::uint64_t stride = RowStride(24, width);
    // The new buffer is filled before the header changes, so if allocation fails the header and
    // bits keep their 8- or 16-bit form.
    PixelBuffer widened = PixelBuffer::Allocate(stride * height);
    if (!widened)
        return Failure(OutOfMemory);
    for (std::uint64_t row = 0; row < height; ++row) {
        const BYTE* from = bits.get() + row * sourceStride;
        BYTE* to = widened.get() + row * stride;
        // Each row's padding after width * 3 bytes is zeroed: at width 10 the 24-bit stride is 32,
        // so 2 bytes per row.
        std::memset(to + width * 3, 0, stride - width * 3);
        if (info.biBitCount == 8)
            WidenPaletteRow(from, to, info.biWidth, palette);
        else
            WidenWordRow(from, to, info.biWidth, masks);
    }
    // The header now describes the widened data; biClrUsed and biClrImportant are cleared because
    // 24-bit data has no palette.
    info.biBitCount = 24;
    info.biSizeImage = static_cast<DWORD>(stride * height);
    info.biClrUsed = 0;
    info.biClrImportant = 0;
    // bits takes over the widened buffer only after every step that can fail.
    bits = std::move(widened);
    return SuccessStatus();
}

ReturnStatusPoolPtr BitmapFromHbitmap(HDC deviceContext, HBITMAP bitmap, ImageBitmap& target) {
    // GetObjectType rejects a handle to any other kind of GDI object.
    if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP)
        return Failure(InvalidParameter);
    BITMAP description{};
    if (GetObjectW(bitmap, sizeof(description), &description) == 0)
        return Failure(ActionNotCompleted, GetLastError());
    if (description.bmWidth < 0 || description.bmHeight < 0)
        return Failure(InvalidParameter);
    // Depth flag 1 makes the target 24-bit, and the positive height Create uses marks it
    // bottom-up, the row order GetDIBits then writes.
    ReturnStatusPoolPtr status = target.Create(static_cast<std::uint32_t>(description.bmWidth),
                                               static_cast<std::uint32_t>(description.bmHeight), 1);
    if (!status.IsSuccess())
        return status;
    // GetDIBits takes the format and size from this header copy and writes straight into
    // target.Bits(), one scan line per row of the target.
    std::shared_ptr<BITMAPINFO> info = target.GetBitmapInfo();
    if (!info)
        return Failure(OutOfMemory);
    // A return of 0 means no scan lines were copied; GetLastError supplies the detail.
    if (GetDIBits(deviceContext, bitmap, 0, static_cast<UINT>(target.Height()), target.Bits(),
                  info.get(), DIB_RGB_COLORS) == 0)
        return Failure(ActionNotCompleted, GetLastError());
    return SuccessStatus();
}

} // namespace QVTImaging
