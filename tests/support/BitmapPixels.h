// The pixels of a GDI bitmap read back for comparison.
#pragma once

#include "platform/gdi.h"

#include <cstdint>
#include <vector>

namespace test_support {

// The bitmap's pixels as 32-bit values (B, G, R, x), top row first; zeros where it has none.
inline std::vector<std::uint32_t> BitmapPixels(HDC dc, HBITMAP bitmap, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    return pixels;
}

} // namespace test_support
