// Writes a 24- or 32-bit bitmap as an 8-bit RGB PNG file, for looking at what a
// drawing test drew. Needs libpng.
#pragma once

#include "imaging/core/ImageBitmap.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pngtest {

inline bool WritePng(const std::string& path, const QVTImaging::ImageBitmap& bitmap) {
    const LONG width = bitmap.Width();
    const LONG height = bitmap.Height();
    const std::uint32_t step = bitmap.BytesPerPixel();
    if (bitmap.Bits() == nullptr || width <= 0 || height <= 0)
        return false;
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* in = bitmap.PixelSpan(static_cast<std::uint32_t>(y), 0,
                                          static_cast<std::uint32_t>(width)); // from the top
        if (in == nullptr)
            return false;
        png_byte* out = &rgb[static_cast<std::size_t>(y) * width * 3];
        for (LONG x = 0; x < width; ++x, in += step, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (LONG y = 0; y < height; ++y)
            png_write_row(png, &rgb[static_cast<std::size_t>(y) * width * 3]);
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return std::fclose(file) == 0 && written;
}

} // namespace pngtest
