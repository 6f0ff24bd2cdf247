// Device-independent bitmap conversions: 8- and 16-bit DIB data widened to 24 bits, the
// channel masks of a DIB header, and a GDI bitmap read into an ImageBitmap.
#pragma once

#include "foundation/status/ReturnStatus.h"
#include "imaging/core/ImageBitmap.h"
#include "imaging/core/PixelBuffer.h"
#include "platform/gdi.h"

#include <cstdint>
#include <memory>

namespace QVTImaging {

// Reads a GDI bitmap into the target as a 24-bit bottom-up bitmap. 22003 for a handle that
// is not a bitmap; 22019 with the system error when GDI fails.
ReturnStatusPoolPtr BitmapFromHbitmap(HDC deviceContext, HBITMAP bitmap, ImageBitmap& target);

// Widens 8-bit and 16-bit data to 24 bits per pixel: the header is updated in place and the
// bits replaced. Data of 24 bits or more is left alone. palette is the DIB's colour table:
// 256 entries for 8-bit data; for 16-bit data with bit fields its first three 32-bit words are
// the red, green and blue masks. Either without a palette fails with 22003.
ReturnStatusPoolPtr ConvertDibTo24Bit(const std::shared_ptr<BITMAPINFO>& header, PixelBuffer& bits,
                                      const RGBQUAD* palette);

struct ChannelMasks {
    DWORD red = 0;
    DWORD green = 0;
    DWORD blue = 0;
    int redShift = 0;
    int greenShift = 0;
    int blueShift = 0;
};

// Whether the header's pixels are laid out by bit-field masks: 16 bits with any compression
// but BI_RGB, or 32 bits with BI_BITFIELDS.
bool HasBitFields(const BITMAPINFO* header);

// The masks and shifts that take each channel out of a pixel of the header's format; all 0
// for a missing header or a bit count outside 8..32. Bit-field masks are the first three
// 32-bit words of the colour table, which a 44-byte header cannot hold: without a colour
// table they are 0.
void GetChannelMasks(const BITMAPINFO* header, ChannelMasks& masks);
void GetChannelMasks(const BITMAPINFO* header, const RGBQUAD* colourTable, ChannelMasks& masks);

// The index of the lowest set bit, 0..31; 32 for 0.
int LowestSetBit(std::uint32_t value);

} // namespace QVTImaging
