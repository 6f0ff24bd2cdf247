// Writes a 24- or 32-bit bitmap as a PNG file through the headless host's writer, for looking at
// what a drawing test drew.
#pragma once

#include "host/headless/PngFile.h"
#include "imaging/core/ImageBitmap.h"

#include <cstdint>
#include <string>

namespace pngtest {

inline bool WritePng(const std::string& path, const QVTImaging::ImageBitmap& bitmap) {
    const LONG width = bitmap.Width();
    const LONG height = bitmap.Height();
    const std::uint32_t step = bitmap.BytesPerPixel();
    if (bitmap.Bits() == nullptr || width <= 0 || height <= 0)
        return false;
    platform::WindowPixels image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* in = bitmap.PixelSpan(static_cast<std::uint32_t>(y), 0,
                                          static_cast<std::uint32_t>(width)); // from the top
        if (in == nullptr)
            return false;
        std::uint32_t* out = &image.pixels[static_cast<std::size_t>(y) * width];
        for (LONG x = 0; x < width; ++x, in += step)
            out[x] = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16;
    }
    return headless::WritePngFile(path, image);
}

} // namespace pngtest
